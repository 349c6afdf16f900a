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

VORREL_API HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags_and_attributes, HANDLE template_file);
VORREL_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPVOID overlapped);
VORREL_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPVOID overlapped);
/* Returns the new low 32 bits of the position; the high half in and out through high (may be null). */
VORREL_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
VORREL_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
VORREL_API DWORD GetFileSize(HANDLE file, LPDWORD high);
VORREL_API BOOL SetEndOfFile(HANDLE file);
VORREL_API BOOL FlushFileBuffers(HANDLE file);
VORREL_API BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);
VORREL_API BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *last_access,
                            const FILETIME *last_write);
VORREL_API BOOL DeleteFileA(LPCSTR name);
VORREL_API BOOL MoveFileA(LPCSTR from, LPCSTR to);
VORREL_API BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
VORREL_API BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists);
VORREL_API BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
VORREL_API BOOL RemoveDirectoryA(LPCSTR name);
VORREL_API DWORD GetFileAttributesA(LPCSTR name);
VORREL_API BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
/* "*" and "?" may stand in the last path component only. */
VORREL_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
VORREL_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
VORREL_API BOOL FindClose(HANDLE find);
VORREL_API BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                                    PULARGE_INTEGER total_free);
/* size: in, the buffer's size; out, the name's length without NUL (or the size needed, with ERROR_BUFFER_OVERFLOW). */
VORREL_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
#define ERROR_BUFFER_OVERFLOW 111L

VORREL_END_DECLS

#endif /* VORREL_FILE_H */
