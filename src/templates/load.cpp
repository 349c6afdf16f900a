// load.cpp - reading a template file into a text-string list.

#include "templates/templates_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/text.h"
#include "vorrel/file.h"

extern "C" {

// LoadTemplate - a template's lines, with an empty header when it has none
VEX_API int LoadTemplate(int Tag, const char *Directory, const char *FileName, TextString **Head,
                         TextString **Tail) {
  (void)Tag;
  if (Head == nullptr || Tail == nullptr || FileName == nullptr) return kInvalidArgument;
  char path[kPathSize];
  if (Snprintf(path, sizeof path, "%s%s", Directory != nullptr ? Directory : "", FileName) >=
      static_cast<int>(sizeof path)) {
    return kInvalidArgument;  // a cut name would open another file
  }
  FileHandleEntry *file = nullptr;
  int code = FHCreateFile(&file, nullptr, path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, FileRetryCount);
  if (code != kOk) return code;
  if (FHOpenFileCR(file, nullptr, kTemplateReadBuffer) != kOk) {
    FHCloseFile(file);
    return kInvalidArgument;
  }
  TextString *head = nullptr;
  TextString *tail = nullptr;
  char *line = nullptr;
  while ((code = FHReadFileCR(file, &line)) == kOk) {
    code = AddTextString(&head, &tail, line);
    if (code != kOk) break;
  }
  FHCloseFileCR(file);
  FHCloseFile(file);
  if (code == kEndOfFile) code = kOk;
  // A first line of plain text: the whole file is body, behind an empty header.
  if (code == kOk && head != nullptr && head->text[0] != '\0' && head->text[0] != '-') {
    code = AddTextStringEx(&head, &tail, "", 0);
  }
  if (code != kOk) {
    FreeTextStrings(&head, &tail);
    return code;
  }
  if (*Head == nullptr) {
    *Head = head;
  } else if (head != nullptr) {
    (*Tail)->next = head;
  }
  if (tail != nullptr) *Tail = tail;
  return kOk;
}

}  // extern "C"
