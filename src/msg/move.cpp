// move.cpp - moving a message towards the front of its own folder file:
// the header list is written at the new place, the rest follows block by
// block, each block written behind the place it was read from.
#include <cstdlib>

#include "msg/message_io.h"
#include "msg/msg_internal.h"
#include "vex/config.h"

namespace vex::msg {
namespace {

// FolderBlock - bytes moved per step: the FolderBlockSize setting
size_t FolderBlock() {
  int32_t size = kMGDefaultFolderBlock;
  GetIntValue(SvcGlobalInts, "FolderBlockSize", &size);
  return size > 0 ? static_cast<size_t>(size) : size_t{kMGDefaultFolderBlock};
}

// Seek - move the handle to an absolute offset
int Seek(FileHandleEntry *handle, uint64_t offset) {
  return FHSetFilePointerEx(handle, static_cast<int64_t>(offset), FILE_BEGIN, nullptr);
}

// MoveBody - the bytes after the header, block by block; read always leads write
int MoveBody(FileHandleEntry *handle, uint64_t from, uint64_t to, uint64_t length, char *block, size_t blockSize,
             uint64_t *byteCount) {
  uint64_t moved = 0;
  while (moved < length) {
    const uint64_t left = length - moved;
    DWORD count = static_cast<DWORD>(left < blockSize ? left : blockSize);
    if (const int code = Seek(handle, from + moved); code != kOk) return code;
    if (const int code = FHReadFile(handle, block, &count); code != kOk) return code;
    if (count == 0) break;  // the file ends before the length the context gave
    if (const int code = Seek(handle, to + moved); code != kOk) return code;
    if (const int code = FHWriteFile(handle, block, &count); code != kOk) return code;
    moved += count;
    *byteCount += count;
  }
  return kOk;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGWriteFromAndToSameFile - move the context's message to an earlier offset
VEX_API int MGWriteFromAndToSameFile(FileHandleEntry *Handle, uint64_t Offset, MGContext *Ctx, uint64_t *ByteCount) {
  if (ByteCount != nullptr) *ByteCount = 0;
  if (Handle == nullptr || Ctx == nullptr || ByteCount == nullptr) return kInvalidArgument;
  // Towards the front only: a move backwards would overwrite unread bytes.
  if (Offset > Ctx->StartOffset) return kInvalidArgument;
  const size_t blockSize = vex::msg::FolderBlock();
  char *block = static_cast<char *>(std::malloc(blockSize));
  if (block == nullptr) return kOutOfMemory;
  // Buffered text of a reader on this handle would outlive the bytes under it.
  const bool reader = Handle->CROpen != 0;
  if (reader) FHCloseFileCR(Handle);

  const uint64_t span = vex::msg::MessageSpan(Ctx, Handle);
  uint64_t header = 0;
  int result = vex::msg::Seek(Handle, Offset);
  if (result == kOk) {
    vex::msg::LineOut lines(Handle, block, blockSize);
    for (const TextString *node = Ctx->HeaderHead; node != nullptr && result == kOk; node = node->next) {
      result = lines.Line(node->text, &header);
    }
    if (result == kOk) result = lines.Flush();
  }
  if (result == kOk && span > header) {
    result = vex::msg::MoveBody(Handle, Ctx->StartOffset + header, Offset + header, span - header, block, blockSize,
                                ByteCount);
  }
  std::free(block);
  if (reader) {
    const bool own = Ctx->Handle == Handle && Ctx->LineBuffer != nullptr;
    FHOpenFileCR(Handle, own ? Ctx->LineBuffer : nullptr, own ? Ctx->LineBufferSize : 0);
  }
  return result;
}

}  // extern "C"
