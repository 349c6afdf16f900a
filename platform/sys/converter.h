// converter.h - iconv descriptors, one set per thread.
#pragma once

#include <iconv.h>

#include "codepage_table.h"

namespace vorrel::codepage {

enum class Direction { kToWide, kFromWide };

// A descriptor between the code page and UTF-16 in the machine's byte order,
// in its initial shift state.  It belongs to the calling thread (an iconv_t
// must not be used by two threads at once) and stays valid until the thread's
// next call here; the caller never closes it.  Null when iconv cannot convert
// the code page on this system.
iconv_t thread_converter(const CodePage& cp, Direction direction);

}  // namespace vorrel::codepage
