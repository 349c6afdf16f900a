// open.h - opening a file as CreateFileA does, without handing out a handle.
//
// CopyFileA and MoveFileExA open their files this way, so a copy honours the
// share modes of every other open just as CreateFileA does.
#pragma once

#include <memory>

#include "file/file_object.h"
#include "vorrel/file.h"

namespace vorrel::file {

struct OpenRequest {
  const char* name = nullptr;
  DWORD access = 0;
  DWORD share = 0;
  DWORD disposition = 0;
  DWORD flags = 0;  // attributes and FILE_FLAG_ values
};

// Opens as CreateFileA would.  Null with the last error set on failure;
// otherwise the open object, with *existed telling whether the name was
// there before (ERROR_ALREADY_EXISTS for the always-dispositions).
std::shared_ptr<FileObject> open_file(const OpenRequest& request, bool* existed);

}  // namespace vorrel::file
