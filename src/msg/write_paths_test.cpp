// write_paths_test.cpp - the body copy that hands whole chunks to the
// platform's copy between files writes exactly what the chunk-by-chunk copy
// writes: the same bytes, count, result and file positions, also for short
// files, messages inside folders, targets that hold data, a pipe, and a
// target that fills up in the middle of the copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "msg/message_io.h"
#include "msg/msg_test_support.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace {

using vex::msg::test::FileText;
using vex::msg::test::Message;
using vex::msg::test::ScratchDir;
using vex::msg::test::WriteBytes;

constexpr uint64_t kChunk = kMGCopyChunk;
const std::string kHeader = "From: a@example.org\r\nSubject: paths\r\n";

enum class Ending { kLineEnd, kMarker, kNone };

// Data - Bytes bytes of message data (the empty line after the header, then
// text lines) ending as asked; lines of varied length so chunks split them
std::string Data(size_t bytes, Ending ending) {
  std::string tail = ending == Ending::kMarker ? "\r\n.\r\n" : ending == Ending::kLineEnd ? "\r\n" : "x";
  std::string data = "\r\n";
  for (size_t line = 0; data.size() + tail.size() < bytes; ++line) {
    const size_t room = bytes - tail.size() - data.size();
    std::string text(std::min<size_t>(20 + line % 61, room), static_cast<char>('a' + line % 26));
    if (line % 9 == 0) text[0] = '.';
    data += text;
    if (data.size() + tail.size() + 2 <= bytes) data += "\r\n";
  }
  data.resize(bytes - tail.size(), 'q');
  return data + tail;
}

// How a message lies in its file and where it is written.
struct Placement {
  size_t before = 0;         // bytes in the source file before the message (StartOffset)
  size_t after = 0;          // bytes after it (the next message of a folder)
  int64_t length = 0;        // MessageLength: 0 up to the end of the file, else span + this - 1
  std::string existing;      // what the target holds before
  DWORD offset = 0;          // where the message is written into it
};

struct Outcome {
  int result = -1;
  uint64_t count = 0;
  int64_t source_at = -1;  // the source's position afterwards
  int64_t target_at = -1;  // the target's position afterwards
  std::string bytes;       // the target afterwards

  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  return out << "result " << o.result << " count " << o.count << " source at " << o.source_at << " target at "
             << o.target_at << " bytes " << o.bytes.size();
}

int64_t PlatformPosition(HANDLE handle) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER now{};
  return SetFilePointerEx(handle, zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

// WriteOnce - the message written into the target file, left open after
int WriteOnce(const ScratchDir &dir, const std::string &message, const Placement &at, bool kernel, Outcome *outcome) {
  const std::string source = dir / "source";
  const std::string target = dir / "target";
  WriteBytes(source, std::string(at.before, 'p') + message + std::string(at.after, 's'));
  WriteBytes(target, at.existing);
  Message msg(source);
  msg->StartOffset = at.before;
  if (at.length != 0) msg->MessageLength = static_cast<uint64_t>(static_cast<int64_t>(message.size()) + at.length - 1);
  FileHandleEntry *out = nullptr;
  EXPECT_EQ(FHCreateFile(&out, nullptr, target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0),
            kOk);
  if (out == nullptr) return -1;
  vex::msg::SetKernelCopy(kernel);
  outcome->result = MGWriteToFileEx(0, out, nullptr, nullptr, at.offset, 0, msg.get(), &outcome->count, 0);
  vex::msg::SetKernelCopy(true);
  if (msg->Handle != nullptr) outcome->source_at = PlatformPosition(FHGetRealHandle(msg->Handle));
  outcome->target_at = PlatformPosition(FHGetRealHandle(out));
  EXPECT_EQ(FHCloseFile(out), kOk);
  outcome->bytes = FileText(target);
  return outcome->result;
}

// Both - the outcome of the chunk loop alone and of the platform's copy
void ExpectSameBothWays(const std::string &message, const Placement &at) {
  ScratchDir dir;
  Outcome loop;
  Outcome kernel;
  WriteOnce(dir, message, at, false, &loop);
  WriteOnce(dir, message, at, true, &kernel);
  EXPECT_EQ(kernel, loop);
  EXPECT_TRUE(kernel.bytes == loop.bytes) << "the written bytes differ";
}

TEST(WholeChunksBefore, AgreesWithTheStepsOfTheChunkPlan) {
  for (uint64_t data = 0; data <= 6 * kChunk + kMGCopyMinRest + 3; ++data) {
    uint64_t before = 0;
    for (uint64_t left = data; left != 0 && vex::msg::CopyStep(left) != left; left -= kChunk) before += kChunk;
    ASSERT_EQ(vex::msg::WholeChunksBefore(data), before) << "data of " << data << " bytes";
  }
}

TEST(MGWriteToFileCopyPaths, SameResultAroundTheChunkEdges) {
  std::vector<size_t> sizes = {1, 5, 100, 1024, 1025, (1 << 20) + 7, (5 << 20) + 1};
  for (uint64_t chunks : {1, 2, 3, 40}) {
    for (int64_t delta : {-5, -1, 0, 1, 4, 5, 1023, 1024, 1025}) {
      sizes.push_back(static_cast<size_t>(static_cast<int64_t>(chunks * kChunk) + delta));
    }
  }
  for (size_t size : sizes) {
    for (Ending ending : {Ending::kLineEnd, Ending::kMarker, Ending::kNone}) {
      if (size < 6) continue;
      SCOPED_TRACE(testing::Message() << size << " bytes of data, ending " << static_cast<int>(ending));
      ExpectSameBothWays(kHeader + Data(size, ending), {});
    }
  }
}

TEST(MGWriteToFileCopyPaths, SameResultWhereverTheMessageLiesAndGoes) {
  struct Case {
    const char *label;
    size_t data;
    Placement at;
  };
  const size_t large = 37 * kChunk + 1500;
  const Case cases[] = {
      // before, after, length, existing, offset
      {"inside a folder, up to the end of the file", large, {4097, 3000, 0, "", 0}},
      {"inside a folder, bounded by its length", large, {4097, 3000, 1, "", 0}},
      {"span longer than the file", large, {0, 0, 6000, "", 0}},
      {"span longer than the file by a few bytes", large, {0, 0, 3, "", 0}},
      {"file ends at a chunk edge inside the span", 20 * kChunk, {0, 0, 5000, "", 0}},
      {"file ends one chunk into the span", kChunk + 2, {0, 0, 4000, "", 0}},
      {"span shorter than the data", large, {0, 0, -10000, "", 0}},
      {"into a file that holds data, at an offset inside it", large, {0, 0, 0, std::string(100000, 'e'), 333}},
      {"into a file that holds data, behind its end", large, {0, 0, 0, "old", 9000}},
      {"all at once", 3 * kChunk + 1024, {10, 10, 1, "xyz", 2}},
  };
  for (const Case &c : cases) {
    for (Ending ending : {Ending::kLineEnd, Ending::kMarker}) {
      SCOPED_TRACE(testing::Message() << c.label << ", ending " << static_cast<int>(ending));
      ExpectSameBothWays(kHeader + Data(c.data, ending), c.at);
    }
  }
}

// The target is the message's own file, through a second handle: where the
// written message overlaps the stored one, every step reads what earlier
// steps wrote, exactly as the chunk loop does.
TEST(MGWriteToFileCopyPaths, SameResultIntoTheMessagesOwnFile) {
  const std::string message = kHeader + Data(30 * kChunk + 1300, Ending::kLineEnd);
  struct Case {
    const char *label;
    size_t start;   // StartOffset of the message in the file
    DWORD offset;   // where it is written
  };
  const Case cases[] = {
      {"forward by less than a chunk", 0, 100},
      {"forward by several chunks", 0, 5 * kChunk + 7},
      {"backward by less than a chunk", 3000, 2000},
      {"behind the stored message", 0, static_cast<DWORD>(message.size() + 10)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Outcome outcomes[2];
    for (bool kernel : {false, true}) {
      ScratchDir dir;
      const std::string path = dir / "folder";
      WriteBytes(path, std::string(c.start, 'p') + message + "tail\r\n");
      Message msg(path);
      msg->StartOffset = c.start;
      msg->MessageLength = message.size();
      FileHandleEntry *in = nullptr;
      FileHandleEntry *out = nullptr;
      ASSERT_EQ(FHCreateFile(&in, nullptr, path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
                kOk);
      ASSERT_EQ(FHOpenFileCR(in, nullptr, 0), kOk);
      msg->Handle = in;
      ASSERT_EQ(FHCreateFile(&out, nullptr, path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
                kOk);
      Outcome &o = outcomes[kernel ? 1 : 0];
      vex::msg::SetKernelCopy(kernel);
      o.result = MGWriteToFileEx(0, out, nullptr, nullptr, c.offset, 0, msg.get(), &o.count, 0);
      vex::msg::SetKernelCopy(true);
      if (msg->Handle != nullptr) o.source_at = PlatformPosition(FHGetRealHandle(msg->Handle));
      o.target_at = PlatformPosition(FHGetRealHandle(out));
      EXPECT_EQ(FHCloseFile(out), kOk);
      MGCloseHandle(0, msg.get());
      o.bytes = FileText(path);
    }
    EXPECT_EQ(outcomes[0].result, kOk);
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_TRUE(outcomes[1].bytes == outcomes[0].bytes) << "the file's bytes differ";
  }
}

// The target is a named pipe read by another thread.
TEST(MGWriteToFileCopyPaths, SameBytesIntoAPipe) {
  const std::string message = kHeader + Data(9 * kChunk + 1100, Ending::kLineEnd);
  struct Result {
    int code = -1;
    uint64_t count = 0;
    int64_t source_at = -1;
    std::string received;
  };
  auto run = [&](bool kernel) {
    ScratchDir dir;
    const std::string source = dir / "source";
    const std::string fifo = dir / "fifo";
    WriteBytes(source, message);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Result result;
    std::thread reader([&] {
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[8192];
      ssize_t n;
      while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) result.received.append(buffer, size_t(n));
      if (fd >= 0) ::close(fd);
    });
    FileHandleEntry *out = nullptr;
    EXPECT_EQ(FHCreateFile(&out, nullptr, fifo.c_str(), GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
              kOk);
    Message msg(source);
    vex::msg::SetKernelCopy(kernel);
    if (out != nullptr) result.code = MGWriteToFileEx(0, out, nullptr, nullptr, 0, 0, msg.get(), &result.count, 0);
    vex::msg::SetKernelCopy(true);
    if (msg->Handle != nullptr) result.source_at = PlatformPosition(FHGetRealHandle(msg->Handle));
    if (out != nullptr) FHCloseFile(out);
    reader.join();
    return result;
  };
  const Result loop = run(false);
  const Result kernel = run(true);
  EXPECT_EQ(loop.code, kOk);
  EXPECT_EQ(kernel.code, kOk);
  EXPECT_EQ(kernel.count, loop.count);
  EXPECT_EQ(kernel.source_at, loop.source_at);
  EXPECT_TRUE(kernel.received == loop.received) << "the piped bytes differ";
  EXPECT_TRUE(loop.received == message + ".\r\n");
}

// The process's file size limit stops the target in the middle of the
// copy: both ways report the full disk with the same count, positions and
// bytes on disk.
TEST(MGWriteToFileCopyPaths, SameFailureWhenTheTargetFillsUp) {
  const std::string message = kHeader + Data(150 * kChunk + 1200, Ending::kLineEnd);
  const size_t body_start = kHeader.size();
  struct Case {
    const char *label;
    rlim_t limit;
  };
  const Case cases[] = {
      {"inside the header", 10},
      {"inside an early chunk", body_start + 3 * kChunk + 77},
      {"at a chunk edge", body_start + 60 * kChunk},
      {"one byte past a chunk edge", body_start + 60 * kChunk + 1},
      {"inside the last step", message.size() - 500},
      {"room for all but the end line", message.size()},
  };
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {};
  struct sigaction old_action {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    Outcome outcomes[2];
    for (bool kernel : {false, true}) {
      const std::string source = dir / "source";
      const std::string target = dir / "target";
      WriteBytes(source, message);
      WriteBytes(target, "");
      Message msg(source);
      FileHandleEntry *out = nullptr;
      ASSERT_EQ(FHCreateFile(&out, nullptr, target.c_str(), GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0),
                kOk);
      Outcome &o = outcomes[kernel ? 1 : 0];
      struct rlimit limited = saved;
      limited.rlim_cur = c.limit;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
      vex::msg::SetKernelCopy(kernel);
      o.result = MGWriteToFileEx(0, out, nullptr, nullptr, 0, 0, msg.get(), &o.count, 0);
      vex::msg::SetKernelCopy(true);
      ::setrlimit(RLIMIT_FSIZE, &saved);
      if (msg->Handle != nullptr) o.source_at = PlatformPosition(FHGetRealHandle(msg->Handle));
      o.target_at = PlatformPosition(FHGetRealHandle(out));
      EXPECT_EQ(FHCloseFile(out), kOk);
      o.bytes = FileText(target);
    }
    EXPECT_EQ(outcomes[0].result, kFHDiskFull);
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[1].bytes.size(), c.limit);
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old_action, nullptr);
}

}  // namespace
