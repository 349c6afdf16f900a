/*
 * vorrel/codepage.h - conversion between code pages and UTF-16.
 *
 * Code pages are the Win32 numbers: 65001 UTF-8, 65000 UTF-7, 874 and
 * 1250-1258 windows-nnn, 28591-28599, 28603 and 28605 ISO-8859-1 to 9, 13 and
 * 15, 20127 US-ASCII, 20866 KOI8-R, 21866 KOI8-U, 932 Shift_JIS, 936 GBK,
 * 949 Korean (UHC), 950 Big5, 51932 EUC-JP, 51949 EUC-KR, 54936 GB18030,
 * 20936 GB2312, 50220 ISO-2022-JP, 50225 ISO-2022-KR, 437, 850 and 866 (DOS),
 * 10000 Macintosh Roman.  CP_ACP, CP_OEMCP and CP_THREAD_ACP (0, 1, 3) stand
 * for the system's own code page, which on this system is UTF-8; CP_MACCP (2)
 * is 10000.  UTF-16 is WCHAR in the machine's byte order, with surrogate
 * pairs for characters above U+FFFF.  The conversion itself is iconv's, except
 * for UTF-8, which the layer converts itself.  All calls are safe to use from
 * several threads at once.
 */
#ifndef VORREL_CODEPAGE_H
#define VORREL_CODEPAGE_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_UTF7 65000u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

/*
 * Both return the number of characters (WCHARs or bytes) written, or with an
 * output size of 0 the number needed (output is then not touched and may be
 * null).  An input length of -1 means NUL-terminated, and the NUL is
 * converted and counted too; otherwise exactly input_length units are
 * converted and no terminator is added.
 *
 * 0 on failure, with the last error:
 *   ERROR_INSUFFICIENT_BUFFER  output_size is too small (output may hold a
 *                              partial result), or the result would not fit
 *                              in an int;
 *   ERROR_INVALID_PARAMETER    unknown code page, null input, input_length 0
 *                              or below -1, output_size below 0, a null
 *                              output with output_size above 0, input and
 *                              output the same buffer, or for UTF-7 and UTF-8
 *                              a non-null default_char or used_default_char;
 *   ERROR_INVALID_FLAGS        a flag the code page does not take: UTF-7 and
 *                              50220/50225 take none, UTF-8 and 54936 only
 *                              the ERR_INVALID_CHARS flag, WC_ERR_INVALID_CHARS
 *                              is for UTF-8 and 54936 only, and
 *                              MB_PRECOMPOSED with MB_COMPOSITE is refused;
 *   ERROR_NO_UNICODE_TRANSLATION  invalid input with the ERR_INVALID_CHARS flag.
 *
 * Without the flag, invalid input does not fail: MultiByteToWideChar gives
 * U+FFFD for each maximal invalid UTF-8 (or UTF-7) sequence and the code
 * page's default character (U+30FB for 932, "?" for the rest) for each byte
 * a code page does not define; WideCharToMultiByte gives U+FFFD for an
 * unpaired surrogate in UTF-8 and UTF-7.
 *
 * Accepted and without effect: MB_PRECOMPOSED, MB_COMPOSITE (no decomposition
 * is done), MB_USEGLYPHCHARS, WC_COMPOSITECHECK, WC_DISCARDNS, WC_SEPCHARS,
 * WC_DEFAULTCHAR, WC_NO_BEST_FIT_CHARS (no best-fit mapping is ever done).
 */
VORREL_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR input, int input_length, LPWSTR output,
                                   int output_size);
/*
 * A character the code page cannot hold (and an unpaired surrogate) is
 * written as default_char (its first character: one byte, or two when the
 * code page is a double-byte one and the first byte is a lead byte), or "?"
 * when default_char is null; *used_default_char is set to TRUE when that
 * happened, FALSE otherwise.
 */
VORREL_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR input, int input_length, LPSTR output,
                                   int output_size, LPCSTR default_char, BOOL *used_default_char);
/*
 * TRUE when the layer can convert the code page.  FALSE for the stand-ins
 * CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP, which are not code pages
 * themselves, as on Win32.
 */
VORREL_API BOOL IsValidCodePage(UINT code_page);

VORREL_END_DECLS

#endif /* VORREL_CODEPAGE_H */
