/*
 * vex/charset.h - character sets: the charset-to-code-page table, charset
 * conversion through the platform's wide-character calls, and the byte
 * length of a character.
 *
 * Mail names character sets by their MIME names ("utf-8", "iso-8859-1",
 * "windows-1252"); the platform converts between numbered code pages
 * (vorrel/codepage.h).  The table maps names to numbers.  The module never
 * fills it itself: the hosting program loads a charset file of its choosing
 * with LoadCharsetToCodePageTable; until then only the fixed code pages apply
 * ("utf-8" 65001, "utf-7" 65000, "windows-<n>" n, anything else 0, the
 * platform's own code page, which here is UTF-8).
 *
 * The table is process-wide.  Loading and unloading change it without a
 * lock: the host loads it before it lets threads convert text and unloads it
 * after they have stopped.  Lookups and conversions are safe on any thread.
 * Nothing here throws.
 */
#ifndef VEX_CHARSET_H
#define VEX_CHARSET_H

#include "vex/export.h"

/* Result codes of the charset family besides those of vex/codes.h. */
enum CharsetResult {
  /* GetCodePageFromCharset: the name is not in the table. */
  kCharsetNotFound = 207,
  /* ConvertToMultibyte: the platform found the input invalid in its charset. */
  kCharsetInvalidInput = 241
};

enum CharsetLimit {
  /* Buckets of the charset table (a prime). */
  kCharsetBuckets = 97,
  /* Longest stored charset name is kCharsetNameSize - 1 characters. */
  kCharsetNameSize = 128,
  /* Line reader of the charset file; longer lines come in pieces. */
  kCharsetLineBuffer = 4000,
  /* Fixed code pages. */
  kCodePageDefault = 0,
  kCodePageUtf7 = 65000,
  kCodePageUtf8 = 65001,
  /* Spare room of the conversion buffers beyond the input's own size. */
  kCharsetConvertSlack = 1025
};

/* Kinds of table entries. */
enum CharsetEntryKind {
  /* Read from the charset file. */
  kCharsetEntryLoaded = 1
};

VEX_BEGIN_DECLS

/* One name of the charset table; buckets are singly linked, newest first. */
typedef struct CodePageEntry {
  struct CodePageEntry *Next;
  char Name[kCharsetNameSize]; /* lower case, NUL-terminated */
  int Kind;                    /* a CharsetEntryKind */
  unsigned int CodePage;
} CodePageEntry;

/* The charset table: kCharsetBuckets lists, a name in bucket hash_fn(name, 97). */
VEX_API extern CodePageEntry *CodePageHashTbl[kCharsetBuckets];

/*
 * ELF (PJW) hash of the NUL-terminated Text, each byte taken as a signed
 * value, modulo Size.  0 for a null Text or a Size of 0.
 */
VEX_API unsigned int hash_fn(const char *Text, unsigned int Size);

/*
 * The smallest prime not below N, for N above 3; N itself for N of 3 or
 * less.  Every N up to INT_MAX has an answer (INT_MAX is prime).
 */
VEX_API int NextPrime(int N);

/*
 * Reads the charset file FileName (through the file layer: a relative name is
 * taken from the base directory) line by line, kCharsetLineBuffer bytes at a
 * time.  Each line "<code page> <name>" adds an entry at the front of its
 * bucket: the number before the first space (0 when none can be read) and the
 * text after it, lower-cased and cut to kCharsetNameSize - 1 characters.
 * Lines without a space are skipped.  Returns 0; the file layer's code when
 * the file cannot be opened (kNotFound when it does not exist); kOutOfMemory
 * when an entry could not be allocated (the rest of the file is still read).
 */
VEX_API int LoadCharsetToCodePageTable(const char *FileName);

/* Frees every entry of the table and leaves all buckets empty. */
VEX_API void UnloadCharsetToCodePageTable(void);

/*
 * Looks Name up in the table, ignoring case.  0 with *CodePage set (when
 * CodePage is not null), or kCharsetNotFound (also for a null Name).
 */
VEX_API int GetCodePageFromCharset(const char *Name, unsigned int *CodePage);

/*
 * The code page of Name: the table's entry; else 65001 for "utf-8", 65000 for
 * "utf-7", n for "windows-n" (case ignored throughout); else 0.  0 for a
 * null or empty Name.
 */
VEX_API unsigned int ConvertCharsetToCodePage(const char *Name);

/*
 * Converts Length bytes of Text (need not be terminated) from FromCharset to
 * ToCharset (null names count as empty).
 *
 * *Result receives a malloc'd, NUL-terminated buffer that the caller frees,
 * *ResultLength its length without the terminator, *Converted 1; or, when
 * nothing is converted, null, 0 and 0.  Nothing is converted when Length is
 * 0 or below, when the two names are equal ignoring case, when the source is
 * empty, "us-ascii" or an "iso-8859" set and Text has no byte of 128 or
 * above, when the platform cannot convert into the target charset, or when
 * memory runs out.
 *
 * A source name other than "utf-8" and "us-ascii" is used only when the
 * platform can write the probe sentence in that charset; otherwise the text is
 * read as the platform's own code page (UTF-8).  Bytes the target cannot hold
 * become "?".
 *
 * Returns 0, or kCharsetInvalidInput when Text is not valid in the source
 * charset (nothing converted).
 */
VEX_API int ConvertToMultibyte(const char *FromCharset, const char *Text, int Length, const char *ToCharset,
                               char **Result, int *ResultLength, int *Converted);

/*
 * ConvertToMultibyte for the NUL-terminated Text into Out (Size bytes): the
 * converted text, cut to Size - 1 bytes and always terminated; Out is empty
 * when nothing was converted (and untouched when Size is below 1).
 * *Converted (when given) as for ConvertToMultibyte.  Returns its result.
 */
VEX_API int ConvertToMultibyteBuffer(const char *FromCharset, const char *Text, const char *ToCharset, char *Out,
                                     int Size, int *Converted);

/*
 * Bytes of the character at Position: 0 at the end of the text (or for a
 * null Position); 1 unless Charset is "utf-8" (case ignored).  For UTF-8 a
 * lead byte 110xxxxx, 1110xxxx, 11110xxx, 111110xx or 1111110x gives 2 to 6
 * when that many non-NUL bytes are present (continuation bytes are not
 * checked), 1 otherwise; nothing past the text's NUL is read.
 */
VEX_API int GetMultibyteCharacterLength(const char *Charset, const char *Position);

VEX_END_DECLS

#endif /* VEX_CHARSET_H */
