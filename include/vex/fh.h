/*
 * vex/fh.h - the file layer: the process-wide file-handle table, line-buffered
 * file I/O, paths, temporary names and module loading.
 *
 * Every file the library opens goes through the FH... operations.  A handle is
 * the address of an entry of the fixed table Handles; a null handle means no
 * file.  A handle is accepted only when it is the exact address of an entry
 * and that entry is in use: the test is done on the address alone (range and
 * entry size), so a stale or stray pointer is refused without the memory it
 * points at being read.
 *
 * A relative name is resolved against the base directory given to
 * FHInitialise.  A file may also live in the store of the user-manager plug-in
 * (vex/mum.h): a name-based operation given a non-null Context and a name that
 * is not fully specified, and every handle operation on an entry whose Virtual
 * flag is set, is handed to the plug-in operation of the same name with MUM in
 * place of FH, and the plug-in's result is returned unchanged.
 *
 * Results: 0 for success, otherwise a code of vex/codes.h or FHResult below.
 * Sizes of caller buffers count the terminating NUL; a size below 1 writes
 * nothing.  Nothing here throws.
 */
#ifndef VEX_FH_H
#define VEX_FH_H

#include <stdint.h>

#include "vex/export.h"
#include "vorrel/file.h"
#include "vorrel/module.h"
#include "vorrel/sync.h"

#if defined(__GNUC__)
#define VEX_FH_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define VEX_FH_PRINTF(fmt, args)
#endif

/* Result codes of the file layer besides those of vex/codes.h. */
enum FHResult {
  /* A directory was created but setting its attributes failed. */
  kFHAttributesNotSet = 22,
  /* A write failed because the disk is full (platform error 112). */
  kFHDiskFull = 25,
  /* Any other write failure, or fewer bytes written than asked. */
  kFHWriteFailed = 33,
  /* A read (or the seek before a line-buffer refill) failed. */
  kFHReadFailed = 34,
  /* No further file matches a search. */
  kFHNoMoreFiles = 52,
  /* FHInitialise was given no base directory. */
  kFHNoBaseDir = 93,
  /* Creating a directory failed (also: it already exists). */
  kFHDirectoryNotCreated = 114,
  /* The table is full, the layer is not initialised, or too many open files. */
  kFHTableFull = 116,
  /* Access denied or sharing violation. */
  kFHAccessDenied = 120,
  /* The file already exists. */
  kFHFileExists = 151,
  /* CheckFileType: the file belongs to another user or group. */
  kFHForeignOwner = 155,
  /* CheckFileType: the file is a symbolic link. */
  kFHSymbolicLink = 156,
  /* CheckFileType: the file has the set-user-ID or set-group-ID bit. */
  kFHSetId = 157
};

enum FHLimit {
  /* Entries of the handle table. */
  kFHTableSize = 8192,
  /* Line buffer used when the caller gives none, and the smallest one. */
  kFHDefaultLineBuffer = 4000,
  kFHMinLineBuffer = 3,
  /* Retries of files other processes may hold: 20 means up to 200 attempts. */
  kFHFileRetryCount = 20,
  /* Attempts per retry, and the pause between attempts. */
  kFHAttemptsPerRetry = 10,
  kFHRetryPauseMs = 100,
  /* Eight letters of a counter-made name, plus NUL. */
  kFHFolderNameSize = 9
};

/* The Win32 flag that lets CreateFileA open a directory (used by FHAccess). */
#define FH_FLAG_BACKUP_SEMANTICS 0x02000000u

VEX_BEGIN_DECLS

/*
 * Line buffer of one open file.  The fields keep their historical order; on
 * the original 32-bit system each was one word (the offset two).  Here every
 * field has its natural width: the handle and both pointers are 64-bit.
 *
 * Reading: Buffer holds BufferSize bytes, the buffered file text followed by
 * a NUL; Pending is the length of that text (code that empties the buffer
 * sets it to 0 with Buffer[0]); BufferOffset is the file offset of
 * Buffer[0]; Position is the start of the next line.  The line last returned
 * is a NUL-terminated string inside the buffer, valid until the next call on
 * the record.
 * Writing: Position is the end of the pending text and Pending its length;
 * Dirty is set from the first write until a flush.
 */
typedef struct FileCR {
  HANDLE Handle;         /* platform handle bound to (INVALID_HANDLE_VALUE: none) */
  char *Buffer;          /* start of the buffer */
  char *Position;        /* next line (reading) or end of pending text (writing) */
  int64_t BufferOffset;  /* file offset of Buffer[0] while reading */
  uint32_t Pending;      /* bytes waiting to be written, or buffered text read */
  uint32_t BufferSize;   /* size of Buffer in bytes */
  uint32_t Dirty;        /* set by a write, cleared by a flush */
  uint32_t Owned;        /* the buffer was allocated by OpenFileCR */
} FileCR;

/* One entry of the handle table; a handle is a pointer to one. */
typedef struct FileHandleEntry {
  void *Context;           /* user-manager context of the open (null: plain file) */
  int32_t RefCount;        /* opens sharing the entry */
  int32_t InUse;           /* non-zero while reserved or open */
  int32_t Virtual;         /* the file lives in the plug-in's store */
  FileCR CR;               /* line buffer; CR.Handle is the platform handle */
  int32_t CROpen;          /* the line buffer is open */
  int32_t Reserved;        /* cleared on open and close */
  int32_t LastCloseError;  /* platform error of a failed CloseHandle */
} FileHandleEntry;

/* Address of the platform's SetFilePointerEx, as stored by InitFileIO. */
typedef BOOL (*FHSetFilePointerExFn)(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                                     DWORD method);

/* ---- Globals ------------------------------------------------------------ */

/* The handle table; zeroed by FHInitialise. */
VEX_API extern FileHandleEntry Handles[kFHTableSize];
/* Base directory of relative names, ending in "/" once the layer is initialised. */
VEX_API extern char FHBaseDir[256];
/* Non-zero after the first successful FHInitialise. */
VEX_API extern int FHInitialised;
/*
 * Guards the table (reserve, bind, release) and every name-based disk call;
 * never held while file data is read or written.  Created by the first
 * successful FHInitialise (or by the first use of the table before it); the
 * module deletes it on unload when FHInitialised is set.
 */
VEX_API extern CRITICAL_SECTION UpdateFileSection;
/* The retry count callers pass for files other processes may hold: 20. */
VEX_API extern int FileRetryCount;
/* The 64-bit seek used by SetFilePointerExEx once InitFileIO stored it; null before. */
VEX_API extern BOOL (*SetFilePointerExProc)(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                                            DWORD method);
/* Directory of temporary files, ending in "/"; the host or the settings fill it. */
VEX_API extern char TempDir[256];

/* ---- Life of the layer ---------------------------------------------------- */

/*
 * Starts the layer with BaseDir (a "/" is appended when missing; at most 255
 * characters are kept).  kFHNoBaseDir for a null or empty BaseDir.  The first
 * successful call stores the base directory, creates UpdateFileSection and
 * sets FHInitialised; later calls keep the first base directory.  Every
 * successful call zeroes the whole table, also entries still open (their
 * platform handles are not closed).  Returns 0.
 */
VEX_API int FHInitialise(const char *BaseDir);
/* 0 when the layer is initialised, else kFHTableFull. */
VEX_API int FHSetHandleTable(void);
/* Returns 0; nothing to release. */
VEX_API int FHReleaseHandleTable(void);
/* Drops one reference of every entry in use, as FHCloseFile does.  Returns 0. */
VEX_API int FHCloseOpenHandles(void);

/* ---- Entries (also for the plug-in, which binds its own virtual files) --- */

/*
 * Reserves the first free entry under UpdateFileSection: in use, count 0,
 * Context null.  *Handle receives it (null when none).  0, or kFHTableFull
 * when all entries are taken.
 */
VEX_API int FHGetFreeIndex(FileHandleEntry **Handle);
/*
 * Adds a reference to a reserved or open entry.  On the first reference the
 * entry takes Context, Virtual and the platform handle File, and its line
 * buffer is cleared.  0, or kBadHandle when Handle is not an entry in use.
 */
VEX_API int FHOpenHandle(FileHandleEntry *Handle, void *Context, int Virtual, HANDLE File);
/*
 * Drops one reference.  On the last one the platform handle is closed (unless
 * KeepPlatformHandle is set; a failure's platform error is kept in
 * LastCloseError), an owned line buffer is flushed and freed, and the entry is
 * freed.  0, or kBadHandle when Handle is not an entry in use or had no
 * reference left.
 */
VEX_API int FHCloseHandle(FileHandleEntry *Handle, int KeepPlatformHandle);

/* ---- Operations on handles ------------------------------------------------ */
/* An invalid handle gives kBadHandle (115) and nothing is touched. */

/*
 * Opens or creates Name (relative names against the base directory) with the
 * Win32 Access, ShareMode, Disposition and FlagsAndAttributes, retrying as
 * RetryCreateFile does.  *Handle is set to null first and receives the new
 * handle.  Platform errors: 32 gives kFHAccessDenied, 80 kFHFileExists, 4
 * kFHTableFull, any other kNotFound; a full table gives kFHTableFull.  A
 * failed create leaves no entry and no platform handle behind.
 */
VEX_API int FHCreateFile(FileHandleEntry **Handle, void *Context, const char *Name, DWORD Access,
                         DWORD ShareMode, DWORD Disposition, DWORD FlagsAndAttributes, int Retries);
/* Drops a reference; the last one closes the file.  kBadHandle. */
VEX_API int FHCloseFile(FileHandleEntry *Handle);
/*
 * Reads up to *Count bytes into Buffer; *Count receives the bytes read (a
 * short read is not an error).  kInvalidArgument for a null Buffer or Count
 * or a zero *Count; kFHReadFailed when the read fails.
 */
VEX_API int FHReadFile(FileHandleEntry *Handle, void *Buffer, DWORD *Count);
/*
 * Writes *Count bytes of Data at the file position; *Count receives the bytes
 * written.  A zero count returns 0 at once.  kFHDiskFull (disk full) or
 * kFHWriteFailed for a failed or short write; kInvalidArgument for a null Count.
 */
VEX_API int FHWriteFile(FileHandleEntry *Handle, const void *Data, DWORD *Count);
/*
 * Formats into a kFormatLine buffer (longer output is cut) and writes the
 * text as FHWriteFile does, with no line ending added.  *Count (when Count is
 * given) receives the text's length; an empty text writes nothing.
 */
VEX_API int FHWriteFileLine(FileHandleEntry *Handle, DWORD *Count, const char *Format, ...) VEX_FH_PRINTF(3, 4);
/*
 * Moves the file position by Distance from the start (FILE_BEGIN), the
 * current position (FILE_CURRENT) or the end (FILE_END); *NewPosition (when
 * given) receives the new position.  With an open read buffer, a move from the
 * current position is computed from the buffer and a target inside the
 * buffered text is reached without reading the file again.  kFileNotOpen
 * when the move fails (also for a position before the start).
 */
VEX_API int FHSetFilePointerEx(FileHandleEntry *Handle, int64_t Distance, DWORD Method, int64_t *NewPosition);
/* As FHSetFilePointerEx; *NewPosition is stored only when it fits in 32 bits. */
VEX_API int FHSetFilePointer(FileHandleEntry *Handle, LONG Distance, DWORD Method, DWORD *NewPosition);
/* The file's size into *Size (when given).  kFileNotOpen on failure. */
VEX_API int FHGetFileSizeEx(FileHandleEntry *Handle, int64_t *Size);
/* As FHGetFileSizeEx; kFileNotOpen also when the size needs more than 32 bits. */
VEX_API int FHGetFileSize(FileHandleEntry *Handle, DWORD *Size);
/* Cuts the file at its position.  kNotFound for a null handle, kFileNotOpen on failure. */
VEX_API int FHSetEndOfFile(FileHandleEntry *Handle);
/* Platform file times; the platform's own result is not reported. */
VEX_API int FHGetFileTime(FileHandleEntry *Handle, FILETIME *Creation, FILETIME *LastAccess, FILETIME *LastWrite);
VEX_API int FHSetFileTime(FileHandleEntry *Handle, const FILETIME *Creation, const FILETIME *LastAccess,
                          const FILETIME *LastWrite);
/*
 * Starts a search for Pattern; *Handle is set to null first and receives the
 * search handle, FindData the first match.  kNotFound when nothing matches,
 * kFHTableFull when the table is full (the search is closed again).
 */
VEX_API int FHFindFirstFile(FileHandleEntry **Handle, void *Context, const char *Pattern,
                            WIN32_FIND_DATAA *FindData);
/* Next match into FindData.  kNotFound for a null handle, kFHNoMoreFiles at the end. */
VEX_API int FHFindNextFile(FileHandleEntry *Handle, WIN32_FIND_DATAA *FindData);
/* Ends a search and frees its entry.  kNotFound for a null handle. */
VEX_API int FHFindClose(FileHandleEntry *Handle);
/* The entry's platform handle, or INVALID_HANDLE_VALUE when Handle is not live. */
VEX_API HANDLE FHGetRealHandle(FileHandleEntry *Handle);

/* ---- Operations on names -------------------------------------------------- */
/* Mapping of platform errors, unless said otherwise: 2 and 3 give kNotFound,
 * 5 and 32 kFHAccessDenied, any other kFileNotOpen. */

/*
 * Full name of Name into Out (OutSize bytes, at most 256 used by callers): a
 * fully specified name as it stands; otherwise, once the layer is
 * initialised, FHBaseDir followed by Name (FHBaseDir without its final "/"
 * for a null or empty Name); before that Out stays empty.  Double quotes are
 * removed and CorrectFilename applied, so the result never climbs above the
 * base directory.  Always 0.
 */
VEX_API int FHGetFilename(void *Context, const char *Name, char *Out, int OutSize);
VEX_API int FHDeleteFile(void *Context, const char *Name);
VEX_API int FHDeleteDirectory(void *Context, const char *Name);
/*
 * Moves (renames) From to To with the MoveFileExA Flags plus
 * MOVEFILE_COPY_ALLOWED; nothing is done (0) when the full names are equal,
 * compared with case.
 */
VEX_API int FHMoveFile(void *FromContext, const char *From, void *ToContext, const char *To, DWORD Flags);
/* Copies From to To; nothing is done (0) when the full names are equal ignoring case. */
VEX_API int FHCopyFile(void *FromContext, const char *From, void *ToContext, const char *To, BOOL FailIfExists);
/* kFileNotOpen on failure. */
VEX_API int FHSetFileAttributes(void *Context, const char *Name, DWORD Attributes);
/* Attributes into *Attributes; kFileNotOpen on failure. */
VEX_API int FHGetFileAttributes(void *Context, const char *Name, DWORD *Attributes);
/*
 * Creates one directory level.  kFHDirectoryNotCreated when that fails, also
 * when it exists, and for a relative name before the layer is initialised.
 */
VEX_API int FHCreateDirectory(void *Context, const char *Name);
/*
 * Creates one directory level (an existing one is accepted) and sets its
 * Attributes.  kFHDirectoryNotCreated, or kFHAttributesNotSet.
 */
VEX_API int FHCreateDirectoryEx(void *Context, const char *Name, DWORD Attributes);
/* 1 when Name can be opened (no access, shared read and write), else 0. */
VEX_API int FHFileExists(void *Context, const char *Name);
/*
 * The code of opening Name with no access and shared reading: a name without
 * "/" and IsFile clear is opened with backup semantics, so a directory counts.
 */
VEX_API int FHAccess(void *Context, const char *Name, int IsFile);

/* ---- Line-buffered I/O on platform handles -------------------------------- */
/* Reserved is always 0.  Handle must be the one the record is bound to. */

/*
 * Binds Record to Handle.  A null Record->Buffer gets a buffer of
 * Record->BufferSize bytes (kFHDefaultLineBuffer when 0), freed again by
 * CloseFileCR.  The buffer is emptied and BufferOffset set to the handle's
 * position.  kBadHandle for an invalid handle or null Record, kOutOfMemory,
 * kFileNotOpen when the position cannot be read.  A buffer the layer
 * allocates has at least kFHMinLineBuffer bytes; a caller's buffer smaller
 * than that gives kInvalidArgument.
 */
VEX_API int OpenFileCR(int Reserved, HANDLE Handle, FileCR *Record);
/*
 * Next line into *Line, without its ending (CR, LF, CR LF or LF CR); NUL bytes
 * of the file read as "?"; a line longer than BufferSize-2 bytes comes in
 * pieces of that length.  0, kEndOfFile, kFHReadFailed, or kBadHandle when the
 * record is not bound to Handle.  *Line is null unless the result is 0.
 */
VEX_API int ReadFileCR(int Reserved, HANDLE Handle, FileCR *Record, char **Line);
/*
 * Appends Text and CR LF; *Count (when given) receives strlen(Text)+2.  A null
 * Text writes nothing (Count 0).  Pending text is written when the buffer
 * fills, text longer than the buffer directly at the file position.
 * kBadHandle, kFHDiskFull, kFHWriteFailed (the call still takes the text).
 */
VEX_API int WriteFileCR(int Reserved, HANDLE Handle, FileCR *Record, DWORD *Count, const char *Text);
/*
 * Writes the pending text at the end of the file and empties the buffer,
 * also when the write failed.  kBadHandle, kFHDiskFull, kFHWriteFailed.
 */
VEX_API int FlushFileCR(int Reserved, HANDLE Handle, FileCR *Record);
/* Flushes a dirty buffer, frees an owned one, clears all but the handle; the flush's code. */
VEX_API int CloseFileCR(int Reserved, HANDLE Handle, FileCR *Record);
/* Replaces every NUL among Length bytes of Data by "?". */
VEX_API void ConvertNulls(char *Data, DWORD Length);

/* ---- Line-buffered I/O on FH handles --------------------------------------- */

/*
 * Opens the entry's line buffer on Buffer (null: the layer allocates one) of
 * Size bytes (0: kFHDefaultLineBuffer).  0 when it is open already;
 * kBadHandle when a buffer is bound but not open; else as OpenFileCR.
 * Writers position the file at its end first: buffered lines land at the end.
 */
VEX_API int FHOpenFileCR(FileHandleEntry *Handle, char *Buffer, DWORD Size);
/* As ReadFileCR; kFileNotOpen unless the line buffer is open. */
VEX_API int FHReadFileCR(FileHandleEntry *Handle, char **Line);
/* As WriteFileCR (Count receives the bytes taken: length plus 2); kFileNotOpen unless open. */
VEX_API int FHWriteFileCR(FileHandleEntry *Handle, const char *Text, DWORD *Count);
/*
 * Formats into a kFormatLine buffer (longer output is cut) and writes it as
 * FHWriteFileCR does; *Count (when given) receives the text's length.  An
 * empty text writes nothing, not even a line ending.
 */
VEX_API int FHWriteFileLineCR(FileHandleEntry *Handle, DWORD *Count, const char *Format, ...) VEX_FH_PRINTF(3, 4);
/* As FlushFileCR; kFileNotOpen unless open. */
VEX_API int FHFlushFileCR(FileHandleEntry *Handle);
/*
 * Closes the line buffer (flushing it); the file stays open for FHCloseFile.
 * kFileNotOpen when the entry has no buffer.
 */
VEX_API int FHCloseFileCR(FileHandleEntry *Handle);

/* ---- Platform shims ------------------------------------------------------ */

/*
 * Moves Handle's position by the signed 64-bit distance DistanceHigh:DistanceLow
 * from Method's origin; *NewPosition (when given) receives the new position.
 * 1 on success, 0 on failure.
 */
VEX_API int SetFilePointerExEx(HANDLE Handle, DWORD DistanceLow, LONG DistanceHigh, int64_t *NewPosition,
                               DWORD Method);
/* Size of the file into *Size (when given).  1 on success, 0 on failure. */
VEX_API int GetFileSizeExEx(HANDLE Handle, int64_t *Size);
/* Stores the platform's SetFilePointerEx in SetFilePointerExProc and returns it. */
VEX_API FHSetFilePointerExFn InitFileIO(void);
/*
 * CreateFileA with Retries*10 attempts (1 when Retries <= 0), 100 ms apart.
 * A missing parent directory of a creating open (dispositions 1, 2, 4) is
 * created (one level) and the open retried at once.  The platform handle, or
 * INVALID_HANDLE_VALUE with the last error of the final attempt.
 */
VEX_API HANDLE RetryCreateFile(int Reserved, const char *Name, DWORD Access, DWORD ShareMode, DWORD Disposition,
                               DWORD FlagsAndAttributes, int Retries);

/* ---- Paths ----------------------------------------------------------------- */

/*
 * 1 when Path begins with "/", "./" or "../", else 0 (also for null).  *Rest
 * (when Rest is given) receives the position after that prefix, or Path.
 */
VEX_API int IsFullySpecifiedPath(const char *Path, const char **Rest);
/*
 * Cleans Path in place: with LowerCase A-Z become a-z; "\" becomes "/"; runs
 * of "/" become one; every "../" is removed, so a name cannot climb above the
 * directory it is joined to; trailing spaces and dots go.  Returns Path.
 */
VEX_API char *CorrectFilename(char *Path, int LowerCase);
/*
 * Cleans the program path of CommandLine (the text before the first space)
 * as CorrectFilename does for "//" and "../"; the arguments stay as they are.
 * Returns the first space of the cleaned text, or null.
 */
VEX_API char *RemoveParentFromPath(char *CommandLine);
/* "/" becomes "\" and double backslashes become one, in place.  Returns Path. */
VEX_API char *FixDir(char *Path);
/*
 * Creates every missing level of Path (at most 255 characters; longer paths
 * are refused with 0).  Non-zero when the creation of the last level succeeded.
 */
VEX_API int RecurseCreateDirectory(const char *Path);
/*
 * Creates the directory Path (one level, a trailing "/" ignored) when it does
 * not exist.  1 when it exists afterwards, 0 otherwise (also for null or empty).
 */
VEX_API int EnsureDirectoryExists(const char *Path);
/* 1 when FindFirstFileA finds Path, else 0. */
VEX_API int FileExists(const char *Path);
/* Bytes free to the caller on Path's file system; 0 on failure. */
VEX_API uint64_t GetAvailableDiskSpace(const char *Path);
/* The machine's name into Out (OutSize bytes), "UNKNOWN" when it cannot be read. */
VEX_API void GetLocalMachine(char *Out, int OutSize);

/* ---- Counters and temporary names ----------------------------------------- */

/*
 * The next value of the counter Name (REG_DWORD under
 * HKLM\SOFTWARE\Tessaryn\Mail\Private), serialised across threads and
 * processes by the mutex "GetMessageNumber" (hGetMessageNumber, created here
 * when the module has not created it yet).  The first value is 1; 0 when the
 * mutex cannot be taken; 1 again when the registry cannot be opened.
 */
VEX_API DWORD GetNextNumber(const char *Name);
/*
 * Eight letters a-z from the counter Name, least significant first (1 gives
 * "baaaaaaa"), into Out (kFHFolderNameSize bytes).  Returns Out.
 */
VEX_API char *GetFolderName(const char *Name, char *Out);
/* TempDir, eight letters from the counter "MailNumber" and ".qbx" into Out. Returns Out. */
VEX_API char *GetTempName(char *Out, int OutSize);
/* As GetTempName in Directory (used as it stands: it must end in "/"). Returns Out. */
VEX_API char *GetTempPathName(char *Out, int OutSize, const char *Directory);

/* ---- Modules --------------------------------------------------------------- */

/*
 * Finds a readable library: a fully specified ConfiguredPath alone, else
 * BaseDir "bin/" Name, then BaseDir Name (each cleaned by CorrectFilename).
 * The last candidate tried stays in Out (OutSize bytes).  1 when found, else 0.
 */
VEX_API int FindDLL(const char *Name, const char *BaseDir, const char *ConfiguredPath, char *Out, int OutSize);
/*
 * *Module is set to null, then to the loaded library when FindDLL finds it
 * and CheckFileType accepts it.  1 when loaded, else 0.
 */
VEX_API int LoadDLL(HMODULE *Module, const char *Name, const char *BaseDir, const char *ConfiguredPath);
/*
 * 0 when the file Path (cut at its first white space) may be loaded:
 * kNotFound when it cannot be examined; kFHForeignOwner when, for a process
 * that is not the super-user, it belongs to another user or (unless the
 * process's group is 0) another group; kFHSymbolicLink for a symbolic link;
 * kFHSetId for a set-user-ID or set-group-ID file.
 */
VEX_API int CheckFileType(const char *Path);

VEX_END_DECLS

#endif /* VEX_FH_H */
