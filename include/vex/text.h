/*
 * vex/text.h - bounded strings, text-string lists, growable buffers,
 * wildcard patterns and field splitting.
 *
 * Every part of the library keeps text in fixed-size character buffers and
 * passes the buffer's size along with it.  A size always counts the
 * terminating NUL, is a signed 32-bit count and must be at least 1; a call
 * given a size below 1 writes nothing into the buffer.
 *
 * Result codes are those of vex/codes.h: 0 for success, kOutOfMemory (26)
 * when an allocation fails (the list or buffer is then left as it was),
 * kInvalidArgument (112) for arguments a call cannot work with.
 */
#ifndef VEX_TEXT_H
#define VEX_TEXT_H

#include "vex/export.h"

#if defined(__GNUC__)
#define VEX_TEXT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VEX_TEXT_PRINTF(fmt, args)
#endif

VEX_BEGIN_DECLS

/* ---- Bounded copies and joins (each returns dst) ---------------------- */

/* Copies src into dst, a buffer of size bytes: the shorter of src's length
 * plus one and size bytes; src and dst may overlap.  Byte size-1 of dst is
 * always set to NUL, so a source of size characters or more is cut to
 * size-1 characters. */
VEX_API char *Strcpy(char *dst, const char *src, int size);

/* Appends src to the NUL-terminated text in dst, a buffer of size bytes: at
 * most size minus the current length bytes of src, its terminator included
 * when it fits.  Byte size-1 is always set to NUL.  A dst with no NUL in its
 * first size bytes gets nothing appended (and its last byte cleared). */
VEX_API char *Strcat(char *dst, const char *src, int size);

/* Appends to the text in dst at most the smallest of n, src's length plus
 * one and size minus the current length bytes of src, then writes a NUL at
 * the old length plus n, so a run of n bytes of src is taken even from a
 * longer text.  Callers keep the old length plus n below size; when they do
 * not, the NUL goes to byte size-1 instead of past the buffer.  A negative n
 * counts as 0. */
VEX_API char *Strncat(char *dst, const char *src, int n, int size);

/* Copies the shorter of n and src's length plus one bytes of src to dst
 * (src and dst may overlap).  Adds no terminator of its own and does not pad:
 * a caller copying part of a longer text terminates it itself.  n below 1
 * copies nothing. */
VEX_API char *Strncpy(char *dst, const char *src, int n);

/* Copies m bytes of src through Strncpy, m being the smaller of n and size,
 * then sets byte m-1 of dst to NUL: with n and size both 3 it extracts a
 * two-character field.  An m below 1 writes nothing. */
VEX_API char *StrncpyEx(char *dst, const char *src, int n, int size);

/* Formats into buf, at most size bytes, and always sets byte size-1 to NUL.
 * Returns the formatter's count when that is not negative - the untruncated
 * length, which exceeds size-1 when the text was cut, so callers compare it
 * to detect truncation - otherwise the length of the text stored.  A size
 * below 1 stores nothing and returns the untruncated length (or 0). */
VEX_API int Snprintf(char *buf, int size, const char *format, ...) VEX_TEXT_PRINTF(3, 4);

/* ---- Searching and case ---------------------------------------------- */

/* The 256-byte case table used for case-insensitive comparison: each byte
 * maps to itself except "A" to "Z", which map to "a" to "z".  Bytes 128 to
 * 255 are unchanged. */
VEX_API extern const unsigned char downCaseArray[256];

/* The first position at which pattern occurs in text, bytes compared through
 * downCaseArray.  An empty pattern yields text itself; an empty text (with a
 * non-empty pattern) or no occurrence yields NULL.  The result points into
 * text. */
VEX_API char *Stristr(const char *text, const char *pattern);

/* The last occurrence of pattern in text, compared through downCaseArray.
 * An empty text yields NULL (whatever the pattern); otherwise an empty
 * pattern yields text itself; no occurrence yields NULL. */
VEX_API char *Strristr(const char *text, const char *pattern);

/* Re-entrant tokeniser.  Skips the characters of delimiters at the front of
 * text, then takes the token up to the next delimiter or the end of text.
 * When a delimiter ends the token it is stored through found (when not
 * NULL), replaced by NUL in text, and scanning resumes after it; when the
 * end of text ends the token, NUL is stored through found.  The position
 * where scanning stopped (the text for the next call) is stored through next
 * (when not NULL).  Returns the token's start, or NULL - found untouched -
 * when only delimiters (or nothing) remain, or text is NULL. */
VEX_API char *Strtok(char *text, const char *delimiters, char **next, char *found);

/* Lower-cases text in place through downCaseArray; returns text. */
VEX_API char *Strlwr(char *text);

/* Lower-case and upper-case text in place with the C library's tolower and
 * toupper (so the current locale decides); a NULL or empty text is returned
 * unchanged. */
VEX_API char *strlwr(char *text);
VEX_API char *strupr(char *text);

/* Replaces every occurrence of the character from in text by to; returns
 * text.  A from of NUL changes nothing. */
VEX_API char *chngChar(char *text, char from, char to);

/* 1 when every character of text occurs in allowed (also for an empty
 * text), otherwise 0. */
VEX_API int CheckStr(const char *text, const char *allowed);

/* Writes "%" when percent is non-zero, then value as two upper-case
 * hexadecimal digits, at *cursor, and advances *cursor past them.  Writes no
 * terminator; the caller's buffer must hold the three bytes. */
VEX_API void toHexString(unsigned char value, int percent, char **cursor);

/* Finds the one record of a table that a possibly abbreviated name
 * designates.  The table holds count records of stride bytes, each
 * beginning with a pointer to its NUL-terminated key; records are sorted by
 * key compared upper-cased.  Up to length characters of name are examined
 * one position at a time (upper-cased): candidates whose character there is
 * lower are passed over and the range is cut after the last one with an
 * equal character, until one candidate is left or the characters are used
 * up (a NUL of name ends them too).  The lone candidate must also agree with
 * the start of name, ignoring case, over as many characters as were left
 * unexamined.  On success the full key is copied into out (bounded by
 * outSize, as Strcpy does) and the record's position stored through index,
 * each when not NULL, and the result is 0.  Otherwise - a NULL or empty name,
 * no candidate, several, a disagreeing one, or a NULL table or a stride too
 * small to hold the key pointer - the result is kInvalidArgument (112).  out,
 * when given, is emptied first. */
VEX_API int GetValue(const char *name, int length, const void *table, int stride, int count,
                     char *out, int outSize, int *index);

/* The number of one bits in value. */
VEX_API int CountSetBits(unsigned int value);

/* base raised to exponent, as a signed 64-bit integer wrapping on overflow;
 * an exponent below 1 yields 1. */
VEX_API long long Power64(long long base, int exponent);

/* ---- Trimming (all in place, each returns text) ----------------------- */

/* Removes leading spaces and tabs; trailing blanks stay. */
VEX_API char *StripSpace(char *text);

/* Trims text by mode: 0 at the front, 1 at the back, 2 at both ends, 3
 * throughout; any other mode changes nothing.  At an end it first removes the
 * characters not in keep (when keep is not NULL), then the characters in
 * strip (when strip is not NULL).  Mode 3 deletes every character not in
 * keep, then every character in strip.  The number of characters removed is
 * stored through count when it is not NULL. */
VEX_API char *StripCharsEx(char *text, const char *keep, const char *strip, int mode, int *count);

/* StripCharsEx without the count. */
VEX_API char *StripChars(char *text, const char *keep, const char *strip, int mode);

/* StripChars of spaces and tabs, by mode. */
VEX_API char *StripSpaceEx(char *text, int mode);

/* Removes every trailing CR and LF, then every leading one; a text made only
 * of CR and LF becomes empty. */
VEX_API char *RemoveCRLF(char *text);

/* ---- Growable buffers ------------------------------------------------- */

/* A growable buffer is three variables owned by the caller: a heap pointer
 * (NULL before first use, released with free), its capacity and the length
 * in use.  The first append allocates 2048 bytes; when the text would no
 * longer fit with its NUL, the buffer is moved to a block of (needed length
 * rounded down to a multiple of 1024) plus the old capacity plus 1024 bytes.
 * Fresh storage is filled with the byte 136 (0x88); the text is always
 * NUL-terminated.  Each returns 0, kOutOfMemory (26) when an allocation fails
 * or the length would pass INT_MAX (the buffer is then as it was), or
 * kInvalidArgument (112) for NULL arguments or a negative n. */

/* Appends n bytes of data (which may hold NULs) and a NUL after them; length
 * grows by n. */
VEX_API int AddDataGrow(char **buffer, int *capacity, int *length, const void *data, int n);

/* Appends the NUL-terminated text; length grows by its length. */
VEX_API int AddStringGrow(char **buffer, int *capacity, int *length, const char *text);

/* Formats into a scratch line of kFormatLine (10368) bytes, cut at 10367
 * characters, and appends it as AddStringGrow does. */
VEX_API int SprintfStringGrow(char **buffer, int *capacity, int *length, const char *format, ...)
    VEX_TEXT_PRINTF(4, 5);

/* ---- Text-string lists ------------------------------------------------ */

/* One node of a text-string list.  The node and its own copy of the text
 * are one heap block: the text's bytes follow the node.  text normally
 * points there; after TextStringReplace with a longer text it points to a
 * separate heap copy, which the node owns.  Callers walk a list through
 * next (NULL at the tail) and read text; they change nodes only through the
 * calls below. */
typedef struct TextString {
  char *text;
  struct TextString *next;
} TextString;

/* A list is a head and a tail pointer owned by the caller, both NULL when
 * the list is empty; FreeTextStrings releases it.  Adding calls return 0, or
 * kOutOfMemory (26) with the list unchanged, or kInvalidArgument (112) for a
 * NULL head, tail or text. */

/* Adds a node holding a copy of text at the tail when append is non-zero,
 * at the head otherwise. */
VEX_API int AddTextStringEx(TextString **head, TextString **tail, const char *text, int append);

/* AddTextStringEx with append set. */
VEX_API int AddTextString(TextString **head, TextString **tail, const char *text);

/* Formats into a scratch line of kFormatLine (10368) bytes, cut at 10367
 * characters, and appends it. */
VEX_API int AddTextStringLine(TextString **head, TextString **tail, const char *format, ...)
    VEX_TEXT_PRINTF(3, 4);

/* Inserts a node holding a copy of text between previous and next, which the
 * caller chose: a NULL previous makes it the new head, a NULL next the new
 * tail. */
VEX_API int AddSortedTextString(TextString **head, TextString **tail, TextString *previous,
                                TextString *next, const char *text);

/* Appends text unless the list already holds a string equal to it ignoring
 * case.  0 when added or already present; kOutOfMemory (26) when adding
 * failed. */
VEX_API int AddAddress(TextString **head, TextString **tail, const char *text);

/* Makes the list (head, tail) a copy of source, in order, and frees what the
 * list held before.  The copy is built first, so on kOutOfMemory (26) the
 * destination is left as it was; source may be the destination list
 * itself. */
VEX_API int CopyTextStrings(const TextString *source, TextString **head, TextString **tail);

/* Changes the text of node.  An identical text changes nothing; a longer one
 * is copied to the heap and replaces the node's text (freeing a previous
 * out-of-line copy); a shorter or equal-length one is copied over the
 * current text in place.  Returns 0, kOutOfMemory (26) with the node
 * unchanged, or kInvalidArgument (112) for a NULL node or text. */
VEX_API int TextStringReplace(TextString *node, const char *text);

/* Frees every node of the list and every out-of-line text, then sets *head
 * to NULL, and *tail too when tail is not NULL. */
VEX_API void FreeTextStrings(TextString **head, TextString **tail);

/* ---- Wildcard patterns ------------------------------------------------ */

/* 1 when text contains any of "(", "*", "?" or "[", otherwise 0.  A
 * backslash alone does not make a pattern. */
VEX_API int WildCardExists(const char *text);

/* 1 when the whole text matches pattern, otherwise 0.  The language:
 *   ?        any one character
 *   *        any run of characters, also an empty one (a run of stars is one)
 *   \c       the character c itself; a backslash ending the pattern matches
 *            a backslash
 *   [a,b]    one of the comma-separated items; fails when none matches
 *   (a,b)    the same, but matches the empty string when none matches
 *   [] ()    the empty string
 * Items: empty (matches the empty string); - alone (any character); -c (any
 * character up to c); a-c (a to c; a- has no upper bound, a backslash before
 * the bound is skipped); text between double quotes (that literal text,
 * consumed whole, backslash escapes inside); otherwise a set of single
 * characters (a backslash escapes the next one, so a doubled backslash
 * stands for a backslash of the text).  Inside
 * a list a backslash keeps the next character from closing it; a comma
 * always separates items.  A list never closed makes the match fail.
 * Anything else matches itself.
 * Matching walks pattern and text together; after a "*" a mismatch retries
 * the pattern after the last star one text position further on (no deeper
 * backtracking).  When the text is used up, what remains of the pattern must
 * be empty or only stars.
 * With ignoreCase non-zero, pattern characters are lower-cased with tolower
 * and text characters through downCaseArray; patterns of any length are
 * accepted (no working copy is made).
 * firstMatch and starEnd, when not NULL, are set to NULL at entry; on a
 * match firstMatch receives the position in text where the successful
 * attempt began (its first matched literal character or list), and starEnd
 * the position at which a trailing "*" of the pattern began to match. */
VEX_API int WildCardMatchEx(const char *text, const char *pattern, int ignoreCase,
                            const char **firstMatch, const char **starEnd);

/* WildCardMatchEx ignoring case, without the out-pointers. */
VEX_API int WildCardMatch(const char *text, const char *pattern);

/* ---- Field splitting -------------------------------------------------- */

/* Flags of ParseLine and ParseLineRo. */
enum VexParseFlags {
  /* Quotes are honoured; ParseLine also removes one leading and one trailing
   * double quote from each field unless kParseKeepQuotes is set. */
  kParseQuotes = 1,
  /* Every separator ends a field: adjacent separators give empty fields and
   * leading ones are not skipped. */
  kParseEverySeparator = 2,
  /* Quotes are honoured and left in the fields. */
  kParseKeepQuotes = 4
};

/* Splits line in place at the characters of separators into at most *count
 * fields, storing their starts in fields[0 .. *count-1].  Leading separators
 * are skipped and a run of separators ends one field, unless
 * kParseEverySeparator is set; the separator ending a field is overwritten
 * with NUL.  With quotes honoured, separators between double quotes do not
 * split (a doubled quote inside does not close them; it stays doubled).
 * When a separator ends the field of the last slot, scanning stops and that
 * slot keeps the rest of the line, separators included (one that ends the
 * line is still cut off); with kParseQuotes it loses its outer quotes like
 * any other field.  *count becomes the number of fields found (a separator
 * ending the line starts no empty field unless kParseEverySeparator is
 * set); the slots beyond point to the empty text at the line's end.  An
 * empty line, or one only of separators when kParseEverySeparator is not
 * set, is cut to an empty text: every slot points to it, *count becomes 0.
 * Returns 0 when every field found a slot, 1 when scanning stopped at the
 * last slot, kTooFewSlots (71) when *count is 0 (or negative) on entry -
 * nothing is changed then - and kInvalidArgument (112) for NULL
 * arguments. */
VEX_API int ParseLine(char *line, char **fields, int *count, const char *separators, int flags);

/* ParseLine without changing line: each field is given by its start and
 * length.  A field's length runs to the separator that ends it; the last
 * field's runs to the end of the line (so when the slots run out the last
 * covers the rest of the line, a separator ending it included).  Slots
 * beyond *count get the end of the line and length 0.  No quotes are
 * removed.  For a line ParseLine would cut to an empty text every slot gets
 * the line's start and its whole length and *count becomes 0.  Results as
 * ParseLine's. */
VEX_API int ParseLineRo(const char *line, const char **starts, int *lengths, int *count,
                        const char *separators, int flags);

VEX_END_DECLS

#endif /* VEX_TEXT_H */
