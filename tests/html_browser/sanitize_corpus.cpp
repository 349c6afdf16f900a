// sanitize_corpus.cpp - the browser test's helper: sanitises each file of a
// folder as the web interface does before showing a mail.
//
// Usage: sanitize_corpus IN_DIR OUT_DIR
// For every file IN_DIR/NAME writes OUT_DIR/strip/NAME (StripExecutableHTML)
// and OUT_DIR/encode/NAME (StripExecutableHTML, then EncodeHTMLToHTML for the
// body, mailto:, sms: and pager: links sent to the action page).  Checks on
// the way that the sanitiser kept the length.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "vex/html.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sanitize_corpus IN_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path in(argv[1]);
  const fs::path out(argv[2]);
  fs::create_directories(out / "strip");
  fs::create_directories(out / "encode");
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(in)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream f(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t length = text.size();
    StripExecutableHTML(text.data());
    if (text.size() != length) {
      std::cerr << entry.path() << ": length changed\n";
      return 1;
    }
    const int kept = static_cast<int>(strlen(text.c_str()));
    std::ofstream(out / "strip" / entry.path().filename(), std::ios::binary).write(text.data(), kept);
    char* buffer = nullptr;
    int capacity = 0;
    int used = 0;
    if (EncodeHTMLToHTML(text.c_str(), kept, 0, 0, kLinkMailto | kLinkSms | kLinkPager, "compose.html?folder=in",
                         "compose", &buffer, &capacity, &used) != 0) {
      std::cerr << entry.path() << ": EncodeHTMLToHTML failed\n";
      return 1;
    }
    std::ofstream(out / "encode" / entry.path().filename(), std::ios::binary).write(buffer, used);
    free(buffer);
    ++files;
  }
  std::printf("%d files sanitised\n", files);
  return 0;
}
