/*
 * vorrel/codepage.h - conversion between code pages and UTF-16.
 *
 * Code pages are the Win32 numbers: 65001 UTF-8, 65000 UTF-7, 1250-1258
 * windows-125x, 28591-28599, 28603 and 28605 ISO-8859-n, 20127 US-ASCII, and
 * 0 (CP_ACP) the default, taken as UTF-8.  The conversion itself is iconv's.
 */
#ifndef VORREL_CODEPAGE_H
#define VORREL_CODEPAGE_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

#define CP_ACP 0u
#define CP_UTF7 65000u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u

/*
 * Both return the number of characters written, or with an output size of 0
 * the number needed; 0 on failure with ERROR_INSUFFICIENT_BUFFER,
 * ERROR_NO_UNICODE_TRANSLATION (invalid input with the ERR_INVALID_CHARS
 * flag), ERROR_INVALID_PARAMETER (unknown code page) or ERROR_INVALID_FLAGS.
 * An input length of -1 means NUL-terminated, and the NUL is converted too.
 */
VORREL_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR input, int input_length, LPWSTR output,
                                   int output_size);
VORREL_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR input, int input_length, LPSTR output,
                                   int output_size, LPCSTR default_char, BOOL *used_default_char);
/* TRUE when the layer can convert the code page. */
VORREL_API BOOL IsValidCodePage(UINT code_page);

VORREL_END_DECLS

#endif /* VORREL_CODEPAGE_H */
