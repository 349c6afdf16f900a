// codepage_table.cpp - Win32 code page numbers and their iconv names.
#include "codepage_table.h"

#include "vorrel/codepage.h"

namespace vorrel::codepage {
namespace {

// The character widening writes for an undefined or cut-off byte in most single- and double-byte
// pages.
constexpr WCHAR kQuestionMark = 0x003F;
// Used only for 932.
constexpr WCHAR kKatakanaMiddleDot = 0x30FB;  // Shift_JIS's own default character
// The wide default of the UTF-8 and UTF-7 entries and of the system entry.
constexpr WCHAR kReplacement = 0xFFFD;
// find_code_page sends CP_MACCP here instead of to the system entry.
constexpr UINT kMacintosh = 10000;

// The system's own code page behaves as UTF-8 bytes under the ordinary rules,
// so callers that pass default characters with CP_ACP keep working.
constexpr CodePage kSystem{CP_ACP, nullptr, Engine::kUtf8, Rules::kAnsi, false, kReplacement, false};

// Searched linearly by number, and the first match wins. Entries with no iconv name use the UTF-8
// codec. kNoFlags (UTF-7, ISO-2022) rejects any flag. kUnicode, which GB18030 also uses, allows
// only the invalid-characters flags. Entries marked double-byte accept a two-byte default
// character whose lead byte is 0x80 or above. An entry's iconv name is opened by thread_converter,
// which IsValidCodePage probes in both directions.
constexpr CodePage kCodePages[] = {
    {CP_UTF8, nullptr, Engine::kUtf8, Rules::kUnicode, false, kReplacement, true},
    {CP_UTF7, "UTF-7", Engine::kIconv, Rules::kNoFlags, false, kReplacement, true},
    {874, "CP874", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1250, "CP1250", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1251, "CP1251", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1252, "CP1252", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1253, "CP1253", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1254, "CP1254", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1255, "CP1255", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1256, "CP1256", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1257, "CP1257", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {1258, "CP1258", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28591, "ISO-8859-1", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28592, "ISO-8859-2", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28593, "ISO-8859-3", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28594, "ISO-8859-4", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28595, "ISO-8859-5", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28596, "ISO-8859-6", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28597, "ISO-8859-7", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28598, "ISO-8859-8", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28599, "ISO-8859-9", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28603, "ISO-8859-13", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {28605, "ISO-8859-15", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {20127, "US-ASCII", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {20866, "KOI8-R", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {21866, "KOI8-U", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {437, "IBM437", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {850, "IBM850", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {866, "CP866", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {kMacintosh, "MACINTOSH", Engine::kIconv, Rules::kAnsi, false, kQuestionMark, false},
    {932, "CP932", Engine::kIconv, Rules::kAnsi, true, kKatakanaMiddleDot, false},
    {936, "CP936", Engine::kIconv, Rules::kAnsi, true, kQuestionMark, false},
    {949, "CP949", Engine::kIconv, Rules::kAnsi, true, kQuestionMark, false},
    {950, "CP950", Engine::kIconv, Rules::kAnsi, true, kQuestionMark, false},
    {20936, "GB2312", Engine::kIconv, Rules::kAnsi, true, kQuestionMark, false},
    {51932, "EUC-JP", Engine::kIconv, Rules::kAnsi, true, kQuestionMark, false},
    {51949, "EUC-KR", Engine::kIconv, Rules::kAnsi, true, kQuestionMark, false},
    {54936, "GB18030", Engine::kIconv, Rules::kUnicode, true, kQuestionMark, false},
    {50220, "ISO-2022-JP", Engine::kIconv, Rules::kNoFlags, false, kQuestionMark, false},
    {50225, "ISO-2022-KR", Engine::kIconv, Rules::kNoFlags, false, kQuestionMark, false},
};

}  // namespace

// is_stand_in - the code page numbers that name the system's own code pages
bool is_stand_in(UINT number) {
  // IsValidCodePage answers FALSE for all four, even though find_code_page resolves each of them.
  return number == CP_ACP || number == CP_OEMCP || number == CP_MACCP || number == CP_THREAD_ACP;
}

// find_code_page - table entry of a code page number
const CodePage* find_code_page(UINT number) {
  if (number == CP_MACCP) number = kMacintosh;
  if (is_stand_in(number)) return &kSystem;
  for (const CodePage& cp : kCodePages) {
    if (cp.number == number) return &cp;
  }
  // Unknown numbers give null, which both conversion calls turn into ERROR_INVALID_PARAMETER.
  return nullptr;
}

}  // namespace vorrel::codepage
