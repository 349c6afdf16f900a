/*
 * Tests the TLS slot calls: values kept per thread, freed and reused slots reading null in every
 * thread, refusal of bad indices, and exhaustion. Slot holds an index for one test. Worker runs
 * steps on a second thread one at a time, so the main thread and it can interleave in a fixed
 * order.
 */
#include "vorrel/tls.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds a slot for one test and gives it back.
class Slot {
 public:
  Slot() : index_(TlsAlloc()) {}
  ~Slot() {
    // TlsAlloc can fail; only a real index is given back.
    if (index_ != TLS_OUT_OF_INDEXES) TlsFree(index_);
  }
  DWORD index() const { return index_; }

 private:
  DWORD index_;
};

// A thread that runs steps on request, so two threads can interleave.
class Worker {
 public:
  // thread_ is declared last, so the mutex, condition variable, task_ and stop_ are already built
  // when loop starts.
  Worker() : thread_([this] { loop(); }) {}
  ~Worker() {
    // The stop flag is set inside a task, so the loop exits after finishing it and join returns.
    run([this] { stop_ = true; });
    thread_.join();
  }
  template <class F>
  void run(F f) {
    std::unique_lock<std::mutex> lock(m_);
    task_ = f;
    cv_.notify_all();
    // Blocks until the worker clears task_, so each step is finished before run returns and
    // references captured in f stay valid.
    cv_.wait(lock, [this] { return !task_; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
      cv_.wait(lock, [this] { return bool(task_); });
      task_();
      // Clearing task_ while holding the lock is what wakes run's wait.
      task_ = nullptr;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> task_;
  bool stop_ = false;
  std::thread thread_;
};

TEST(Tls, ValuesArePerThreadInBothOrders) {
  // Created before the slot, so the case list checks that a thread existing before TlsAlloc also
  // sees null.
  Worker other;  // started before the slot exists
  Slot slot;
  ASSERT_NE(slot.index(), TLS_OUT_OF_INDEXES);
  int a = 0, b = 0;
  struct Case {
    const char* step;
    bool in_main;   // which thread acts
    bool set;       // set or only read
    void* value;    // value to set, or the value expected
  } cases[] = {
      {"fresh slot is null in the main thread", true, false, nullptr},
      {"fresh slot is null in an older thread", false, false, nullptr},
      {"main sets", true, true, &a},
      {"other still sees null", false, false, nullptr},
      {"other sets", false, true, &b},
      {"main keeps its value", true, false, &a},
      {"other keeps its value", false, false, &b},
      {"main stores null", true, true, nullptr},
      {"main reads null", true, false, nullptr},
      {"other is untouched", false, false, &b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    auto act = [&] {
      if (c.set) {
        EXPECT_TRUE(TlsSetValue(slot.index(), c.value));
      } else {
        // A value other than ERROR_SUCCESS is planted first, so a null result proves TlsGetValue
        // still reports success for a stored null.
        SetLastError(99);
        EXPECT_EQ(TlsGetValue(slot.index()), c.value);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
      }
    };
    if (c.in_main) {
      act();
    } else {
      other.run(act);
    }
  }
}

TEST(Tls, FreedSlotReusedReadsNullEverywhere) {
  int value = 1;
  Worker other;
  DWORD first = TlsAlloc();
  ASSERT_NE(first, TLS_OUT_OF_INDEXES);
  ASSERT_TRUE(TlsSetValue(first, &value));
  other.run([&] { ASSERT_TRUE(TlsSetValue(first, &value)); });
  ASSERT_TRUE(TlsFree(first));
  // The lowest free index is handed out first, so the index comes back.
  DWORD again = TlsAlloc();
  ASSERT_EQ(again, first);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  other.run([&] { EXPECT_EQ(TlsGetValue(again), nullptr); });
  // A thread that never touched TLS reads null as well.
  std::thread([&] { EXPECT_EQ(TlsGetValue(again), nullptr); }).join();
  TlsFree(again);
}

TEST(Tls, IndexNotAllocatedIsRefused) {
  DWORD freed = TlsAlloc();
  ASSERT_NE(freed, TLS_OUT_OF_INDEXES);
  ASSERT_TRUE(TlsFree(freed));
  // Covers a freed index, one past the last slot, TLS_OUT_OF_INDEXES and a large index; all three
  // calls must refuse each of them.
  for (DWORD index : {freed, DWORD{VORREL_TLS_SLOT_COUNT}, DWORD{TLS_OUT_OF_INDEXES}, DWORD{5000}}) {
    SCOPED_TRACE(index);
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(TlsSetValue(index, &index));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(TlsFree(index));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(Tls, AllSlotsUsableThenOutOfIndexes) {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  // Holds only if no other slot is allocated when the test starts.
  EXPECT_EQ(taken.size(), size_t{VORREL_TLS_SLOT_COUNT});
  // The highest slot works as well as the lowest, in a thread that never used any.
  DWORD highest = taken.back();
  int value = 3;
  // A new thread stores into the highest index first, so its slot storage must be grown straight
  // to that index.
  std::thread([&] {
    EXPECT_TRUE(TlsSetValue(highest, &value));
    EXPECT_EQ(TlsGetValue(highest), &value);
  }).join();
  for (DWORD index : taken) EXPECT_TRUE(TlsFree(index));
  // After all are freed, allocation must succeed again.
  DWORD after = TlsAlloc();
  EXPECT_NE(after, TLS_OUT_OF_INDEXES);
  TlsFree(after);
}

}  // namespace
