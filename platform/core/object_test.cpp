/*
 * Checks the handle table and the last error. Unknown handles are refused, close runs once, and a
 * typed lookup rejects an object of another type. errno values map to fixed Win32 numbers, and
 * each thread has its own last error.
 */
#include "core/object.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

struct Counting : vorrel::Object {
  int* closes;
  explicit Counting(int* c) : closes(c) {}
  BOOL close() override {
    ++*closes;
    return TRUE;
  }
};

TEST(Handles, CloseUnknownHandleFailsWithInvalidHandle) {
  int dummy = 0;
  // The three values are null, INVALID_HANDLE_VALUE and an address that was never registered. None
  // is in the table, so each close fails.
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&dummy)}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST(Handles, CloseRunsOnceAndForgetsTheHandle) {
  int closes = 0;
  HANDLE h = vorrel::register_object(std::make_shared<Counting>(&closes));
  EXPECT_TRUE(vorrel::lookup<Counting>(h));
  EXPECT_TRUE(CloseHandle(h));
  // The first close removed the handle, so this one fails and the count stays at 1.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(vorrel::lookup<Counting>(h));
}

TEST(Handles, LookupOfAnotherTypeIsRefused) {
  struct Other : vorrel::Object {};
  int closes = 0;
  HANDLE h = vorrel::register_object(std::make_shared<Counting>(&closes));
  SetLastError(0);
  // The object is registered, but dynamic_pointer_cast to Other fails, so lookup sets the error
  // itself.
  EXPECT_FALSE(vorrel::lookup<Other>(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(h);
}

TEST(Errors, LastErrorIsPerThreadAndErrnoMapsToWin32) {
  struct Case {
    int err;
    DWORD code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EEXIST, 183}, {ENOSPC, 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(vorrel::error_from_errno(c.err), c.code);
  }
  SetLastError(77);
  // The new thread reads its own last error, which starts at 0, not the 77 set on this thread.
  std::thread([] { EXPECT_EQ(GetLastError(), 0u); }).join();
  EXPECT_EQ(GetLastError(), 77u);
}

}  // namespace
