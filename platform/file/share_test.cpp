// share_test.cpp - share modes between opens, in one process and across processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "file/test_dir.h"
#include "vorrel/file.h"

namespace {

using vorrel::file::testing::read_text;
using vorrel::file::testing::TempDir;
using vorrel::file::testing::write_text;

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// OPEN_EXISTING means the file must already be there, so every test writes it first; a refused
// open returns INVALID_HANDLE_VALUE with the reason in GetLastError.
HANDLE open_existing(const std::string& name, DWORD access, DWORD share) {
  return CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One access and share pair as passed to CreateFileA; each case row pairs an open already held
// with the open being tried.
struct Open {
  DWORD access;
  DWORD share;
};

// Each case holds the first open while trying the second. For {R, SR} then {W, SRW}: SR lacks
// FILE_SHARE_WRITE, so the first holds the kDeniesWrite byte, and the second, wanting write, finds
// that byte held and is refused. The {0, 0} rows pass because share_join returns at once when an
// open asks for neither read nor write. The GENERIC_ALL row expects that access to count as
// reading or writing.
TEST(ShareModes, SecondOpenInTheSameProcess) {
  struct Case {
    Open first;
    Open second;
    bool second_opens;
  } cases[] = {
      {{R, SR}, {R, SR}, true},
      {{R, SR}, {W, SRW}, false},   // the first refuses writers
      {{R, SRW}, {W, SRW}, true},
      {{R, SRW}, {RW, SRW}, true},
      {{W, 0}, {R, SRW}, false},    // the first refuses everybody
      {{R, 0}, {R, SRW}, false},    // ... readers too
      {{R, SR}, {R, 0}, false},     // the second refuses the first's reading
      {{W, SRW}, {R, SR}, false},   // the second refuses the first's writing
      {{W, SRW}, {R, SRW}, true},
      {{W, SR}, {R, SRW}, true},    // the first refuses writers, not readers
      {{W, SR}, {R, SR}, false},    // the second refuses the first's writing
      {{W, SW}, {W, SW}, true},
      {{W, SW}, {RW, SW}, false},   // the first refuses readers
      {{RW, SRW}, {RW, SRW}, true},
      {{RW, SR}, {R, SRW}, true},
      {{RW, SR}, {RW, SRW}, false},
      {{0, 0}, {RW, 0}, true},      // an open without access takes no part
      {{RW, 0}, {0, 0}, true},
      {{GENERIC_ALL, 0}, {R, SRW}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "first " << c.first.access << "/" << c.first.share << ", second "
                                    << c.second.access << "/" << c.second.share);
    // A fresh directory and file per case, so locks from one case never meet the next.
    TempDir dir;
    std::string name = dir / "msg.qbx";
    write_text(name, "data");
    HANDLE a = open_existing(name, c.first.access, c.first.share);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = open_existing(name, c.second.access, c.second.share);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_opens);
    if (b != INVALID_HANDLE_VALUE) {
      CloseHandle(b);
    } else {
      // A refusal must be a sharing violation, not some other failure of the open.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // Once the first is closed, nothing stands in the second's way.
    ASSERT_TRUE(CloseHandle(a));
    // This succeeds only if the refused open dropped its marks and closing the first released its
    // locks.
    b = open_existing(name, c.second.access, c.second.share);
    EXPECT_NE(b, INVALID_HANDLE_VALUE);
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
  }
}

// A write open refused for sharing must fail before CREATE_ALWAYS or TRUNCATE_EXISTING truncates
// anything, so the held data survives both dispositions.
TEST(ShareModes, RefusedOpenLeavesTheDataAlone) {
  TempDir dir;
  std::string name = dir / "member.txt";
  write_text(name, "held data");
  HANDLE a = open_existing(name, R, SR);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SCOPED_TRACE(disposition);
    HANDLE b = CreateFileA(name.c_str(), W, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(b, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read_text(name), "held data");
  }
  // Copying the file onto itself needs a write open of a file whose held open refuses writers, so
  // the copy is refused and leaves the data unchanged.
  EXPECT_FALSE(CopyFileA(name.c_str(), name.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_text(name), "held data");
  CloseHandle(a);
}

// The copy opens the source and the target as CreateFileA would, so an open held elsewhere on
// either file can refuse it, as each row expects.
TEST(ShareModes, CopyHonoursTheSharesOfOtherOpens) {
  TempDir dir;
  write_text(dir / "src", "source");
  write_text(dir / "dst", "target");
  struct Case {
    const char* held;
    Open open;
    bool copies;
  } cases[] = {
      {"src", {W, 0}, false},    // the source refuses readers
      {"src", {R, SR}, true},
      {"src", {W, SRW}, false},  // the copy refuses the source's writer
      {"dst", {R, SRW}, false},  // the target is read unshared elsewhere
      {"dst", {0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " " << std::hex << c.open.access << "/" << c.open.share);
    HANDLE h = open_existing(dir / c.held, c.open.access, c.open.share);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CopyFileA((dir / "src").c_str(), (dir / "dst").c_str(), FALSE), c.copies ? TRUE : FALSE);
    if (!c.copies) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    CloseHandle(h);
    // A successful copy overwrote the target, so it is reset before the next case.
    write_text(dir / "dst", "target");
  }
}

// Eight threads race for read-write opens that refuse all sharing. Marks-first ordering allows at
// most one winner per round; zero winners is also accepted.
TEST(ShareModes, RacingExclusiveOpensNeverBothSucceed) {
  TempDir dir;
  std::string name = dir / "contended";
  write_text(name, "data");
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    HANDLE got[kThreads];
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and all are joined before got is read.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { got[t] = open_existing(name, RW, 0); });
    for (std::thread& t : threads) t.join();
    int opened = 0;
    for (HANDLE h : got) {
      if (h == INVALID_HANDLE_VALUE) continue;
      ++opened;
      CloseHandle(h);
    }
    EXPECT_LE(opened, 1);
  }
  // Every handle is closed by now, so no stray marks may remain to refuse a lone exclusive open.
  HANDLE h = open_existing(name, RW, 0);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(ShareModes, DevicesTakeNoPart) {
  // Share modes cover regular files only, so two exclusive opens of a device both succeed.
  HANDLE a = open_existing("/dev/null", RW, 0);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  HANDLE b = open_existing("/dev/null", RW, 0);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
}

// A child process that opens a file, reports through a pipe and holds the
// open until told to go (or killed).
class Holder {
 public:
  // ready_ carries the child's one-byte result to the parent; go_ stays open until the parent
  // wants the child to leave.
  Holder(const std::string& name, Open open) {
    if (::pipe(ready_) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(go_[1]);
      HANDLE h = open_existing(name, open.access, open.share);
      char status = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
      if (::write(ready_[1], &status, 1) != 1) ::_exit(2);
      char byte;
      // EOF after the parent closes go_[1] returns 0 and ends the wait; only errors such as EINTR
      // repeat the read.
      while (::read(go_[0], &byte, 1) < 0) {
      }
      // Leaves without closing: the kernel drops the open with the process.
      ::_exit(0);
    }
    ::close(ready_[1]);
    ::close(go_[0]);
    char status = 0;
    // If the child dies before writing, the read fails and opened_ stays false.
    opened_ = ::read(ready_[0], &status, 1) == 1 && status == 'y';
  }
  ~Holder() { release(); }
  bool opened() const { return opened_; }
  // pid_ is -1 after a failed pipe or fork, or after a first release, so a later call does
  // nothing. Closing go_[1] wakes the child, and once waitpid has reaped it, its locks are gone.
  void release() {
    if (pid_ <= 0) return;
    ::close(go_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(ready_[0]);
    pid_ = -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool opened_ = false;
};

// The same rules across processes: the forked child holds its open while the parent tries. In {R,
// SRW} then {RW, 0}, the parent refuses readers but the child holds kHasRead.
TEST(ShareModes, AnotherProcessHoldingTheFile) {
  struct Case {
    Open child;
    Open parent;
    bool parent_opens;
  } cases[] = {
      {{W, 0}, {R, SRW}, false},
      {{R, SR}, {W, SRW}, false},
      {{R, SR}, {R, SR}, true},
      {{W, SR}, {R, SRW}, true},
      {{R, SRW}, {RW, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "child " << c.child.access << "/" << c.child.share << ", parent "
                                    << c.parent.access << "/" << c.parent.share);
    TempDir dir;
    std::string name = dir / "shared.qbx";
    write_text(name, "data");
    Holder child(name, c.child);
    ASSERT_TRUE(child.opened());
    HANDLE h = open_existing(name, c.parent.access, c.parent.share);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.parent_opens);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    child.release();
    h = open_existing(name, c.parent.access, c.parent.share);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

TEST(ShareModes, ChildIsRefusedWhileTheParentHolds) {
  TempDir dir;
  std::string name = dir / "shared.qbx";
  write_text(name, "data");
  HANDLE h = open_existing(name, W, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  {
    // The inner scope ends this child, closing its pipes, before the parent's handle is closed.
    Holder child(name, {R, SRW});
    EXPECT_FALSE(child.opened());
  }
  CloseHandle(h);
  Holder child(name, {R, SRW});
  EXPECT_TRUE(child.opened());
}

}  // namespace
