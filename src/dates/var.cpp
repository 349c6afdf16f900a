// var.cpp - typed values: creation, copies, printing, comparison and
// conversions between text, integer and date.

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dates/dates_internal.h"
#include "vex/codes.h"
#include "vex/dates.h"
#include "vex/text.h"

namespace vex::dates {
namespace {

// Texts of the handle types, by type.
constexpr const char *kHandleTexts[] = {"<FILE-HANDLE>",       "<MSG-HANDLE>",     "<FOLDER-HANDLE>",
                                        "<LISTMEMBERDB-HANDLE>", "<LISTMEMBER-HANDLE>", "<VCARD-HANDLE>",
                                        "<CALENDAR-HANDLE>"};
constexpr int kDecimalSize = 16;  // "-2147483648" and its NUL

bool is_handle(int type) { return type >= kVarFileHandle && type <= kVarCalendarHandle; }

// duplicate - a heap copy of a text; null for null (ok stays true) or on failure (ok false)
char *duplicate(const char *text, bool &ok) {
  ok = true;
  if (text == nullptr) return nullptr;
  char *copy = strdup(text);
  ok = copy != nullptr;
  return copy;
}

// clear_value - free an owned text and empty the value words
void clear_value(Var &value) {
  if (value.Type == kVarText) free(value.Value.Text);
  std::memset(&value.Value, 0, sizeof value.Value);
}

// leading_number - strtol's reading of a text, limited to the 32-bit range
int32_t leading_number(const char *text) {
  const long long n = strtoll(text, nullptr, 10);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// compare - three-way comparison
template <typename T>
int compare(T a, T b) {
  return a > b ? 1 : (a < b ? -1 : 0);
}

}  // namespace
}  // namespace vex::dates

extern "C" {

// VarCreate - name, type and the value a caller hands over
VEX_API int VarCreate(Var *Value, const char *Name, int Type, const void *Data) {
  using namespace vex::dates;
  if (Value == nullptr) return kInvalidArgument;
  std::memset(Value, 0, sizeof *Value);
  int result = kOk;
  const char *name = Name != nullptr ? Name : "";
  constexpr size_t kField = kVarNameSize;
  const size_t length = strnlen(name, kField);
  std::memcpy(Value->Name, name, length < kField ? length + 1 : kField);
  if (length >= kField) result = kVarNameSize;
  Value->Type = static_cast<uint8_t>(Type);
  const char *text = static_cast<const char *>(Data);
  switch (Value->Type) {
    case kVarInteger:
      Value->Value.Integer = static_cast<int32_t>(reinterpret_cast<intptr_t>(Data));
      break;
    case kVarText: {
      bool ok = true;
      Value->Value.Text = duplicate(text, ok);
      if (!ok) result = kOutOfMemory;
      break;
    }
    case kVarDate:
      // A date is kept as its six words, never as the text it came from.
      Value->Value.Date = parse_date_text(text);
      break;
    default:
      break;
  }
  return result;
}

// VarDestroy - free the text a value owns
VEX_API int VarDestroy(Var *Value) {
  if (Value != nullptr && Value->Type == kVarText) {
    free(Value->Value.Text);
    Value->Value.Text = nullptr;
  }
  return kOk;
}

// VarReplace - type and value of one value into another
VEX_API int VarReplace(const Var *Source, Var *Target) {
  using namespace vex::dates;
  if (Source == nullptr || Target == nullptr) return kInvalidArgument;
  if (Source == Target) return kOk;
  bool ok = true;
  char *text = Source->Type == kVarText ? duplicate(Source->Value.Text, ok) : nullptr;
  clear_value(*Target);
  Target->Type = Source->Type;
  if (Source->Type == kVarText) {
    Target->Value.Text = text;
  } else {
    std::memcpy(&Target->Value, &Source->Value, sizeof Target->Value);
  }
  return ok ? kOk : kOutOfMemory;
}

// VarCopy - VarReplace with the name
VEX_API int VarCopy(const Var *Source, Var *Target) {
  if (Source == nullptr || Target == nullptr) return kInvalidArgument;
  if (Source != Target) std::memcpy(Target->Name, Source->Name, sizeof Target->Name);
  return VarReplace(Source, Target);
}

// VarPrint - the value as text
VEX_API char *VarPrint(const Var *Value, char *Out, int OutSize) {
  using namespace vex::dates;
  if (Out == nullptr || OutSize < 1) return Out;
  Out[0] = '\0';
  if (Value == nullptr) return Out;
  switch (Value->Type) {
    case kVarText:
      Strcpy(Out, Value->Value.Text != nullptr ? Value->Value.Text : "<EMPTY-STRING>", OutSize);
      break;
    case kVarInteger:
      Snprintf(Out, OutSize, "%d", Value->Value.Integer);
      break;
    case kVarDate:
      format_canonical(Value->Value.Date, Out, OutSize);
      break;
    default:
      if (is_handle(Value->Type)) {
        Strcpy(Out, kHandleTexts[Value->Type - kVarFileHandle], OutSize);
      } else {
        Strcpy(Out, Value->Value.Word != 0 ? "TRUE" : "FALSE", OutSize);
      }
      break;
  }
  return Out;
}

// VarCompare - order of two values of one type
VEX_API int VarCompare(const Var *A, const Var *B) {
  using namespace vex::dates;
  if (A == nullptr || B == nullptr || A->Type != B->Type) return -1;
  switch (A->Type) {
    case kVarInteger:
      return compare(A->Value.Integer, B->Value.Integer);
    case kVarDate: {
      const DateValue &a = A->Value.Date;
      const DateValue &b = B->Value.Date;
      for (int c : {compare(a.Year, b.Year), compare(a.Month, b.Month), compare(a.Day, b.Day),
                    compare(a.Hour, b.Hour), compare(a.Minute, b.Minute), compare(a.Second, b.Second)}) {
        if (c != 0) return c;
      }
      return 0;
    }
    case kVarText: {
      const char *a = A->Value.Text;
      const char *b = B->Value.Text;
      if (a == nullptr || b == nullptr) return compare(a != nullptr, b != nullptr);
      const int c = strcasecmp(a, b);
      return compare(c, 0);
    }
    default:
      return -1;
  }
}

// VarMakeString - the value as a text value
VEX_API int VarMakeString(Var *Value) {
  using namespace vex::dates;
  if (Value == nullptr) return kInvalidArgument;
  char scratch[kVarDateTextSize];
  const char *text = nullptr;
  switch (Value->Type) {
    case kVarText:
      if (Value->Value.Text != nullptr && Value->Value.Text[0] == '\0') {
        free(Value->Value.Text);
        Value->Value.Text = nullptr;
      }
      return kOk;
    case kVarInteger:
      Snprintf(scratch, kDecimalSize, "%d", Value->Value.Integer);
      text = scratch;
      break;
    case kVarDate:
      format_canonical(Value->Value.Date, scratch, sizeof scratch);
      text = scratch;
      break;
    default:
      text = Value->Value.Word != 0 ? "TRUE" : nullptr;
      break;
  }
  bool ok = true;
  char *copy = duplicate(text, ok);
  if (!ok) return kOutOfMemory;
  clear_value(*Value);
  Value->Type = kVarText;
  Value->Value.Text = copy;
  return kOk;
}

// VarMakeInteger - the value as an integer value
VEX_API int VarMakeInteger(Var *Value) {
  using namespace vex::dates;
  if (Value == nullptr) return 0;
  int32_t number = 0;
  switch (Value->Type) {
    case kVarInteger:
      return Value->Value.Integer;
    case kVarText: {
      const char *text = Value->Value.Text;
      if (text == nullptr) {
        number = 0;
      } else if (strcasecmp(text, "TRUE") == 0) {
        number = 1;
      } else if (strcasecmp(text, "FALSE") == 0) {
        number = 0;
      } else {
        number = leading_number(text);
      }
      break;
    }
    case kVarDate:
      number = Value->Value.Date.Day;
      break;
    default:
      number = Value->Value.Word != 0 ? 1 : 0;
      break;
  }
  clear_value(*Value);
  Value->Type = kVarInteger;
  Value->Value.Integer = number;
  return number;
}

// VarMakeDate - the value as a date value
VEX_API int VarMakeDate(Var *Value) {
  using namespace vex::dates;
  if (Value == nullptr) return kInvalidArgument;
  DateValue date{};
  switch (Value->Type) {
    case kVarDate:
      return kOk;
    case kVarText:
      date = parse_date_text(Value->Value.Text);
      break;
    case kVarInteger:
      date.Day = Value->Value.Integer;
      correct_date(date);
      break;
    default:
      break;
  }
  clear_value(*Value);
  Value->Type = kVarDate;
  Value->Value.Date = date;
  return kOk;
}

}  // extern "C"
