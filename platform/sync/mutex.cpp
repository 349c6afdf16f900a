// mutex.cpp - mutexes: process-local ones and named ones shared between processes.
//
// Ownership belongs to a thread, not to a handle: one global handle is
// commonly shared by every thread of a process.  Each mutex of this process
// has one state (owner thread, recursion count, condition variable) that all
// its handles share.  A named one additionally owns the lock file's owner byte
// while any thread of this process owns it, which is what excludes other
// processes (see lock_file.h).
//
// A thread that ends while owning a mutex abandons it: its thread-exit hook
// frees the mutex and the next owner's wait reports WAIT_ABANDONED.  For a
// named mutex the record left in the lock file ("held") carries that news to
// whichever process comes next, which also covers a process that died.
//
// fork: the child starts with every mutex free and its own descriptors, as if
// it had opened the same names afresh; it owns nothing its parent owned.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/object.h"
#include "sync/lock_file.h"
#include "vorrel/sync.h"

namespace vorrel::sync {
namespace {

using Clock = std::chrono::steady_clock;

// Win32 also limits recursion to a signed 32-bit count.
constexpr DWORD kMaxRecursion = 0x7FFFFFFF;
// Finite waits on another process poll the lock file; short first so a
// mutex freed just after the first try is taken at once, then backing off.
constexpr auto kFirstPoll = std::chrono::milliseconds(1);
constexpr auto kMaxPoll = std::chrono::milliseconds(20);

struct MutexState {
  std::mutex m;
  std::condition_variable cv;
  DWORD owner = 0;         // thread id; also set while that thread takes the file lock
  DWORD count = 0;         // recursion depth, 0 until the owner has it fully
  bool abandoned = false;  // process-local mutexes only; named ones keep it in the file
  int fd = -1;             // lock file of a named mutex
  std::string name;   // empty for a process-local mutex
  std::string path;
  bool listed = false;  // in Table::all and by_name (guarded by the table lock)
  ~MutexState();
};

struct Table {
  std::mutex lock;
  // A name exists in this process while its state lives: while a handle is
  // open or a thread still owns it (a closed handle does not release).
  std::unordered_map<std::string, std::weak_ptr<MutexState>> by_name;
  std::unordered_set<MutexState*> all;                   // every live state, for fork
};

// The mutexes the calling thread owns; at thread exit they are abandoned.
struct Owned {
  std::vector<std::shared_ptr<MutexState>> items;
  ~Owned();
};
thread_local Owned owned;

struct MutexHandle : Object {
  std::shared_ptr<MutexState> state;
};

void before_fork();
void after_fork_parent();
void after_fork_child();

// table - the process's mutexes; fork handlers are installed with it
Table& table() {
  // Never destroyed: handles may still be closed from atexit handlers.
  static Table* t = [] {
    Table* made = new Table;
    pthread_atfork(before_fork, after_fork_parent, after_fork_child);
    return made;
  }();
  return *t;
}

MutexState::~MutexState() {
  if (listed) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    t.all.erase(this);
    // The entry may already name a newer state made after this one expired.
    auto it = name.empty() ? t.by_name.end() : t.by_name.find(name);
    if (it != t.by_name.end() && it->second.expired()) t.by_name.erase(it);
  }
  if (fd >= 0) close(fd);
}

// before_fork - hold every lock so the child sees consistent states
void before_fork() {
  Table& t = table();
  t.lock.lock();
  for (MutexState* s : t.all) s->m.lock();
}

// after_fork_parent - let go of what before_fork took
void after_fork_parent() {
  Table& t = table();
  for (MutexState* s : t.all) s->m.unlock();
  t.lock.unlock();
}

// after_fork_child - the child owns nothing and gets descriptors of its own
void after_fork_child() {
  Table& t = table();
  for (MutexState* s : t.all) {
    // The locks were taken by before_fork and there is only one thread now:
    // fresh objects in their place are the simplest consistent state.
    new (&s->m) std::mutex;
    new (&s->cv) std::condition_variable;
    s->owner = 0;
    s->count = 0;
    s->abandoned = false;
    if (s->fd >= 0) {
      // The inherited descriptor shares the parent's open file description,
      // and with it the parent's locks: ownership would leak into the child.
      close(s->fd);
      s->fd = open_lock_file(s->path);
      if (s->fd >= 0 && !wait_lock_byte(s->fd, kPresenceByte, F_RDLCK)) {
        close(s->fd);
        s->fd = -1;
      }
    }
  }
  new (&t.lock) std::mutex;
  std::vector<std::shared_ptr<MutexState>> inherited;
  inherited.swap(owned.items);
}

// Owned::~Owned - abandon what the ending thread still owns
Owned::~Owned() {
  DWORD tid = GetCurrentThreadId();
  for (const auto& s : items) {
    std::lock_guard<std::mutex> g(s->m);
    if (s->owner != tid || s->count == 0) continue;
    s->owner = 0;
    s->count = 0;
    if (s->fd >= 0) {
      unlock_byte(s->fd, kOwnerByte);  // the record still says "held"
    } else {
      s->abandoned = true;
    }
    s->cv.notify_one();
  }
}

// track - remember a mutex the calling thread has just come to own
void track(const std::shared_ptr<MutexState>& s) { owned.items.push_back(s); }

// untrack - forget a mutex the calling thread has released
void untrack(const MutexState* s) {
  auto& v = owned.items;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].get() == s) {
      v[i] = std::move(v.back());
      v.pop_back();
      return;
    }
  }
}

// take_owner_byte - the lock file's owner byte within the time allowed
LockResult take_owner_byte(int fd, DWORD ms, Clock::time_point deadline) {
  auto poll = kFirstPoll;
  for (;;) {
    LockResult r = try_lock_byte(fd, kOwnerByte, F_WRLCK);
    if (r != LockResult::kBusy) return r;
    if (ms == INFINITE) return wait_lock_byte(fd, kOwnerByte, F_WRLCK) ? LockResult::kLocked : LockResult::kFailed;
    auto now = Clock::now();
    if (now >= deadline) return LockResult::kBusy;
    std::this_thread::sleep_for(std::min<Clock::duration>(poll, deadline - now));
    poll = std::min(poll * 2, kMaxPoll);
  }
}

// acquire - wait for ownership; WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED
DWORD acquire(const std::shared_ptr<MutexState>& s, DWORD ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  DWORD tid = GetCurrentThreadId();
  owned.items.reserve(owned.items.size() + 1);  // so tracking below cannot fail
  std::unique_lock<std::mutex> lk(s->m);
  if (s->owner == tid && s->count > 0) {
    if (s->count == kMaxRecursion) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return WAIT_FAILED;
    }
    ++s->count;
    return WAIT_OBJECT_0;
  }
  while (s->owner != 0) {
    if (ms == INFINITE) {
      s->cv.wait(lk);
    } else if (s->cv.wait_until(lk, deadline) == std::cv_status::timeout && s->owner != 0) {
      return WAIT_TIMEOUT;
    }
  }
  s->owner = tid;  // other threads of this process now wait on the state
  bool abandoned = s->abandoned;
  if (s->fd >= 0) {
    int fd = s->fd;
    lk.unlock();
    LockResult r = take_owner_byte(fd, ms, deadline);
    bool left_held = r == LockResult::kLocked && record_says_held(fd);
    if (r == LockResult::kLocked) write_record(fd, true);
    DWORD err = GetLastError();
    lk.lock();
    if (r != LockResult::kLocked) {
      s->owner = 0;
      s->cv.notify_one();
      if (r == LockResult::kBusy) return WAIT_TIMEOUT;
      SetLastError(err);
      return WAIT_FAILED;
    }
    abandoned = abandoned || left_held;
  }
  s->abandoned = false;
  s->count = 1;
  track(s);
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// release - give up one level of ownership; FALSE with ERROR_NOT_OWNER for others
BOOL release(const std::shared_ptr<MutexState>& s) {
  DWORD tid = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> g(s->m);
    if (s->owner != tid || s->count == 0) return fail(ERROR_NOT_OWNER);
    if (--s->count > 0) return TRUE;
    if (s->fd >= 0) {
      write_record(s->fd, false);
      unlock_byte(s->fd, kOwnerByte);
    }
    s->owner = 0;
    s->cv.notify_one();
  }
  untrack(s.get());
  return TRUE;
}

// join_named - this process's presence on a named lock file; existed tells
// whether another process already had the mutex open
bool join_named(MutexState& s, BOOL initial_owner, bool& existed) {
  s.fd = open_lock_file(s.path);
  if (s.fd < 0) return false;
  LockResult r = try_lock_byte(s.fd, kPresenceByte, F_WRLCK);
  if (r == LockResult::kFailed) return false;
  if (r == LockResult::kBusy) {
    existed = true;
    return wait_lock_byte(s.fd, kPresenceByte, F_RDLCK);
  }
  // Nobody has the name open: whatever an earlier holder left in the record
  // belongs to a mutex that no longer exists.
  existed = false;
  if (initial_owner) {
    if (!wait_lock_byte(s.fd, kOwnerByte, F_WRLCK)) return false;
    s.owner = GetCurrentThreadId();
    s.count = 1;
  }
  write_record(s.fd, initial_owner != FALSE);
  // Downgrading in place keeps the byte locked throughout, so a second
  // creator cannot slip in between and also believe it made the mutex.
  return wait_lock_byte(s.fd, kPresenceByte, F_RDLCK);
}

// open_state - find or make the state behind a new handle; null with the last error set
std::shared_ptr<MutexState> open_state(const std::string& name, BOOL initial_owner, bool& existed) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  existed = false;
  if (!name.empty()) {
    auto it = t.by_name.find(name);
    if (it != t.by_name.end()) {
      if (std::shared_ptr<MutexState> s = it->second.lock()) {
        existed = true;
        return s;
      }
    }
  }
  auto s = std::make_shared<MutexState>();
  if (name.empty()) {
    if (initial_owner) {
      s->owner = GetCurrentThreadId();
      s->count = 1;
    }
  } else {
    s->name = name;
    if (!lock_file_path(name, s->path)) return nullptr;
    // The table lock is held, so releasing a failed state here must not
    // take it again: it is not listed yet.
    if (!join_named(*s, initial_owner, existed)) return nullptr;
    t.by_name[name] = s;
  }
  t.all.insert(s.get());
  s->listed = true;
  return s;
}

}  // namespace
}  // namespace vorrel::sync

using vorrel::sync::MutexHandle;

extern "C" {

VORREL_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  try {
    auto handle = std::make_shared<MutexHandle>();
    bool existed = false;
    handle->state = vorrel::sync::open_state(name ? name : "", initial_owner, existed);
    if (!handle->state) return nullptr;
    // A creator given initial ownership must see it released at its exit.
    if (!existed && initial_owner) vorrel::sync::track(handle->state);
    HANDLE h = vorrel::register_object(handle);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

VORREL_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto mutex = vorrel::lookup<MutexHandle>(handle);
  if (!mutex) return WAIT_FAILED;
  try {
    return vorrel::sync::acquire(mutex->state, milliseconds);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
}

VORREL_API BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = vorrel::lookup<MutexHandle>(handle);
  if (!mutex) return FALSE;
  return vorrel::sync::release(mutex->state);
}

}  // extern "C"
