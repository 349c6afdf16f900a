/*
 * vex/html.h - HTML and URL text conversion, the HTML sanitiser and link
 * rewriting.
 *
 * Messages are shown in the web interface: plain text becomes an HTML page
 * with live links, HTML becomes plain text, and HTML mail is made inert
 * before it is shown.  Links of the schemes mailto:, sms: and pager: are
 * rewritten into links to the interface's own action page, so that a click
 * opens the interface's composer.
 *
 * Texts are NUL-terminated unless a length is given.  Sizes of caller
 * buffers count the terminating NUL; output that does not fit is cut, and
 * nothing is written past the size given.  Growable buffers are those of
 * vex/text.h (pointer, capacity, length owned by the caller); the calls that
 * append to one return 0 or the buffer's code (kOutOfMemory, 26) and leave
 * what was appended so far.  Every call keeps no state and is safe on any
 * thread.  Nothing here throws.
 */
#ifndef VEX_HTML_H
#define VEX_HTML_H

#include "vex/export.h"

enum HTMLLimit {
  /* Room CharToHTML needs: the longest form ("\r\n<br>", 6) and a NUL. */
  kCharToHTMLSize = 8,
  /* Display text of ActionURLSprintf: at most kActionDisplaySize - 1 bytes of the link. */
  kActionDisplaySize = 1024,
  /* Address of HTMLActionURLSprintf: at most kActionAddressSize - 2 bytes of the href. */
  kActionAddressSize = 256,
  /* CharToURLEx2 stops when fewer bytes than this are left in its buffer. */
  kURLEncodeRoom = 4
};

/* Link kinds of EncodeTextToHTML and EncodeHTMLToHTML. */
enum HTMLLinkFlag {
  kLinkWeb = 1,    /* http://, https://, ftp:// (plain text only) */
  kLinkMailto = 2, /* mailto: */
  kLinkSms = 4,    /* sms: */
  kLinkPager = 8   /* pager: */
};

VEX_BEGIN_DECLS

/* ---- Tables ----------------------------------------------------------- */

/* One escape of text into HTML: the character, its replacement and the
 * replacement's length. */
typedef struct TextToHTMLConversion {
  char Character;
  const char *Replacement;
  int Length;
} TextToHTMLConversion;

/* The 13 escapes ("<" "&lt;", ">" "&gt;", '"' "&quot;", "'" "&#039;", "%"
 * "&#037;", ";" "&#059;", "(" "&#040;", ")" "&#041;", "&" "&amp;", "+"
 * "&#043;", "-" "&#045;", "," "&#044;", "\" "&#092;"), then a row whose
 * Character is NUL. */
VEX_API extern const TextToHTMLConversion TextToHTMLConversionStrings[14];

/* One named character reference: the character's code and the name. */
typedef struct HTMLToTextConversion {
  int Character;
  const char *Name;
} HTMLToTextConversion;

/* The 103 names the library decodes ("quot", "ldquo", "rdquo", "amp", "lt",
 * "gt", "nbsp" as a plain space, the Latin-1 names of the codes 161 to 255,
 * "euro" as 128 last), then a row whose Name is NULL. */
VEX_API extern const HTMLToTextConversion HTMLToTextConversionStrings[104];

/* One numeric reference above the Latin-1 range and the code it stands for. */
typedef struct HTMLNumericConversion {
  int Character;
  int Number;
} HTMLNumericConversion;

/* Spaces (8194, 8195, 8201), quotation marks (8216, 8217, 8218, 8220,
 * 8221), then a row whose Number is -1. */
VEX_API extern const HTMLNumericConversion HTMLToTextNumericEntiryConversionStrings[9];

/* One tag of HTML and the text it becomes in plain text. */
typedef struct HTMLTagTranslation {
  const char *Name;
  const char *Replacement;
} HTMLTagTranslation;

/* The 13 tags EncodeHTMLToText translates ("br", "p", "li", "table",
 * "/table", "/tr", "th", "td", "div", "title", "/title", "hr",
 * "blockquote"), then a row whose Name is NULL. */
VEX_API extern const HTMLTagTranslation TranslateTags[14];

/* ---- Escaping and character references -------------------------------- */

/* Writes the HTML form of the byte ch into out, which holds at least
 * kCharToHTMLSize bytes, terminates it and returns its length: CR gives
 * nothing (0); LF gives "\r\n<br>" (6) when lineBreaks is non-zero, else
 * itself; a character of TextToHTMLConversionStrings its replacement; any
 * other byte itself. */
VEX_API int CharToHTML(char ch, char *out, int lineBreaks);

/* Escapes text as CharToHTML does, byte by byte, except that a character
 * several bytes long in codePage (65001 UTF-8; 932, 936, 949, 950, 54936
 * and the EUC code pages double-byte) is copied unchanged.  *result receives
 * a malloc'd text the caller frees; the same pointer is returned.  NULL (and
 * *result NULL) when memory runs out or text or result is NULL. */
VEX_API char *StrToHTML(const char *text, char **result, int lineBreaks, unsigned int codePage);

/* StrToHTML into out, a buffer of size bytes: stops before the first
 * character or replacement that would not fit, and always terminates (a
 * size below 1 writes nothing).  Returns out. */
VEX_API char *StrToHTML2(const char *text, int lineBreaks, unsigned int codePage, char *out, int size);

/* Reads one character at *cursor and advances *cursor past what it used,
 * storing that count through consumed (when not NULL).
 * A byte other than "&", and an "&" not followed by "#" or a letter, is
 * returned as it is (one byte used).  Otherwise the reference runs to the
 * first ";" or white space, which is used too; when the text ends first, 0
 * is returned with the cursor at the end.  A number (decimal, or
 * hexadecimal after "#x") from 1 to 254 gives that code; any other number
 * is looked up in HTMLToTextNumericEntiryConversionStrings; a name in
 * HTMLToTextConversionStrings, compared exactly; anything not found gives
 * a space (32).  The result is always below 256. */
VEX_API int DecodeHTMLCharacter(const char **cursor, int *consumed);

/* Replaces, in place, each replacement text of TextToHTMLConversionStrings
 * (exact length and case) by its character.  Returns text. */
VEX_API char *ConvertNumericEntitiesToChar(char *text);

/* A malloc'd copy of text for use inside a script string: '"', "\", "<"
 * and ">" get a backslash before them, CR and LF each become "\n".  The
 * caller frees it; NULL when memory runs out or text is NULL. */
VEX_API char *StrToJava(const char *text);

/* *length holds the length of text on entry.  Finds the first "<tag" (case
 * ignored), the ">" that ends it and the last "</tag" after it; moves the
 * content between them to the front of text, terminates it and sets *length
 * to its length (without a closing tag the content runs to the end).  1 when
 * the opening tag was found, 0 otherwise (text unchanged). */
VEX_API int ExtractHTMLTag(char *text, const char *tag, int *length);

/* ---- URL text ---------------------------------------------------------- */

/* Encodes text into out: a space becomes "+", bytes below 32 or from 128
 * and the reserved characters ;/?:@=&<>"#%{}|\^~[]'+(), become "%" and two
 * upper-case hexadecimal digits, anything else stays.  out must hold three
 * times the length of text plus one bytes.  Returns out. */
VEX_API char *CharToURL(const char *text, char *out);

/* CharToURL with the reserved set of XML texts (square brackets stay). */
VEX_API char *CharToURLForXml(const char *text, char *out);

/* CharToURL into out, a buffer of size bytes, also encoding the characters
 * of extra (NULL for none); stops when fewer than kURLEncodeRoom bytes are
 * left and always terminates (a size below 1 writes nothing).  Returns out. */
VEX_API char *CharToURLEx2(const char *text, const char *extra, char *out, int size);

/* CharToURLEx2 without extra characters. */
VEX_API char *CharToURLEx(const char *text, char *out, int size);

/* Decodes text in place: "+" becomes a space, "%" and two hexadecimal
 * digits that byte; a "%" not followed by two hexadecimal digits is dropped.
 * Returns text. */
VEX_API char *URLToChar(char *text);

/* For a link of more than 7 characters holding ":" (such as
 * "mailto:user@host?subject=text") writes into out (size bytes, always
 * terminated) an anchor to the action page:
 *   <a title="D" href="B?L" target="T">D</a>
 * D is the text after the first ":" up to the first "?" (at most
 * kActionDisplaySize - 1 bytes), URL-decoded and HTML-escaped; B is
 * actionBase, followed by "&" when it already holds "?"; L is the link with
 * its first ":" turned into "=" and its first "?" into "&", escaped for the
 * attribute; T is target.  Returns the anchor's length (cut to size - 1).
 * Any other link is copied into out and 0 returned. */
VEX_API int ActionURLSprintf(char *out, int size, const char *link, const char *actionBase, const char *target);

/* Rewrites the href of an anchor tag.  tagText is the tag from its "<";
 * at offset stands one of "href=\"mailto:", "href=mailto:", "href=\"sms:",
 * "href=sms:", "href=\"pager:" or "href=pager:" (case ignored).  out
 * (size bytes, always terminated) receives
 *   <tag text before offset, less its last character> href="B?S=A" target="T"
 * with actionBase B ("&" instead of "?" when it holds "?"), the scheme name
 * S, and the address A: the value after the scheme (to the closing quote of
 * a quoted value, to white space or ">" of an unquoted one, at most
 * kActionAddressSize - 2 bytes), with ">" added when it starts with "<",
 * every "?" made "&", URL-decoded and escaped for the attribute.  *consumed
 * receives how many bytes after offset the href took (its whole value and
 * the closing quote).  Returns the length written; 0 with out emptied and
 * *consumed 0 when no such href stands at offset. */
VEX_API int HTMLActionURLSprintf(char *out, int size, const char *tagText, int offset, const char *actionBase,
                                 const char *target, int *consumed);

/* ---- Pages ------------------------------------------------------------- */

/* Appends the HTML page for length bytes of plain text: head (or
 * "<html><body>" when head is NULL) when addHead is set; then the text with
 * links made live as linkFlags allow (HTMLLinkFlag; a web link opens in a
 * new window, the other schemes go through ActionURLSprintf), CR, LF or
 * CR LF as "<br>" and CR LF, the second and later characters of a run of
 * white space as "&nbsp;", characters of TextToHTMLConversionStrings
 * escaped and characters of several bytes in codePage copied whole; then
 * tail (or "</body></html>" when tail is NULL) when addTail is set, else
 * "<br><br>".  A link runs to the first space, quote, apostrophe, backquote,
 * angle or round bracket, CR or LF, less trailing ".", "]", ",", ";" and
 * ":". */
VEX_API int EncodeTextToHTML(const char *text, int length, int addHead, const char *head, int addTail,
                             const char *tail, unsigned int codePage, int linkFlags, const char *actionBase,
                             const char *target, char **buffer, int *capacity, int *used);

/* Appends the plain-text form of length bytes of HTML: text runs copied,
 * a CR LF of the source made one space (none after a translated line
 * break), character references decoded and converted from ISO-8859-1 to
 * charset, tags of TranslateTags replaced, an anchor's link written after it
 * once, every other tag dropped. */
VEX_API int EncodeHTMLToText(const char *html, int length, const char *charset, char **buffer, int *capacity,
                             int *used);

/* ---- Sanitising and link rewriting ------------------------------------ */

/* Applies one rule to text up to limit (NULL for no limit): each occurrence
 * of open (case ignored) starting before limit makes an element that ends
 * at the next close (or ">" when close is NULL).  With count attribute names
 * the element offends when one of them (preceded by white space) has a
 * value beginning with value (case ignored, over valueLength characters or
 * the whole value when valueLength is -1), or, with no value, is present
 * (mode 0) or has a non-empty value (mode 1); with no names the element
 * offends as it is.  Mode 0 overwrites an offending element with spaces,
 * mode 1 only the offending attribute; an offending element with no end
 * cuts text at its start (a NUL there).  Returns 1 when text changed, else
 * 0. */
VEX_API int StripExecutableHTMLTag(char *text, const char *limit, const char *open, const char *close, int count,
                                   const char *const *names, const char *value, int valueLength, int mode);

/* Makes HTML inert in place without moving any of it: what must go is
 * overwritten with spaces, so offsets into text stay valid (an executable
 * element left open at the end cuts the text where it begins).  The fixed
 * rules for scripts, applets, embedded objects, script styles and links,
 * refresh headers, and event handlers of anchors, images and the body are
 * applied until none changes anything; then the text is read as a browser
 * tokenises it and every element and attribute not known to be inert is
 * blanked: comments and declarations; elements that can run script, load a
 * frame or plug-in, or change the page (whole, with their content when it
 * is raw text); attributes outside a fixed list of presentation attributes;
 * URLs (after decoding character references and dropping control characters
 * and white space) of schemes other than http, https, mailto, cid, sms and
 * pager, and for images data:image of a raster type; styles holding script
 * expressions, bindings or imports.  Nothing after a "<plaintext" start tag
 * is touched.  Returns text. */
VEX_API char *StripExecutableHTML(char *text);

/* Appends length bytes of HTML with its links rewritten: every anchor, area
 * and form start tag opens in a new window (target="_blank",
 * rel="noopener noreferrer"); an href of mailto:, sms: or pager: that
 * linkFlags allow goes to the action page through HTMLActionURLSprintf; an
 * href beginning "#" stays in the page.  With wholePage 0 only the body's
 * content is kept (the html element's when there is no body) followed by
 * "</body></html>" when closePage is set, else "<br><br>".  With wholePage
 * set the result is made a complete page ("<html>" or "<html><body>" put
 * in front when missing); then without closePage it is cut at the last
 * "</body" (or "</html") and "<br><br>" appended, and with closePage the
 * missing "</body></html>" or "</html>" is appended.  Tags are found as a
 * browser finds them, never inside comments, attribute values or raw text. */
VEX_API int EncodeHTMLToHTML(const char *html, int length, int wholePage, int closePage, int linkFlags,
                             const char *actionBase, const char *target, char **buffer, int *capacity, int *used);

VEX_END_DECLS

#endif /* VEX_HTML_H */
