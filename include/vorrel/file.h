/*
 * vorrel/file.h - files and directories.
 *
 * The calls behave as their Win32 namesakes: same arguments, TRUE/FALSE or
 * INVALID_HANDLE_VALUE results, the reason through GetLastError().  Paths use
 * "/".  Share modes are honoured between every open of the same file, within
 * one process and between processes: an open whose access or share mode
 * conflicts with one already open fails with ERROR_SHARING_VIOLATION (32).
 */
#ifndef VORREL_FILE_H
#define VORREL_FILE_H

#include "vorrel/types.h"

VORREL_BEGIN_DECLS

/* Access rights. */
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

/* Share modes. */
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

/* Creation dispositions. */
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

/* Attributes and flags. */
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

/* Seek origins. */
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

/* MoveFileExA flags. */
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#define MAX_PATH 260

/* A move between file systems without MOVEFILE_COPY_ALLOWED. */
#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17L
#endif

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

/* 100-nanosecond intervals since 1601-01-01 UTC. */
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

/*
 * Opens or creates the file name and returns its handle (release it with
 * CloseHandle), or INVALID_HANDLE_VALUE with the reason in GetLastError().
 *
 * access: GENERIC_READ, GENERIC_WRITE (GENERIC_ALL is both), or 0 for an open
 * that only asks about the file (size, times); such an open takes no part in
 * share modes.  share: FILE_SHARE_READ and FILE_SHARE_WRITE say what other
 * opens may do meanwhile; FILE_SHARE_DELETE is accepted and has no effect
 * (removal and renaming never wait for opens).  disposition:
 *   CREATE_NEW         ERROR_FILE_EXISTS (80) when the name exists
 *   CREATE_ALWAYS      an existing file is emptied; last error ERROR_ALREADY_EXISTS (183)
 *   OPEN_EXISTING      ERROR_FILE_NOT_FOUND (2) when missing
 *   OPEN_ALWAYS        an existing file is opened; last error 183
 *   TRUNCATE_EXISTING  an existing file is emptied; needs GENERIC_WRITE (else 87)
 * A missing directory on the way gives ERROR_PATH_NOT_FOUND (3); a new open
 * that conflicts with an existing one (either way round) gives
 * ERROR_SHARING_VIOLATION (32) and changes nothing.  On success the last
 * error is 0 unless 183 is due.
 *
 * flags_and_attributes: FILE_ATTRIBUTE_READONLY creates the file without
 * write bits (write access to an existing such file is refused with 5, also
 * for root); FILE_FLAG_DELETE_ON_CLOSE removes the file when this handle is
 * closed (only if the name still names it); FILE_FLAG_WRITE_THROUGH makes
 * every write reach the disk; FILE_FLAG_BACKUP_SEMANTICS lets a directory be
 * opened (for its times and attributes), which otherwise gives
 * ERROR_ACCESS_DENIED (5).  Other flags are accepted and ignored.
 * security and template_file are ignored.  Handles are not inherited by
 * programs the process starts.
 */
VORREL_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags_and_attributes, HANDLE template_file);
/*
 * Reads up to to_read bytes at the handle's position into buffer and moves
 * the position past them.  *read (may be null) receives the count: fewer only
 * at the end of the file (0 there, with TRUE).  overlapped must be null
 * (ERROR_INVALID_PARAMETER otherwise).  ERROR_ACCESS_DENIED without read
 * access.  A handle may be shared between threads; each call is one whole
 * transfer.
 */
VORREL_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPVOID overlapped);
/*
 * Writes to_write bytes at the handle's position (beyond the end the file
 * grows) and moves the position past them.  *written (may be null) receives
 * the count, also of a failed call.  A full disk gives ERROR_DISK_FULL (112).
 * overlapped must be null.  ERROR_ACCESS_DENIED without write access.
 */
VORREL_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPVOID overlapped);
/*
 * Moves the position by distance from FILE_BEGIN, FILE_CURRENT or FILE_END
 * and returns the low 32 bits of the new position.  With high null the
 * distance is a signed 32-bit value and the new position must fit in 32
 * bits; with high given, *high is the upper half of a signed 64-bit distance
 * on entry and of the new position on return.  Failure returns
 * INVALID_SET_FILE_POINTER with the last error set (ERROR_NEGATIVE_SEEK (131)
 * for a position before the start, ERROR_INVALID_PARAMETER); success sets the
 * last error to 0, so a real position 0xFFFFFFFF can be told apart.
 */
VORREL_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
/* As SetFilePointer with a 64-bit distance; new_position (may be null) receives the position. */
VORREL_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
/*
 * Returns the low 32 bits of the file's size, the upper half in *high (may be
 * null).  Failure: INVALID_FILE_SIZE with the last error set; success sets
 * the last error to 0.
 */
VORREL_API DWORD GetFileSize(HANDLE file, LPDWORD high);
/* Makes the handle's position the end of the file (cutting or growing it); needs write access. */
VORREL_API BOOL SetEndOfFile(HANDLE file);
/* Writes the file's data through to the disk; needs write access. */
VORREL_API BOOL FlushFileBuffers(HANDLE file);
/*
 * Times of an open file (each pointer may be null).  The creation time is
 * the birth time where the file system keeps one, otherwise the earliest
 * time the system knows for the file.
 */
VORREL_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);
/*
 * Sets the last access and last write times; null, or a FILETIME of all zero
 * or all one bits, leaves that time alone.  The creation time cannot be set
 * on Linux and is ignored.  Needs write access (or a directory handle).
 */
VORREL_API BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *last_access,
                            const FILETIME *last_write);
/*
 * Removes a file: ERROR_FILE_NOT_FOUND (2) / ERROR_PATH_NOT_FOUND (3) when
 * missing; ERROR_ACCESS_DENIED (5) for a directory or a read-only file.  A
 * file that is open is removed as well; its opens keep working on it.
 */
VORREL_API BOOL DeleteFileA(LPCSTR name);
/* MoveFileExA with MOVEFILE_COPY_ALLOWED: never replaces an existing target. */
VORREL_API BOOL MoveFileA(LPCSTR from, LPCSTR to);
/*
 * Renames or moves a file or directory.  Without MOVEFILE_REPLACE_EXISTING an
 * existing target gives ERROR_ALREADY_EXISTS (183); with it a file target is
 * replaced atomically, but never a directory or a read-only file
 * (ERROR_ACCESS_DENIED).  Between file systems a file is copied and the
 * source removed when MOVEFILE_COPY_ALLOWED is given, otherwise the call
 * fails with ERROR_NOT_SAME_DEVICE (17); a directory cannot move that way.
 * MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.  Other
 * flags give ERROR_INVALID_PARAMETER.  Open files may be moved.
 */
VORREL_API BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
/*
 * Copies a file's data, its read-only state (permission bits) and its last
 * write time.  With fail_if_exists an existing target gives
 * ERROR_FILE_EXISTS (80); otherwise it is replaced unless read-only (5).  The
 * source is read as by an open with FILE_SHARE_READ and the target written
 * unshared, so a copy conflicting with other opens (or of a file onto itself)
 * gives ERROR_SHARING_VIOLATION (32).  A failed copy leaves no target.
 */
VORREL_API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists);
/*
 * Creates one directory level: ERROR_ALREADY_EXISTS (183) when the name
 * exists, ERROR_PATH_NOT_FOUND (3) when its parent does not.  security is
 * ignored; the mode is 0777 less the umask.
 */
VORREL_API BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
/* Removes an empty directory: ERROR_DIR_NOT_EMPTY (145), ERROR_DIRECTORY (267) for a file, 2/3 when missing. */
VORREL_API BOOL RemoveDirectoryA(LPCSTR name);
/*
 * FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_READONLY (no write bit in the
 * mode), or FILE_ATTRIBUTE_NORMAL when neither applies.  INVALID_FILE_ATTRIBUTES
 * with ERROR_FILE_NOT_FOUND (2) or ERROR_PATH_NOT_FOUND (3) when missing.
 */
VORREL_API DWORD GetFileAttributesA(LPCSTR name);
/*
 * FILE_ATTRIBUTE_READONLY takes every write bit off a file; without it a
 * read-only file gets its owner's write bit back.  Other attributes, and
 * read-only on a directory, have no effect (a directory stays writable as on
 * Win32).
 */
VORREL_API BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
/*
 * Starts a search and fills data with the first match; returns the search
 * handle for FindNextFileA, to be released with FindClose.  "*" (any run) and
 * "?" (one character) may stand in the last path component only
 * (ERROR_INVALID_NAME elsewhere); letters match in either case; "*.*" matches
 * every name.  "." and ".." are found where the pattern matches them.  A
 * pattern without wildcards finds that one name, spelled exactly (the file
 * system decides, and Linux file systems tell case).  Nothing found:
 * INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (2), or ERROR_PATH_NOT_FOUND
 * (3) when the directory is missing.  cFileName holds the bare name;
 * cAlternateFileName is empty.
 */
VORREL_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
/* The next match into data; FALSE with ERROR_NO_MORE_FILES (18) at the end. */
VORREL_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
/* Ends a search; ERROR_INVALID_HANDLE for anything but a live search handle. */
VORREL_API BOOL FindClose(HANDLE find);
/*
 * Space on the file system holding directory (null or empty: the current
 * directory), in bytes; each output may be null.  free_to_caller excludes
 * space reserved for the super-user.  A missing directory gives
 * ERROR_PATH_NOT_FOUND (3).
 */
VORREL_API BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                                    PULARGE_INTEGER total_free);
/*
 * The machine's name: the host name up to its first dot, as the system
 * spells it.  size: in, the buffer's size in bytes; out, the name's length
 * without the NUL.  A buffer too small (or null) gives ERROR_BUFFER_OVERFLOW
 * with *size set to the size needed, NUL included; nothing is written then.
 */
VORREL_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
#define ERROR_BUFFER_OVERFLOW 111L

/* Kinds of file GetFileType reports. */
#define FILE_TYPE_UNKNOWN 0u
#define FILE_TYPE_DISK 1u
#define FILE_TYPE_CHAR 2u
#define FILE_TYPE_PIPE 3u
/*
 * The kind of file the handle reaches: FILE_TYPE_DISK (regular files,
 * directories, block devices), FILE_TYPE_CHAR (terminals, /dev/null, ...),
 * FILE_TYPE_PIPE (pipes and sockets), else FILE_TYPE_UNKNOWN.  Every known
 * kind sets the last error to 0; FILE_TYPE_UNKNOWN with a last error other
 * than 0 is a failure (ERROR_INVALID_HANDLE for a handle that is not an
 * open file).
 */
VORREL_API DWORD GetFileType(HANDLE file);

/*
 * Not a Win32 call: copies up to count bytes from the position of from to
 * the position of to, as ReadFile and WriteFile of those bytes would, but
 * without passing them through the caller (between regular files the kernel
 * copies them; into a pipe or device it sends them; otherwise they go
 * through a buffer).  Fewer bytes only when from ends first.  Both positions
 * move past the bytes that reached to (streams have none); *copied (may be
 * null) receives that count, also of a failed call, so a caller may go on
 * from there.  Failures set the last error as ReadFile or WriteFile would
 * (ERROR_DISK_FULL (112) for a full disk or a file grown past its limit,
 * ERROR_READ_FAULT / ERROR_WRITE_FAULT for an I/O error);
 * ERROR_ACCESS_DENIED when from is not open for reading or to not for
 * writing; ERROR_INVALID_PARAMETER when from and to are the same handle, or
 * reach the same file with ranges that overlap (nothing is copied: the
 * result would depend on the size of each step, which the caller chooses);
 * ERROR_INVALID_HANDLE for a handle that is not an open file.
 */
VORREL_API BOOL VorrelCopyFileData(HANDLE from, HANDLE to, ULONGLONG count, ULONGLONG *copied);

VORREL_END_DECLS

#endif /* VORREL_FILE_H */
