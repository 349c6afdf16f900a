// line_io_test.cpp - line reading and writing on files with awkward endings,
// NUL bytes, long lines, refill edges, seeks and failing writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fhlib/fh_test_support.h"
#include "text/simd.h"
#include "vex/codes.h"
#include "vex/fh.h"

namespace {

using vex::fh::test::Fixture;
using vex::fh::test::FixturePath;
using vex::fh::test::ReadBytes;
using vex::fh::test::ScratchDir;
using vex::fh::test::WriteBytes;

using Lines = std::vector<std::string>;

// ReadAllFH - every line through the FH layer, with a given buffer size
Lines ReadAllFH(const std::string &path, DWORD size, int *last = nullptr) {
  // The handle stays null when the file cannot be created, so the check below returns an empty
  // list instead of reading through a null handle.
  FileHandleEntry *h = nullptr;
  EXPECT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  Lines lines;
  if (h == nullptr) return lines;
  EXPECT_EQ(FHOpenFileCR(h, nullptr, size), kOk);
  char *line = nullptr;
  int code;
  while ((code = FHReadFileCR(h, &line)) == kOk) lines.emplace_back(line);
  // A read that ends the loop must leave no pointer behind; ReadFileCR clears the line before it
  // checks anything else.
  EXPECT_EQ(line, nullptr);
  // The loop stops on the first code other than kOk: kEndOfFile at a clean end, or a failure code
  // from a refill.
  if (last != nullptr) *last = code;
  EXPECT_EQ(FHCloseFileCR(h), kOk);
  EXPECT_EQ(FHCloseFile(h), kOk);
  return lines;
}

// ModelLines - what a reader with pieces of piece bytes must return
Lines ModelLines(std::string text, size_t piece) {
  // NUL bytes are modelled as "?", as ConvertNulls turns them while the reader reads.
  for (char &c : text) {
    if (c == '\0') c = '?';
  }
  Lines lines;
  // An empty line still yields one empty string; a longer one is cut into chunks of piece bytes,
  // the size of buffer less two that the reader hands out. With piece 3, "abcdefg" gives "abc",
  // "def", "g", and "abc" gives only "abc", with no empty piece after it.
  auto add = [&](const std::string &line) {
    if (line.empty()) lines.emplace_back();
    for (size_t at = 0; at < line.size(); at += piece) lines.push_back(line.substr(at, piece));
  };
  size_t i = 0;
  while (i < text.size()) {
    const size_t j = text.find_first_of("\r\n", i);
    // Text after the last ending is a final line without ending; text that ends on an ending adds
    // no empty line, because the loop stops when i reaches the size.
    if (j == std::string::npos) {
      add(text.substr(i));
      break;
    }
    add(text.substr(i, j - i));
    // CR LF and LF CR are each one ending, while CR CR and LF LF are two: "a\r\rb" gives "a", "",
    // "b", but "a\n\rb" gives "a", "b".
    const char partner = text[j] == '\n' ? '\r' : '\n';
    i = j + 1;
    if (i < text.size() && text[i] == partner) ++i;
  }
  return lines;
}

struct Case {
  const char *fixture;
  Lines lines;
};

TEST(LineReader, FixturesGiveEveryLineWithoutItsEnding) {
  const Case cases[] = {
      {"mixed_endings.txt", {"one", "two", "three", "four"}},
      {"lf_cr.txt", {"a", "b"}},
      {"two_empty_lines.txt", {"", ""}},
      {"nul_bytes.txt", {"a?b", "?", "c?"}},
      {"no_final_ending.txt", {"first", "last line"}},
      {"empty_lines.txt", {"x", "", "", "y", "", "", "z"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    int last = 0;
    // Buffer size 0 takes the default buffer.
    EXPECT_EQ(ReadAllFH(FixturePath(c.fixture), 0, &last), c.lines);
    EXPECT_EQ(last, kEndOfFile);
    // Every buffer size splits the same file the same way (the lines are short).
    for (DWORD size = 12; size <= 20; ++size) {
      SCOPED_TRACE(size);
      EXPECT_EQ(ReadAllFH(FixturePath(c.fixture), size), c.lines);
    }
  }
}

TEST(LineReader, AgreesWithTheModelForEveryRefillSplit) {
  ScratchDir dir;
  const std::string path = dir / "mixed.txt";
  uint32_t seed = 12345;
  // A fixed seed makes every run build the same 40 files, so a failure traced by file and buffer
  // size can be repeated; each call gives 15 bits.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  const char alphabet[] = {'a', 'b', 'c', '\r', '\n', '\0'};
  for (int file = 0; file < 40; ++file) {
    std::string text;
    const int length = static_cast<int>(next() % 300);
    for (int i = 0; i < length; ++i) {
      // Picks 0 to 9 give a, b or c, and 10 to 15 give CR, LF or NUL, so about three bytes in
      // eight are endings or NULs.
      const unsigned pick = next() % 16;
      text.push_back(pick < 10 ? alphabet[pick % 3] : alphabet[3 + pick % 3]);
    }
    WriteBytes(path, text);
    // Size 3 is the smallest buffer, one byte of text, so there every line longer than one byte
    // comes in one-byte pieces.
    for (DWORD size = 3; size <= 16; ++size) {
      SCOPED_TRACE(testing::Message() << "file " << file << " buffer " << size);
      int last = 0;
      EXPECT_EQ(ReadAllFH(path, size, &last), ModelLines(text, size - 2));
      EXPECT_EQ(last, kEndOfFile);
    }
  }
}

TEST(LineReader, RefillEdgesAndLongLines) {
  ScratchDir dir;
  // 3997 bytes leave room for one more byte in the default buffer's 3998, so the first byte of an
  // ending is the last one buffered and its partner arrives with the refill.
  const std::string x3997(3997, 'x');
  const std::string x3998(3998, 'x');
  const std::string long_line(5000, 'y');
  struct Edge {
    const char *name;
    std::string text;
    Lines lines;
  };
  // Pieces of 3998 bytes come from the default buffer. In "CR LF across the refill", the CR at
  // 3997 ends the buffered text, so it is marked as a lone CR; the refill starts with the LF,
  // which is skipped as its partner rather than read as an empty line. In "two CRs fill the
  // buffer", the second CR is an empty line of its own, and the LF after the refill belongs to it.
  const Edge cases[] = {
      {"5000-byte line", long_line + "\r\nz", {std::string(3998, 'y'), std::string(1002, 'y'), "z"}},
      {"CR LF across the refill", x3997 + "\r\nnext\r\n", {x3997, "next"}},
      {"LF at the edge then an empty line", x3997 + "\n\nb", {x3997, "", "b"}},
      {"CR at the edge then an empty line", x3997 + "\r\rb", {x3997, "", "b"}},
      {"two CRs fill the buffer, LF follows", std::string(3996, 'x') + "\r\r\nb", {std::string(3996, 'x'), "", "b"}},
      {"CR as the extra byte, LF after the refill", std::string(3996, 'x') + "\r\r\r\nb",
       {std::string(3996, 'x'), "", "", "b"}},
      {"line of exactly one piece", x3998 + "\r\nb", {x3998, "b"}},
      {"line of exactly two pieces", x3998 + x3998 + "\n\nb", {x3998, x3998, "", "b"}},
      {"piece then end of file", x3998, {x3998}},
  };
  for (const Edge &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "edge.txt";
    WriteBytes(path, c.text);
    int last = 0;
    EXPECT_EQ(ReadAllFH(path, 0, &last), c.lines);
    EXPECT_EQ(last, kEndOfFile);
  }
}

TEST(LineReader, SeeksInsideTheBufferWithoutReadingTheFile) {
  ScratchDir dir;
  const std::string path = dir / "seek.txt";
  // Offsets: alpha 0-4, CR LF 5-6, beta 7-10, LF 11, Gamma 12-16, CR LF 17-18, 19 bytes in all.
  WriteBytes(path, "alpha\r\nbeta\nGamma\r\n");
  FileHandleEntry *h = nullptr;
  ASSERT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  ASSERT_EQ(FHOpenFileCR(h, nullptr, 0), kOk);
  char *line = nullptr;
  ASSERT_EQ(FHReadFileCR(h, &line), kOk);
  EXPECT_STREQ(line, "alpha");
  int64_t position = -1;
  EXPECT_EQ(FHSetFilePointerEx(h, 0, FILE_CURRENT, &position), kOk);
  // The position reported is just after the line handed out, not where the file was read to.
  EXPECT_EQ(position, 7);

  // The file changes on disk; reads served from the buffer still see the old text.
  WriteBytes(path, "ALPHA\r\nBETA\nGAMMA\r\nDELTA\r\n");
  struct Seek {
    int64_t distance;
    DWORD method;
    int64_t position;
    const char *line;
  };
  // After "beta" the position is 12, so -12 gives 0; after "eta" it is 12 again, so +1 gives 13.
  // The new file is 26 bytes, so -7 from its end gives 19, past the 19 buffered bytes; that read
  // refills from the new text, and the last seek then sees "BETA".
  const Seek seeks[] = {
      {0, FILE_BEGIN, 0, "alpha"},    {0, FILE_CURRENT, 7, "beta"},  {-12, FILE_CURRENT, 0, "alpha"},
      {12, FILE_BEGIN, 12, "Gamma"},  {8, FILE_BEGIN, 8, "eta"},     {1, FILE_CURRENT, 13, "amma"},
      {-2, FILE_CURRENT, 17, ""},     // at the CR of a CR LF: an empty line
      {-7, FILE_END, 19, "DELTA"},    // past the buffered text: read from the file
      {7, FILE_BEGIN, 7, "BETA"},
  };
  for (const Seek &s : seeks) {
    SCOPED_TRACE(testing::Message() << s.distance << " from " << s.method);
    position = -1;
    ASSERT_EQ(FHSetFilePointerEx(h, s.distance, s.method, &position), kOk);
    EXPECT_EQ(position, s.position);
    ASSERT_EQ(FHReadFileCR(h, &line), kOk);
    EXPECT_STREQ(line, s.line);
  }
  // A seek to before the start of the file is refused and the position is left as it was.
  EXPECT_EQ(FHSetFilePointerEx(h, -1000, FILE_CURRENT, &position), kFileNotOpen);
  DWORD small = 0;
  EXPECT_EQ(FHSetFilePointer(h, 0, FILE_BEGIN, &small), kOk);
  EXPECT_EQ(small, 0u);
  EXPECT_EQ(FHCloseFileCR(h), kOk);
  EXPECT_EQ(FHCloseFile(h), kOk);
}

// WriteLines - write through a line buffer of the given size, return the file
std::string WriteLines(const std::string &path, DWORD size, const Lines &lines, std::vector<DWORD> *counts) {
  FileHandleEntry *h = nullptr;
  EXPECT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  if (h == nullptr) return "";
  // The vector holds at least one byte so data() is usable; size 0 passes no buffer and any other
  // size a caller's buffer, so both kinds of buffer are exercised.
  std::vector<char> buffer(size == 0 ? 1 : size);
  EXPECT_EQ(FHOpenFileCR(h, size == 0 ? nullptr : buffer.data(), size), kOk);
  for (const std::string &line : lines) {
    DWORD count = 0;
    EXPECT_EQ(FHWriteFileCR(h, line.c_str(), &count), kOk);
    if (counts != nullptr) counts->push_back(count);
  }
  EXPECT_EQ(FHCloseFileCR(h), kOk);
  EXPECT_EQ(FHCloseFile(h), kOk);
  // The file is read only after closing, so lines still pending must have been written by the
  // close.
  return ReadBytes(path);
}

TEST(LineWriter, AppendsCrLfAndKeepsOrderAroundDirectWrites) {
  ScratchDir dir;
  const std::string path = dir / "out.txt";
  struct WriteCase {
    const char *name;
    DWORD size;
    Lines lines;
  };
  // With size 16, 14 bytes reach the limit of 14, so they go straight to the file and only CR LF
  // is buffered; 13 bytes fit with CR LF as 15 pending, and the next line flushes them first. The
  // 40-byte line flushes "a\r\n", is written as 15 and 15 bytes, and buffers the last 10 with CR
  // LF, which keeps the order.
  const WriteCase cases[] = {
      {"empty line", 0, {""}},
      {"abc", 0, {"abc"}},
      {"exactly the buffer less two", 16, {std::string(14, 'q')}},
      {"buffer less three", 16, {std::string(13, 'q'), "r"}},
      {"longer than the buffer between short ones", 16, {"a", std::string(40, 'L'), "b", std::string(15, 'M'), "c"}},
      {"many small lines fill and flush", 16, Lines(50, "12345")},
      {"smallest buffer", 3, {"ab", "", "c", "defgh", "ijk"}},
  };
  for (const WriteCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    for (const std::string &line : c.lines) expected += line + "\r\n";
    std::vector<DWORD> counts;
    EXPECT_EQ(WriteLines(path, c.size, c.lines, &counts), expected);
    // The count is the whole line and CR LF, even when part of it went straight to the file.
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(counts[i], c.lines[i].size() + 2);
  }
}

TEST(LineWriter, FormattedLinesAndNullText) {
  ScratchDir dir;
  const std::string path = dir / "fmt.txt";
  FileHandleEntry *h = nullptr;
  ASSERT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  ASSERT_EQ(FHOpenFileCR(h, nullptr, 0), kOk);
  EXPECT_EQ(FHOpenFileCR(h, nullptr, 0), kOk);  // already open: nothing changes
  DWORD count = 99;
  // An empty formatted line writes nothing and counts 0, unlike WriteFileCR with empty text, which
  // writes CR LF; the file below holds only "n=42\r\n".
  EXPECT_EQ(FHWriteFileLineCR(h, &count, "%s", ""), kOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(FHWriteFileLineCR(h, &count, "n=%d", 42), kOk);
  EXPECT_EQ(count, 6u);
  count = 99;
  // Null text writes nothing and succeeds with a count of 0.
  EXPECT_EQ(FHWriteFileCR(h, nullptr, &count), kOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(FHFlushFileCR(h), kOk);
  EXPECT_EQ(ReadBytes(path), "n=42\r\n");
  EXPECT_EQ(FHCloseFileCR(h), kOk);
  // Once closed, the handle has no line buffer, so a second close or a later write is refused.
  EXPECT_EQ(FHCloseFileCR(h), kFileNotOpen);
  EXPECT_EQ(FHWriteFileCR(h, "late", &count), kFileNotOpen);
  EXPECT_EQ(FHCloseFile(h), kOk);
}

TEST(LineWriter, FullDiskGives25AndOtherFailures33) {
  FileHandleEntry *h = nullptr;
  // Every write to /dev/full fails with no space left, so every write that reaches the file gives
  // kFHDiskFull.
  ASSERT_EQ(FHCreateFile(&h, nullptr, "/dev/full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  DWORD count = 3;
  EXPECT_EQ(FHWriteFile(h, "abc", &count), kFHDiskFull);
  EXPECT_EQ(FHWriteFileLine(h, &count, "%s", "abc"), kFHDiskFull);
  count = 0;
  EXPECT_EQ(FHWriteFile(h, "abc", &count), kOk);  // nothing asked, nothing written
  // An 8-byte buffer: lines up to 5 bytes are buffered with CR LF.
  ASSERT_EQ(FHOpenFileCR(h, nullptr, 8), kOk);
  EXPECT_EQ(FHWriteFileCR(h, "ab", &count), kOk);                     // buffered
  // The pending "ab\r\n" is flushed and fails, and the 20 bytes go straight out as 7, 7 and 6 and
  // fail too; only CR LF is buffered.
  EXPECT_EQ(FHWriteFileCR(h, std::string(20, 'z').c_str(), &count), kFHDiskFull);  // direct
  EXPECT_EQ(FHWriteFileCR(h, "cd", &count), kOk);
  EXPECT_EQ(FHFlushFileCR(h), kFHDiskFull);
  // FlushFileCR empties the buffer even when its write fails, so nothing is left to write a second
  // time.
  EXPECT_EQ(FHFlushFileCR(h), kOk);  // the failed lines are gone
  EXPECT_EQ(FHCloseFileCR(h), kOk);
  EXPECT_EQ(FHCloseFile(h), kOk);

  ScratchDir dir;
  const std::string path = dir / "readonly.txt";
  WriteBytes(path, "x");
  ASSERT_EQ(FHCreateFile(&h, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  count = 3;
  // A handle opened for reading gives the general write failure, not the disk-full code.
  EXPECT_EQ(FHWriteFile(h, "abc", &count), kFHWriteFailed);
  EXPECT_EQ(FHCloseFile(h), kOk);
}

TEST(LineBuffer, RecordBoundElsewhereOrInvalidIsRefused) {
  ScratchDir dir;
  const std::string path = dir / "r.txt";
  WriteBytes(path, "line\r\n");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FileCR record{};
  EXPECT_EQ(OpenFileCR(0, INVALID_HANDLE_VALUE, &record), kBadHandle);
  // Two bytes are below the smallest buffer, and a caller's buffer cannot be grown, so the open is
  // refused.
  char tiny[2];
  record.Buffer = tiny;
  record.BufferSize = sizeof(tiny);
  EXPECT_EQ(OpenFileCR(0, file, &record), kInvalidArgument);
  // With no buffer and size 0 the record gets an allocated buffer of the default size, and owns
  // it.
  record = FileCR{};
  ASSERT_EQ(OpenFileCR(0, file, &record), kOk);
  EXPECT_EQ(record.BufferSize, static_cast<uint32_t>(kFHDefaultLineBuffer));
  EXPECT_EQ(record.Owned, 1u);
  // A pointer that is not null shows that a refused read still clears the line.
  char *line = reinterpret_cast<char *>(1);
  // The record is bound to file, so any other handle is refused by read, write and flush alike.
  const HANDLE other = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(ReadFileCR(0, other, &record, &line), kBadHandle);
  EXPECT_EQ(line, nullptr);
  DWORD count = 0;
  EXPECT_EQ(WriteFileCR(0, other, &record, &count, "x"), kBadHandle);
  EXPECT_EQ(FlushFileCR(0, other, &record), kBadHandle);
  ASSERT_EQ(ReadFileCR(0, file, &record, &line), kOk);
  EXPECT_STREQ(line, "line");
  EXPECT_EQ(ReadFileCR(0, file, &record, &line), kEndOfFile);
  EXPECT_EQ(CloseFileCR(0, file, &record), kOk);
  // Closing frees and clears the buffer but keeps the handle field; the platform handle itself
  // stays open until CloseHandle.
  EXPECT_EQ(record.Buffer, nullptr);
  EXPECT_EQ(record.Handle, file);
  CloseHandle(file);
}

TEST(LineBuffer, ConvertNullsReplacesEveryZeroByte) {
  char data[] = {'a', '\0', '\0', 'b', '\0'};
  ConvertNulls(data, sizeof(data));
  EXPECT_EQ(std::string(data, sizeof(data)), "a??b?");
}

}  // namespace
namespace {

TEST(LineReader, AgreesWithTheModelOnEveryShortFile) {
  // Every file of up to six bytes over text, CR and LF, read with the
  // smallest buffers, where every ending meets a refill edge somewhere.
  ScratchDir dir;
  const std::string path = dir / "short.txt";
  const char alphabet[] = {'a', '\r', '\n'};
  for (DWORD size = 3; size <= 5; ++size) {
    for (int length = 1; length <= 6; ++length) {
      int total = 1;
      for (int i = 0; i < length; ++i) total *= 3;
      for (int n = 0; n < total; ++n) {
        std::string text;
        // n is written in base 3, lowest digit first, one digit per byte: n 5 with length 2 gives
        // LF then CR.
        for (int i = 0, v = n; i < length; ++i, v /= 3) text.push_back(alphabet[v % 3]);
        WriteBytes(path, text);
        // The first disagreement stops the run; there are 1092 files for each of the three sizes.
        ASSERT_EQ(ReadAllFH(path, size), ModelLines(text, size - 2))
            << "buffer " << size << " file " << testing::PrintToString(text);
      }
    }
  }
}

// The vector searches for line endings give what the scalar one gives:
// random files of long and short lines with every kind of ending (and NULs)
// near the 16- and 32-byte block edges, read with buffers from the smallest
// to a few KiB.  Every path must also agree with the model.
TEST(LineReader, EveryPathReadsTheSameLines) {
  ScratchDir dir;
  const std::string path = dir / "paths.txt";
  // A fixed seed gives the same 60 files on every run.
  std::mt19937 rng(4711);
  const char endings[] = {'\r', '\n', '\0'};
  for (int file = 0; file < 60; ++file) {
    std::string text;
    const int lines = static_cast<int>(rng() % 40);
    for (int i = 0; i < lines; ++i) {
      // Lengths around the block sizes, now and then a long one.
      const int length = rng() % 8 == 0 ? static_cast<int>(rng() % 500) : static_cast<int>(rng() % 70);
      // Letters, and in every third file any byte at all: the vector
      // searches must tell CR and LF from every other value.
      const bool any_byte = file % 3 == 0;
      for (int j = 0; j < length; ++j) {
        text.push_back(static_cast<char>(any_byte ? rng() % 256 : 'a' + rng() % 26));
      }
      const int ending = static_cast<int>(rng() % 4);
      // One or two bytes follow each line, each of them CR, LF or NUL; a NUL reads as "?", so it
      // joins the line to the next instead of ending it.
      for (int j = 0; j <= ending % 2; ++j) text.push_back(endings[rng() % 3]);
    }
    WriteBytes(path, text);
    // 17 and 33 leave one byte over a 16- or 32-byte block, so the searches end in their narrower
    // steps before the buffer's end.
    for (DWORD size : {DWORD{kFHMinLineBuffer}, DWORD{17}, DWORD{33}, DWORD{64}, DWORD{100}, DWORD{4000}}) {
      SCOPED_TRACE(testing::Message() << "file " << file << " buffer " << size);
      vex::text::force_simd_level(vex::text::SimdLevel::kScalar);
      int scalar_last = 0;
      const Lines scalar = ReadAllFH(path, size, &scalar_last);
      // The scalar search is the reference: it must match the model, and each vector level must
      // then match its lines and its final code.
      EXPECT_EQ(scalar, ModelLines(text, size - 2));
      for (auto level : {vex::text::SimdLevel::kSse2, vex::text::SimdLevel::kAvx2}) {
        SCOPED_TRACE(static_cast<int>(vex::text::force_simd_level(level)));
        int last = 0;
        EXPECT_EQ(ReadAllFH(path, size, &last), scalar);
        EXPECT_EQ(last, scalar_last);
      }
    }
  }
  // The process-wide level is set back, so later code chooses by the processor again.
  vex::text::force_simd_level(vex::text::supported_simd_level());
}

}  // namespace
