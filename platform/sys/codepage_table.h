// codepage_table.h - what the layer knows of each Win32 code page number.
#pragma once

#include "vorrel/types.h"

namespace vorrel::codepage {

// How the code page's bytes are converted.
enum class Engine {
  kUtf8,   // by utf8.cpp
  kIconv,  // by iconv under iconv_name
};

// Which flags and arguments the conversion calls accept for the code page.
enum class Rules {
  kAnsi,     // the ordinary code pages: default characters, no ERR flag on narrowing
  kUnicode,  // UTF-8 and GB18030: only the ERR_INVALID_CHARS flags
  kNoFlags,  // UTF-7 and the ISO-2022 forms: no flags at all
};

struct CodePage {
  UINT number;
  const char* iconv_name;  // null for kUtf8
  Engine engine;
  Rules rules;
  bool double_byte;  // a default character may be a lead and a trail byte
  WCHAR wide_default;  // what an undefined byte widens to
  bool unicode_args;   // default_char and used_default_char must be null
};

// The entry for a code page number (stand-ins such as CP_ACP resolved), or
// null when the layer does not know it.
const CodePage* find_code_page(UINT number);

// True for CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP.
bool is_stand_in(UINT number);

}  // namespace vorrel::codepage
