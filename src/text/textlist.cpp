// textlist.cpp - singly linked lists of strings with a head and a tail.
//
// Header lines, addresses and option lists are kept as text-string lists.
// A node and its text are one heap block (the text follows the node), so a
// list of n strings costs n allocations.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vex/codes.h"
#include "vex/text.h"

namespace vex::text {
namespace {

// own_storage - where a node's own copy of its text lives.
char* own_storage(TextString* node) { return reinterpret_cast<char*>(node + 1); }

// new_node - a detached node holding a copy of text, or NULL.
TextString* new_node(const char* text) {
  size_t n = strlen(text);
  void* block = malloc(sizeof(TextString) + n + 1);
  if (block == nullptr) return nullptr;
  TextString* node = new (block) TextString{own_storage(static_cast<TextString*>(block)), nullptr};
  memcpy(node->text, text, n + 1);
  return node;
}

// free_node - release a node and its out-of-line text.
void free_node(TextString* node) {
  if (node->text != own_storage(node)) free(node->text);
  free(node);
}

// append_node - link a detached node at the tail.
void append_node(TextString** head, TextString** tail, TextString* node) {
  if (*tail != nullptr) {
    (*tail)->next = node;
  } else {
    *head = node;
  }
  *tail = node;
}

// same_folded - whether two texts are equal ignoring case.
bool same_folded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (downCaseArray[static_cast<unsigned char>(*a)] != downCaseArray[static_cast<unsigned char>(*b)]) {
      return false;
    }
    if (*a == '\0') return true;
  }
}

}  // namespace
}  // namespace vex::text

using namespace vex::text;

// AddTextStringEx - add a copy of text at the tail or the head.
int AddTextStringEx(TextString** head, TextString** tail, const char* text, int append) {
  if (head == nullptr || tail == nullptr || text == nullptr) return kInvalidArgument;
  TextString* node = new_node(text);
  if (node == nullptr) return kOutOfMemory;
  if (append) {
    append_node(head, tail, node);
  } else {
    node->next = *head;
    *head = node;
    if (*tail == nullptr) *tail = node;
  }
  return kOk;
}

// AddTextString - append a copy of text.
int AddTextString(TextString** head, TextString** tail, const char* text) {
  return AddTextStringEx(head, tail, text, 1);
}

// AddTextStringLine - append a formatted line of at most kFormatLine-1 bytes.
int AddTextStringLine(TextString** head, TextString** tail, const char* format, ...) {
  char line[kFormatLine];
  va_list args;
  va_start(args, format);
  int r = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (r < 0) line[0] = '\0';
  return AddTextStringEx(head, tail, line, 1);
}

// AddSortedTextString - insert a copy of text between two chosen nodes.
int AddSortedTextString(TextString** head, TextString** tail, TextString* previous, TextString* next,
                        const char* text) {
  if (head == nullptr || tail == nullptr || text == nullptr) return kInvalidArgument;
  TextString* node = new_node(text);
  if (node == nullptr) return kOutOfMemory;
  node->next = next;
  if (previous != nullptr) {
    previous->next = node;
  } else {
    *head = node;
  }
  if (next == nullptr) *tail = node;
  return kOk;
}

// AddAddress - append text unless an equal one (ignoring case) is listed.
int AddAddress(TextString** head, TextString** tail, const char* text) {
  if (head == nullptr || tail == nullptr || text == nullptr) return kInvalidArgument;
  for (const TextString* node = *head; node != nullptr; node = node->next) {
    if (same_folded(node->text, text)) return kOk;
  }
  return AddTextStringEx(head, tail, text, 1);
}

// CopyTextStrings - replace a list by a copy of another.
int CopyTextStrings(const TextString* source, TextString** head, TextString** tail) {
  if (head == nullptr || tail == nullptr) return kInvalidArgument;
  // Built aside and swapped in at the end: a failed copy leaves the caller's
  // list whole, and copying a list onto itself reads nothing freed.
  TextString* copy_head = nullptr;
  TextString* copy_tail = nullptr;
  for (const TextString* node = source; node != nullptr; node = node->next) {
    TextString* copy = new_node(node->text);
    if (copy == nullptr) {
      FreeTextStrings(&copy_head, &copy_tail);
      return kOutOfMemory;
    }
    append_node(&copy_head, &copy_tail, copy);
  }
  FreeTextStrings(head, tail);
  *head = copy_head;
  *tail = copy_tail;
  return kOk;
}

// TextStringReplace - change a node's text, moving it out of line if longer.
int TextStringReplace(TextString* node, const char* text) {
  if (node == nullptr || text == nullptr) return kInvalidArgument;
  if (strcmp(node->text, text) == 0) return kOk;
  size_t n = strlen(text);
  if (n > strlen(node->text)) {
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy == nullptr) return kOutOfMemory;
    memcpy(copy, text, n + 1);
    if (node->text != own_storage(node)) free(node->text);
    node->text = copy;
  } else {
    // text may be a part of the node's own text.
    memmove(node->text, text, n + 1);
  }
  return kOk;
}

// FreeTextStrings - release a whole list and empty its head and tail.
void FreeTextStrings(TextString** head, TextString** tail) {
  if (head == nullptr) return;
  for (TextString* node = *head; node != nullptr;) {
    TextString* next = node->next;
    free_node(node);
    node = next;
  }
  *head = nullptr;
  if (tail != nullptr) *tail = nullptr;
}
