/*
 * Tests the Win32-style mutex calls (CreateMutexA, WaitForSingleObject, ReleaseMutex, CloseHandle)
 * for recursion, per-thread ownership, timeouts, abandonment and named sharing between forked
 * processes. The fixture points VORREL_LOCKDIR at a fresh temporary directory before each test and
 * deletes it afterwards. Mutex closes its handle at scope exit and records the last error right
 * after creation. in_child runs a lambda in a forked process and returns its exit code. Signal
 * passes one-byte pipe messages, so each test can fix which thread or process holds the lock
 * before it probes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vorrel/sync.h"

namespace {

// Gives each test a private lock directory, so no test meets another's
// mutexes or the machine's own.
class MutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // VEX_TEST_TMP is used only when set and non-empty; otherwise the directory goes under /tmp.
    const char* base = std::getenv("VEX_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string tmpl = root + "/mutex-XXXXXX";
    // mkdtemp rewrites the XXXXXX in tmpl's own buffer, so tmpl holds the created path afterwards;
    // a null result stops the test before any mutex is made.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The third argument 1 overwrites any inherited value, and children forked by in_child inherit
    // the setting.
    setenv("VORREL_LOCKDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Unset first, so nothing later in the process is pointed at a directory that is about to be
    // removed.
    unsetenv("VORREL_LOCKDIR");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// A mutex handle closed at scope exit.
struct Mutex {
  HANDLE h;
  DWORD create_error;
  explicit Mutex(const char* name, BOOL initial_owner = FALSE) {
    // A sentinel that no call here sets, so create_error only passes an ERROR_SUCCESS check if
    // CreateMutexA actually wrote that value.
    SetLastError(12345);
    h = CreateMutexA(nullptr, initial_owner, name);
    create_error = GetLastError();
  }
  ~Mutex() {
    // h is null when creation failed, as in the too-long-name case, so only a real handle is
    // closed.
    if (h) CloseHandle(h);
  }
};

// Runs body in a forked child and returns its exit status (or -1).
int in_child(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  // The child leaves through _exit with the body's result, skipping atexit handlers and the test
  // framework's teardown. WEXITSTATUS keeps only the low 8 bits.
  if (pid == 0) _exit(body());
  int status = 0;
  // A failed wait or a child killed by a signal maps to -1, which no 0..255 exit code can match.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Blocks a pipe reader until the writer says a word (one byte).
struct Signal {
  int fds[2];
  // The pipe is made before any fork, so parent and child share both ends.
  Signal() { EXPECT_EQ(pipe(fds), 0); }
  ~Signal() {
    close(fds[0]);
    close(fds[1]);
  }
  void post() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  bool wait() {
    char c;
    return read(fds[0], &c, 1) == 1;
  }
};

struct Kind {
  const char* label;
  const char* name;  // null: unnamed
};
// Each table-driven test runs once with an unnamed mutex and once with a named one whose name
// holds a backslash.
const Kind kKinds[] = {{"unnamed", nullptr}, {"named", "Kind\\Test"}};

TEST_F(MutexTest, OwnerRecursesAndMustReleaseEveryLevel) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.label);
    // Created owned (level 1); the two waits raise the level to 3. The loop releases twice, down
    // to level 1, and the other thread still times out. The last release drops the level to 0, and
    // one more release fails.
    Mutex m(k.name, TRUE);
    ASSERT_NE(m.h, nullptr);
    EXPECT_EQ(m.create_error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(ReleaseMutex(m.h));
      DWORD other = 0;
      // The probe needs another thread, because a wait by the owner would succeed recursively.
      std::thread([&] { other = WaitForSingleObject(m.h, 0); }).join();
      EXPECT_EQ(other, WAIT_TIMEOUT);  // still held at a lower level
    }
    EXPECT_TRUE(ReleaseMutex(m.h));
    // Cleared so the check sees what ReleaseMutex itself set.
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m.h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  }
}

TEST_F(MutexTest, ReleaseByAnotherThreadIsRefused) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.label);
    Mutex m(k.name);
    ASSERT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);
    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
      // The error is read in the same thread, right after the failed call.
      released = ReleaseMutex(m.h);
      error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(m.h));  // the owner's hold was untouched
  }
}

TEST_F(MutexTest, WaitTimesOutWhileAnotherThreadOwnsIt) {
  struct Case {
    const Kind* kind;
    DWORD timeout;
  } cases[] = {{&kKinds[0], 0}, {&kKinds[0], 30}, {&kKinds[1], 0}, {&kKinds[1], 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->label) + " timeout " + std::to_string(c.timeout));
    Mutex m(c.kind->name);
    Signal owned, done;
    std::thread owner([&] {
      EXPECT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);
      owned.post();
      done.wait();
      EXPECT_TRUE(ReleaseMutex(m.h));
    });
    // Without this handshake the main thread's wait could run before the owner takes the mutex and
    // succeed.
    ASSERT_TRUE(owned.wait());
    EXPECT_EQ(WaitForSingleObject(m.h, c.timeout), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m.h));  // a timed-out wait owns nothing
    // Lets the owner release, after which the main thread's infinite wait succeeds.
    done.post();
    EXPECT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m.h));
    owner.join();
  }
}

TEST_F(MutexTest, ThreadEndingWhileOwningAbandonsItOnce) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.label);
    Mutex m(k.name);
    // The thread takes the mutex and ends without releasing it.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0); }).join();
    // The first wait after the owner ends reports abandonment; the wait at 152 reports
    // WAIT_OBJECT_0, so the abandonment is reported once.
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m.h));  // an abandoned wait still gives ownership
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m.h));
  }
}

TEST_F(MutexTest, ClosingTheHandleDoesNotRelease) {
  // Created owned by this thread and closed at once, without a release.
  HANDLE first = CreateMutexA(nullptr, TRUE, "Closed");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(CloseHandle(first));
  // Still owned, so the name still exists and this thread still owns it.
  Mutex again("Closed");
  EXPECT_EQ(again.create_error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  DWORD other = 0;
  std::thread([&] { other = WaitForSingleObject(again.h, 0); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  // The level is now 2 (the first creation's ownership plus this wait), so two releases succeed
  // and a third fails.
  EXPECT_EQ(WaitForSingleObject(again.h, 0), WAIT_OBJECT_0);  // recursion
  EXPECT_TRUE(ReleaseMutex(again.h));
  EXPECT_TRUE(ReleaseMutex(again.h));
  EXPECT_FALSE(ReleaseMutex(again.h));
}

TEST_F(MutexTest, SerialisesThreadsSharingOneHandle) {
  // The read, yield, write sequence loses updates unless the mutex excludes the other threads; the
  // count must come to 4 × 300 = 1200.
  Mutex m("Counter");
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);
        long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        EXPECT_TRUE(ReleaseMutex(m.h));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(MutexTest, AlreadyExistsWhileAnyProcessHasTheNameOpen) {
  {
    Mutex first("Shared");
    EXPECT_EQ(first.create_error, static_cast<DWORD>(ERROR_SUCCESS));
    Mutex second("Shared");
    EXPECT_EQ(second.create_error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    Mutex other_case("shared");  // names are case-sensitive
    EXPECT_EQ(other_case.create_error, static_cast<DWORD>(ERROR_SUCCESS));
    struct Case {
      const char* name;
      DWORD error;
    } cases[] = {{"Shared", ERROR_ALREADY_EXISTS}, {"NeverOpened", ERROR_SUCCESS}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each child creates the name. "Shared" is still open in the parent, so it must see
      // ERROR_ALREADY_EXISTS, and "NeverOpened" must see ERROR_SUCCESS; the child exits 0 on a
      // match.
      EXPECT_EQ(in_child([&] { return Mutex(c.name).create_error == c.error ? 0 : 1; }), 0);
    }
  }
  {
    // A name open only in another process exists here too.
    Signal opened, done;
    // The child keeps "FromChild" open until done is posted. Each temporary Mutex in the parent
    // closes at the end of its statement, so it does not keep the name alive.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Mutex own("FromChild");
      opened.post();
      done.wait();
      _exit(0);
    }
    ASSERT_TRUE(opened.wait());
    EXPECT_EQ(Mutex("FromChild").create_error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    done.post();
    // Only after the child has exited is its handle gone and the name free.
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    EXPECT_EQ(Mutex("FromChild").create_error, static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Every handle is closed: the name is free again, here and elsewhere.
  EXPECT_EQ(in_child([] { return Mutex("Shared").create_error == ERROR_SUCCESS ? 0 : 1; }), 0);
  EXPECT_EQ(Mutex("Shared").create_error, static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(MutexTest, ExcludesAnotherProcess) {
  // The parent opens the name before forking; the child opens its own handle by the same name.
  Mutex m("Between\\Processes");
  Signal owned, done;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Mutex own("Between\\Processes");
    bool ok = WaitForSingleObject(own.h, INFINITE) == WAIT_OBJECT_0;
    owned.post();
    done.wait();
    // The release is evaluated first, so it runs even if the wait failed.
    ok = ReleaseMutex(own.h) && ok;
    _exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(owned.wait());
  // Both a poll and a 30 ms wait must time out while the child owns it.
  EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(m.h, 30), WAIT_TIMEOUT);
  done.post();
  EXPECT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);  // released, not abandoned
  EXPECT_TRUE(ReleaseMutex(m.h));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Exit code 0 means the child's wait and release both succeeded.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(MutexTest, ProcessEndingWhileOwningAbandonsIt) {
  struct Case {
    const char* label;
    bool own_handle;  // the child opens the name itself instead of using the inherited handle
  } cases[] = {{"inherited handle", false}, {"own handle", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Mutex m("Abandoned");
    int code = in_child([&] {
      // In the own-handle case the child never closes h; either way the process ends holding the
      // mutex.
      HANDLE h = c.own_handle ? CreateMutexA(nullptr, FALSE, "Abandoned") : m.h;
      return WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;  // and ends owning it
    });
    EXPECT_EQ(code, 0);
    // Abandonment is seen once, and that wait still gives ownership, so the release succeeds and a
    // fresh poll then gets WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m.h));
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m.h));
  }
}

TEST_F(MutexTest, ForkedChildDoesNotInheritOwnership) {
  Mutex m("Parent", TRUE);  // initially owned by this thread
  int code = in_child([&] {
    // The parent still owns it; the child neither owns nor can take it.
    if (ReleaseMutex(m.h) || GetLastError() != ERROR_NOT_OWNER) return 1;
    if (WaitForSingleObject(m.h, 0) != WAIT_TIMEOUT) return 2;
    return 0;
  });
  EXPECT_EQ(code, 0);
  // Once the parent releases, a second child can take and release it through the inherited handle.
  EXPECT_TRUE(ReleaseMutex(m.h));
  EXPECT_EQ(in_child([&] {
              if (WaitForSingleObject(m.h, 0) != WAIT_OBJECT_0) return 1;
              return ReleaseMutex(m.h) ? 0 : 2;
            }),
            0);
}

TEST_F(MutexTest, NamesAreEncodedIntoSafeFileNames) {
  // Distinct names stay distinct mutexes after encoding.
  Mutex a("Global\\a/b c");
  // b spells a's backslash, slash and space as percent escapes. It must still be a separate mutex:
  // created fresh, and takeable by another thread while this thread owns a.
  Mutex b("Global%5Ca%2Fb%20c");
  ASSERT_NE(a.h, nullptr);
  ASSERT_NE(b.h, nullptr);
  EXPECT_EQ(b.create_error, static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(WaitForSingleObject(a.h, 0), WAIT_OBJECT_0);
  DWORD other = 0;
  std::thread([&] {
    other = WaitForSingleObject(b.h, 0);
    // Released inside the thread so b is not left owned by a thread that has ended.
    if (other == WAIT_OBJECT_0) ReleaseMutex(b.h);
  }).join();
  EXPECT_EQ(other, WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(a.h));
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    // No entry in the lock directory may contain a backslash, space or slash.
    EXPECT_EQ(entry.path().filename().string().find_first_of("\\ /"), std::string::npos);
  }

  // A name of 100 backslashes is refused: null handle and ERROR_FILENAME_EXCED_RANGE.
  Mutex too_long(std::string(100, '\\').c_str());
  EXPECT_EQ(too_long.h, nullptr);
  EXPECT_EQ(too_long.create_error, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(MutexTest, UnknownOrClosedHandlesFail) {
  HANDLE closed = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  int dummy = 0;
  // A null handle, INVALID_HANDLE_VALUE, an int's address that CreateMutexA never returned, and a
  // handle already closed.
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&dummy), closed}) {
    // Cleared before each call so the check sees the error that call set.
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

}  // namespace
