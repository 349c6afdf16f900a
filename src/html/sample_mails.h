// sample_mails.h - generated HTML mails for the sanitiser's benchmark and tests.
//
// Newsletters with a style sheet, tables, inline styles, images, links and
// comments, and a few handlers and scripts for the sanitiser to blank.  The
// same seed gives the same mails on every machine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vex::html::testing {

// count mails of smallest to largest bytes (sizes spread evenly on a log
// scale), generated from seed.
std::vector<std::string> sample_mails(int count, size_t smallest, size_t largest, unsigned seed);

}  // namespace vex::html::testing
