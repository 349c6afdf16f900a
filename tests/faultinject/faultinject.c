/*
 * faultinject.c - an LD_PRELOAD interposer for tests only: makes the Nth
 * call of one kind fail, the way a full disk or a read-only folder would.
 *
 *   VEX_FAULT_CALL   write | create | rename | fsync: the kind to fail
 *                    (write: write, pwrite, pwrite64, writev;
 *                     create: open, open64, openat, openat64, creat with O_CREAT;
 *                     rename: rename, renameat, renameat2;
 *                     fsync: fsync, fdatasync)
 *   VEX_FAULT_N      which call of that kind fails (1 = the first); unset: none
 *   VEX_FAULT_ERRNO  ENOSPC (default) or EROFS
 *   VEX_FAULT_COUNT  a file: the process appends "write=W create=C rename=R fsync=F"
 *                    at exit, the calls of each kind it made
 *
 * Calls are counted per process; a child started by the process counts its own.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { kWrite, kCreate, kRename, kFsync, kKinds };

static const char *const kKindNames[kKinds] = {"write", "create", "rename", "fsync"};

static long counts[kKinds];
static int fail_kind = -1;
static long fail_at = 0;
static int fail_errno = ENOSPC;

/* Configure - read the environment once, before main */
__attribute__((constructor)) static void Configure(void) {
  const char *call = getenv("VEX_FAULT_CALL");
  const char *n = getenv("VEX_FAULT_N");
  const char *code = getenv("VEX_FAULT_ERRNO");
  for (int k = 0; call != NULL && k < kKinds; ++k) {
    if (strcmp(call, kKindNames[k]) == 0) fail_kind = k;
  }
  if (n != NULL) fail_at = strtol(n, NULL, 10);
  if (code != NULL && strcmp(code, "EROFS") == 0) fail_errno = EROFS;
}

/* Report - the counts of a clean run, appended at exit */
__attribute__((destructor)) static void Report(void) {
  const char *path = getenv("VEX_FAULT_COUNT");
  if (path == NULL || path[0] == '\0') return;
  char line[160];
  int length = snprintf(line, sizeof line, "write=%ld create=%ld rename=%ld fsync=%ld\n",
                        __atomic_load_n(&counts[kWrite], __ATOMIC_RELAXED),
                        __atomic_load_n(&counts[kCreate], __ATOMIC_RELAXED),
                        __atomic_load_n(&counts[kRename], __ATOMIC_RELAXED),
                        __atomic_load_n(&counts[kFsync], __ATOMIC_RELAXED));
  int (*real_open)(const char *, int, ...) = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
  ssize_t (*real_write)(int, const void *, size_t) = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  int fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (real_write(fd, line, (size_t)length) < 0) { /* nothing more to do at exit */ }
  close(fd);
}

/* Fails - count one call of kind; true (errno set) when it is the one to fail */
static int Fails(int kind) {
  const long n = __atomic_add_fetch(&counts[kind], 1, __ATOMIC_RELAXED);
  if (kind != fail_kind || n != fail_at) return 0;
  errno = fail_errno;
  return 1;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

ssize_t write(int fd, const void *data, size_t size) {
  if (Fails(kWrite)) return -1;
  return REAL("write", ssize_t(*)(int, const void *, size_t))(fd, data, size);
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) {
  if (Fails(kWrite)) return -1;
  return REAL("pwrite", ssize_t(*)(int, const void *, size_t, off_t))(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset) {
  if (Fails(kWrite)) return -1;
  return REAL("pwrite64", ssize_t(*)(int, const void *, size_t, off64_t))(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count) {
  if (Fails(kWrite)) return -1;
  return REAL("writev", ssize_t(*)(int, const struct iovec *, int))(fd, vector, count);
}

/* ModeOf - the mode argument of an open that creates */
#define MODE_OF(flags, mode)            \
  do {                                  \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
      va_list args;                     \
      va_start(args, flags);            \
      mode = va_arg(args, mode_t);      \
      va_end(args);                     \
    }                                   \
  } while (0)

int open(const char *path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if ((flags & O_CREAT) && Fails(kCreate)) return -1;
  return REAL("open", int (*)(const char *, int, ...))(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if ((flags & O_CREAT) && Fails(kCreate)) return -1;
  return REAL("open64", int (*)(const char *, int, ...))(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if ((flags & O_CREAT) && Fails(kCreate)) return -1;
  return REAL("openat", int (*)(int, const char *, int, ...))(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if ((flags & O_CREAT) && Fails(kCreate)) return -1;
  return REAL("openat64", int (*)(int, const char *, int, ...))(dir, path, flags, mode);
}

int creat(const char *path, mode_t mode) {
  if (Fails(kCreate)) return -1;
  return REAL("creat", int (*)(const char *, mode_t))(path, mode);
}

int rename(const char *from, const char *to) {
  if (Fails(kRename)) return -1;
  return REAL("rename", int (*)(const char *, const char *))(from, to);
}

int renameat(int from_dir, const char *from, int to_dir, const char *to) {
  if (Fails(kRename)) return -1;
  return REAL("renameat", int (*)(int, const char *, int, const char *))(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char *from, int to_dir, const char *to, unsigned int flags) {
  if (Fails(kRename)) return -1;
  return REAL("renameat2", int (*)(int, const char *, int, const char *, unsigned int))(from_dir, from, to_dir, to,
                                                                                         flags);
}

int fsync(int fd) {
  if (Fails(kFsync)) return -1;
  return REAL("fsync", int (*)(int))(fd);
}

int fdatasync(int fd) {
  if (Fails(kFsync)) return -1;
  return REAL("fdatasync", int (*)(int))(fd);
}
