/*
 * vex/mime.h - MIME transfer encodings and encoded header words.
 *
 * Base64 and quoted-printable (RFC 2045) and the encoded words of header
 * fields, '=?charset?B?...?=' and '=?charset?Q?...?=' (RFC 2047), as the
 * message library writes and reads them: display names of reply addresses,
 * header fields that must be encoded and folded, and the Base64 form of
 * password digests.
 *
 * Sizes of caller buffers count the terminating NUL.  Output that does not
 * fit is cut at the size given; nothing is written past it and nothing is
 * read past the length of a counted text (or the NUL of a terminated one).
 * Every call keeps no state and is safe on any thread.  Nothing here throws.
 */
#ifndef VEX_MIME_H
#define VEX_MIME_H

#include "vex/export.h"

/* Encoding kinds of encoded words; any other value means "not encoded". */
enum MIMEEncodingKind {
  kMIMENotEncoded = 0,
  kMIMEBase64 = 3,         /* letter "B" */
  kMIMEQuotedPrintable = 5 /* letter "Q" */
};

enum MIMELimit {
  /* Base64Array value of a byte outside the alphabet ("=" included). */
  kBase64NotData = 255,
  /* A run of more characters than this without a space or tab needs encoding. */
  kMIMELongestWord = 71,
  /* Header line length when the service setting MaxLineLen is not set. */
  kMIMEDefaultMaxLineLen = 78,
  /* Work buffer of the header decoder and encoder: results of at most 10239 bytes. */
  kMIMEHeaderWork = 10240
};

VEX_BEGIN_DECLS

/* The standard Base64 alphabet (64 characters and a NUL). */
VEX_API extern const char Base64[65];
/* Reverse of Base64: each byte's value in the alphabet, kBase64NotData for others. */
VEX_API extern const unsigned char Base64Array[256];

/* ---- Base64 ---- */

/*
 * Encodes Length bytes of Data with Alphabet (64 characters; null: Base64)
 * and "=" padding into Out as a NUL-terminated text without line breaks; the
 * missing bits of a last group of one or two bytes count as zero.  Out needs
 * 4 characters per 3 bytes (rounded up) plus 1; with less room only the
 * whole groups that fit are written.  Returns 1.
 * A Length of 0 appends "=" to the text already in Out (when it has room)
 * and returns 0; a negative Length stores the empty text and returns 1.
 * Nothing is written when OutSize is below 1.
 */
VEX_API int MIMEEncodeBase64(const void *Data, int Length, char *Out, int OutSize, const char *Alphabet);

/* The same operation, used for password digests. */
VEX_API int EncodeBase64(const void *Data, int Length, char *Out, int OutSize, const char *Alphabet);

/*
 * Decodes Text (Length characters, no line breaks) with Alphabet (null:
 * Base64) into Out.  *Size holds the capacity of Out on entry and the
 * decoded length on return; Out is NUL-terminated (unless the capacity is
 * below 1).  Decodes min((capacity - 1) / 3, (Length + 3) / 4) groups of four
 * characters; each of the last two characters of a group that is not in the
 * alphabet shortens the group's three bytes by one.  Characters past Length
 * count as not in the alphabet, and characters outside it as 0.  Returns 1.
 */
VEX_API int MIMEDecodeBase64(const char *Text, int Length, void *Out, int *Size, const char *Alphabet);

/*
 * As MIMEDecodeBase64 through a reverse table (null: Base64Array): a third
 * character whose value is kBase64NotData ends the group after one byte, a
 * fourth after two.  Characters past Length count as kBase64NotData.
 * Returns 1.
 */
VEX_API int MIMEFastDecodeBase64(const char *Text, int Length, void *Out, int *Size, const unsigned char *Table);

/*
 * The companion of EncodeBase64: decodes the groups of four characters of
 * Text (Length characters) with Alphabet (null: Base64); a group yields one
 * byte less than its count of alphabet characters before the first other one
 * (so "=" padding ends it), and decoding stops before the output would reach
 * the capacity.  *Size holds the capacity on entry and the decoded length
 * (at most capacity - 1) on return; Out is NUL-terminated.  Returns 1.
 */
VEX_API int DecodeBase64(const char *Text, int Length, void *Out, int *Size, const char *Alphabet);

/* ---- Quoted-printable ---- */

/*
 * Encodes the NUL-terminated Text (Length only matters when it is 0) into
 * Out, OutSize bytes, one "=XX" escape (upper-case hex) per byte:
 *  - "=" is always escaped; in header mode also "?" and "_";
 *  - a character that is not the last: a one-byte white space (space, tab,
 *    CR, LF, VT, FF) is "_" in header mode and itself otherwise; "!" to "~"
 *    is itself; anything else is escaped byte by byte;
 *  - the last character: tab and space are escaped, LF and "!" to "~" are
 *    themselves, anything else is escaped.
 * Character lengths come from Charset (GetMultibyteCharacterLength), so a
 * UTF-8 character is escaped whole.  No soft line breaks are added.  At most
 * OutSize - 1 characters are written; a character whose encoding does not
 * fit ends the output there.  Returns 1, or 0 (Out empty) for a Length of 0
 * or a null Text.
 */
VEX_API int MIMEEncodeQuotedPrintableEx(const char *Text, int Length, char *Out, int OutSize, int HeaderMode,
                                        const char *Charset);

/* MIMEEncodeQuotedPrintableEx without header mode and without charset. */
VEX_API int MIMEEncodeQuotedPrintable(const char *Text, int Length, char *Out, int OutSize);

/*
 * Decodes Length characters of Text into Out.  Trailing spaces are ignored;
 * a text that then ends in "=" (a soft line break) loses that "=" and the
 * result is 0, else 1.  "=" and two hex digits (either case) give that byte;
 * any other "=" is kept.  With UnderscoreIsSpace set "_" gives a space.
 * *Size holds the capacity on entry and the decoded length (at most
 * capacity - 1) on return; Out is NUL-terminated (unless the capacity is
 * below 1).
 */
VEX_API int MIMEDecodeQuotedPrintableEx(const char *Text, int Length, char *Out, int *Size, int UnderscoreIsSpace);

/* MIMEDecodeQuotedPrintableEx with UnderscoreIsSpace 0. */
VEX_API int MIMEDecodeQuotedPrintable(const char *Text, int Length, char *Out, int *Size);

/* ---- Encoded words ---- */

/* 1 when Text contains "=?", else 0 (also for null). */
VEX_API int MIMEIsRFC1522Encoded(const char *Text);

/*
 * 0 for the fields that are never encoded ("Received", "Content-Type",
 * "Content-Disposition", "Content-Transfer-Encoding"; names without the
 * colon, case ignored), 1 for every other name and for a null one.
 */
VEX_API int MIMERFC1522EncodingAllowed(const char *FieldName);

/*
 * Whether Text, the value of FieldName, must be encoded: when the field
 * allows it and Text holds a control character other than white space, a
 * byte from 128 up, or a run of more than kMIMELongestWord characters
 * without a space or tab.  Returns 1 with *Kind kMIMEBase64 when the other
 * bytes outnumber the plain ones (below 128, not control; white space is
 * plain), kMIMEQuotedPrintable otherwise; else 0 with *Kind 0.  Kind may be
 * null.
 */
VEX_API int MIMENeedsRFC1522Encoding(const char *FieldName, const char *Text, int *Kind);

/*
 * One encoded word of the whole Text into Out (OutSize bytes): for
 * kMIMEBase64 "=?<charset>?B?<Base64>?=", for kMIMEQuotedPrintable
 * "=?<charset>?Q?<header-mode quoted-printable>?=", for any other Kind Text
 * unchanged.  Charset "us-ascii" when null or empty.  Returns 0 for a null
 * Text or Out; 0 when the encoder returns 0 (an empty Text: then no closing
 * "?=" is written, and Base64 leaves "=" after the prefix); else 1.
 */
VEX_API int MIMEEncodeRFC1522Line(const char *Text, const char *Charset, int Kind, char *Out, int OutSize);

/*
 * Decodes the encoded words of the NUL-terminated Text in place (Text is a
 * buffer of Size bytes; at most Size - 1 bytes of the result are kept, and
 * never more than kMIMEHeaderWork - 1).  "B" words decode as Base64, "Q"
 * words as quoted-printable with "_" for space, words with any other letter
 * give nothing.  White space between two encoded words is dropped.  An
 * incomplete word (no "?" after the charset and letter, or no closing "?=")
 * and everything after it stay as they are.
 * With TargetCharset given, each decoded word, and each stretch of plain
 * text, whose charset (none for plain text) differs from it is converted
 * with ConvertToMultibyte, and kept as it is when that converts nothing.
 * Returns 1.
 */
VEX_API int MIMEDecodeRFC1522LineEx(const char *TargetCharset, char *Text, int Size);

/* MIMEDecodeRFC1522LineEx without a target charset. */
VEX_API int MIMEDecodeRFC1522Line(char *Text, int Size);

/*
 * Encodes (when MIMENeedsRFC1522Encoding says so) and folds the header value
 * Text of FieldName into Out (OutSize bytes, cut to fit).  Lines are kept to
 * about the service setting MaxLineLen (the first to MaxLineLen + 2 - Used
 * when Used, the room the field name takes, is not 0; the others to
 * MaxLineLen - 1), by an estimate of each line's encoded length; each line of
 * an encoded value is one encoded word in Charset (character lengths from
 * Charset too), a plain value is cut at spaces.  Lines are joined by
 * Separator (may be null) and one space.  Returns the length of the last
 * line written.
 */
VEX_API int MGEncodeHeader(const char *Charset, const char *FieldName, int Used, const char *Text,
                           const char *Separator, char *Out, int OutSize);

VEX_END_DECLS

#endif /* VEX_MIME_H */
