// length_scan_test.cpp - MGGetLength over large bodies counts plain CR LF
// lines from large reads and hands every other line to the reader: the
// results, and where an open file stands afterwards, are those of the
// reader alone, whatever the line endings, long lines, NUL bytes or end
// line, and for clean messages they agree with a count made from the bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "msg/message_io.h"
#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;
using namespace std::string_literals;

const std::string kHeader = "From: a@example.org\r\nSubject: scan\r\n\r\n";

// Plain - CR LF lines of varied length (some dotted, some holding a NUL)
// making at least Bytes bytes
std::string Plain(size_t bytes, size_t seed = 0) {
  std::string text;
  for (size_t line = seed; text.size() < bytes; ++line) {
    std::string body(line * 37 % 97, static_cast<char>('a' + line % 26));
    if (line % 7 == 0) body.insert(0, body.empty() ? ".d" : ".");  // never the end line
    if (line % 13 == 0 && !body.empty()) body[body.size() / 2] = '\0';
    text += body + "\r\n";
  }
  return text;
}

// LfLines - lines ending in LF alone, some dotted, making at least Bytes bytes
std::string LfLines(size_t bytes) {
  std::string text;
  for (size_t line = 0; text.size() < bytes; ++line) text += (line % 5 == 0 ? "." : "") + std::string(line % 80, 'f') + "\n";
  return text;
}

// AroundLongest - lines just shorter and longer than the buffers of the
// readers under test hold, each followed by plain lines
std::string AroundLongest() {
  std::string text;
  for (size_t size : {1024u, 4000u, 65536u}) {
    for (size_t length = size - 6; length <= size + 2; ++length) {
      text += std::string(length, static_cast<char>('A' + length % 26)) + "\r\n" + Plain(300, length);
    }
  }
  return text;
}

struct Result {
  int code = -1;
  uint64_t octets = 0;
  uint64_t lines = 0;
  bool open = false;
  int64_t at = -1;         // where an open file stands afterwards
  std::string next;        // the line the context reads next
  bool operator==(const Result &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Result &r) {
  return out << "code " << r.code << " octets " << r.octets << " lines " << r.lines << " open " << r.open << " at "
             << r.at << " next [" << r.next.substr(0, 40) << "]";
}

// Measure - MGGetLength of File with Flags, the reader lent Lent bytes (0:
// its own), the file opened first (and left open) when Open
Result Measure(const std::string &file, int flags, uint32_t lent, bool open, bool scan) {
  ScratchDir dir;
  WriteBytes(dir / "m", file);
  Message msg(dir / "m");
  std::vector<char> buffer(lent);
  if (lent != 0) {
    msg->LineBuffer = buffer.data();
    msg->LineBufferSize = lent;
  }
  Result r;
  if (open && MGOpenHandle(0, msg.get(), nullptr) != kOk) return r;
  vex::msg::SetLineScan(scan);
  r.code = MGGetLength(0, msg.get(), &r.octets, &r.lines, flags);
  vex::msg::SetLineScan(true);
  r.open = msg->Handle != nullptr;
  if (r.open) {
    FHSetFilePointerEx(msg->Handle, 0, FILE_CURRENT, &r.at);
    char *line = nullptr;
    if (MGGetNextFileLine(0, msg.get(), &line, 0) == kOk) r.next = line;
  }
  MGCloseHandle(0, msg.get());
  msg->LineBuffer = nullptr;
  msg->LineBufferSize = 0;
  return r;
}

TEST(MGGetLengthScan, SameAsTheReaderWhateverTheLines) {
  const size_t kFar = 150000;  // past the first large reads
  struct Case {
    const char *label;
    std::string body;
  };
  const Case cases[] = {
      {"plain lines and the end line, then more", Plain(kFar) + ".\r\nafter\r\n"},
      {"plain lines up to the end of the file", Plain(kFar)},
      {"last line without ending", Plain(kFar) + "no ending"},
      {"file ends after a CR", Plain(kFar) + "cr\r"},
      {"a lone LF ending far in", Plain(kFar) + "lf\nnext\r\n" + Plain(3000) + ".\r\n"},
      {"a lone CR ending far in", Plain(kFar) + "cr\rnext\r\n" + Plain(3000) + ".\r\n"},
      {"a LF CR ending far in", Plain(kFar) + "lfcr\n\rnext\r\n" + Plain(3000) + ".\r\n"},
      {"a CR inside a CR LF line", Plain(kFar) + "a\rb\r\n" + Plain(3000)},
      {"LF lines at a read edge", Plain(65536 - 7) + std::string(40, 'x') + "\n" + Plain(70000, 3)},
      {"end line at a read edge", Plain(65536 - 1) + ".\r\nz\r\n"},
      {"the end line with a lone LF", Plain(kFar) + ".\nmore\r\n.\r\n"},
      {"a dotted NUL line and a line of a dot and a NUL", Plain(kFar) + ".\0\r\n\0.\r\n.\r\n"s},
      {"lines around the longest the readers hand out whole", Plain(kFar) + AroundLongest()},
      {"a line longer than every buffer", Plain(kFar) + std::string(70000, 'w') + "\r\n" + Plain(5000)},
      {"a very long first line", std::string(200000, 'v') + "\r\n" + Plain(kFar)},
      {"a message of LF lines", LfLines(kFar)},
  };
  const int flag_sets[] = {0, kMGLengthHeaderOnly, kMGLengthBodyOnly, kMGLengthWithoutDots,
                           kMGLengthBodyOnly | kMGLengthWithoutDots};
  for (const Case &c : cases) {
    const std::string file = kHeader + c.body;
    for (uint32_t lent : {0u, 1024u, 65536u}) {
      for (bool open : {false, true}) {
        for (int flags : flag_sets) {
          SCOPED_TRACE(testing::Message() << c.label << ", buffer " << lent << ", open " << open << ", flags "
                                          << flags);
          EXPECT_EQ(Measure(file, flags, lent, open, true), Measure(file, flags, lent, open, false));
        }
      }
    }
  }
}

// Counts of a CR LF message made from its bytes: every line counts its
// bytes, the transparency dot of a line beginning with "." other than the
// end line counts once more.
struct Bytes {
  uint64_t octets = 0;
  uint64_t lines = 0;
  uint64_t dots = 0;
};

Bytes CountBytes(std::string_view text) {
  Bytes count;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string_view line = text.substr(at, end - at);
    count.octets += line.size() + 2;
    ++count.lines;
    if (line.size() > 1 && line[0] == '.') ++count.dots;
    at = end + 2;
    if (line == ".") break;
  }
  return count;
}

TEST(MGGetLengthScan, CleanMessagesAgainstTheirBytes) {
  struct Case {
    const char *label;
    std::string body;
  };
  const Case cases[] = {
      {"up to the end line", Plain(300000) + ".\r\n"},
      {"the end line, then another message", Plain(300000) + ".\r\n" + kHeader + Plain(1000) + ".\r\n"},
      {"no end line", Plain(200001)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes body = CountBytes(c.body);
    const Bytes header = CountBytes(kHeader);
    struct Want {
      int flags;
      uint64_t octets;
      uint64_t lines;
    };
    const Want wants[] = {
        {0, header.octets + body.octets, header.lines + body.lines},
        {kMGLengthBodyOnly, body.octets, body.lines},
        {kMGLengthBodyOnly | kMGLengthWithoutDots, body.octets - body.dots, body.lines},
        {kMGLengthWithoutDots, header.octets + body.octets - body.dots, header.lines + body.lines},
    };
    for (const Want &w : wants) {
      SCOPED_TRACE(testing::Message() << "flags " << w.flags);
      const Result r = Measure(kHeader + c.body, w.flags, 0, false, true);
      EXPECT_EQ(r.code, kOk);
      EXPECT_EQ(r.octets, w.octets);
      EXPECT_EQ(r.lines, w.lines);
    }
  }
}

}  // namespace
