// field_tables.cpp - the RFC 822 and MIME header field names the library
// knows, and matching a header line's field name against them.
#include <cstring>
#include <string_view>

#include "msg/msg_internal.h"

extern "C" {

// RFCField - known field names; row n stands for the mask bit 1 << n (the
// header declaration gives the tables their linkage and visibility)
const RFCFieldEntry RFCField[kRFCFieldCount] = {
    {"Bcc:", 4, 1u << 0},
    {"Cc:", 3, 1u << 1},
    {"Comments:", 9, 1u << 2},
    {"Content-", 8, 1u << 3},
    {"Content-Base:", 13, 1u << 4},
    {"Content-Disposition:", 20, 1u << 5},
    {"Content-ID:", 11, 1u << 6},
    {"Content-Transfer-Encoding:", 26, 1u << 7},
    {"Content-Type:", 13, 1u << 8},
    {"Date:", 5, 1u << 9},
    {"Encrypted:", 10, 1u << 10},
    {"From:", 5, 1u << 11},
    {"In-Reply-To:", 12, 1u << 12},
    {"Keywords:", 9, 1u << 13},
    {"Message-ID:", 11, 1u << 14},
    {"MIME-Version:", 13, 1u << 15},
    {"Received:", 9, 1u << 16},
    {"References:", 11, 1u << 17},
    {"Reply-To:", 9, 1u << 18},
    {"Resent-Bcc:", 11, 1u << 19},
    {"Resent-Cc:", 10, 1u << 20},
    {"Resent-Date:", 12, 1u << 21},
    {"Resent-From:", 12, 1u << 22},
    {"Resent-Message-ID:", 18, 1u << 23},
    {"Resent-Reply-To:", 16, 1u << 24},
    {"Resent-Sender:", 14, 1u << 25},
    {"Resent-To:", 10, 1u << 26},
    {"Return-Path:", 12, 1u << 27},
    {"Sender:", 7, 1u << 28},
    {"Subject:", 8, 1u << 29},
    {"To:", 3, 1u << 30},
    {"X-", 2, 1u << 31},
};

// MIMEField - MIME field names and their flag values
const MIMEFieldEntry MIMEField[kMIMEFieldCount] = {
    {"Content-Base:", 16},          {"Content-Disposition:", 32}, {"Content-ID:", 64},
    {"Content-Transfer-Encoding:", 128}, {"Content-Type:", 256},   {"MIME-Version:", 0x8000},
};

// MIMEContentField - the fields that describe a part's content
const MIMEFieldEntry MIMEContentField[kMIMEContentFieldCount] = {
    {"Content-Base:", 16}, {"Content-Disposition:", 32}, {"Content-ID:", 64}, {"Content-Transfer-Encoding:", 128},
    {"Content-Type:", 256},
};

}  // extern "C"

namespace vex::msg {
namespace {

// FieldName - Line up to and including its first colon; empty without one
std::string_view FieldName(const char *line) {
  if (line == nullptr) return {};
  const char *colon = std::strchr(line, ':');
  if (colon == nullptr) return {};
  return std::string_view(line, static_cast<size_t>(colon - line) + 1);
}

// SameName - a field name equal to a table name, case ignored
bool SameName(std::string_view field, const char *name) {
  return std::strlen(name) == field.size() && StartsWithNoCase(field, name);
}

// MatchMIMETable - look a field name up in one of the MIME tables
int MatchMIMETable(const char *line, const MIMEFieldEntry *table, int rows, uint32_t *value) {
  const std::string_view field = FieldName(line);
  if (field.empty()) return kInvalidArgument;
  for (int row = 0; row < rows; ++row) {
    if (!SameName(field, table[row].Name)) continue;
    if (value != nullptr) *value = table[row].Value;
    return kOk;
  }
  return kInvalidArgument;
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// RFC822IsHeaderField - the line's field is one the library knows
VEX_API int RFC822IsHeaderField(const char *Line) {
  const std::string_view field = vex::msg::FieldName(Line);
  if (field.empty()) return kInvalidArgument;
  for (const RFCFieldEntry &row : RFCField) {
    if (vex::msg::SameName(field, row.Name)) return kOk;
  }
  return kInvalidArgument;
}

// RFC822MatchHeaderField - the line's field is one of the masked rows
VEX_API int RFC822MatchHeaderField(const char *Line, uint32_t Mask, uint32_t *Bit) {
  const std::string_view field = vex::msg::FieldName(Line);
  if (field.empty() || Mask == 0) return kInvalidArgument;
  if ((Mask & (Mask - 1)) == 0) {
    // One field asked for: compare straight against its row.
    const RFCFieldEntry &row = RFCField[__builtin_ctz(Mask)];
    if (!vex::msg::EqualOverNoCase(Line, row.Name, field.size())) return kInvalidArgument;
    if (Bit != nullptr) *Bit = Mask;
    return kOk;
  }
  for (const RFCFieldEntry &row : RFCField) {
    if ((Mask & row.Value) == 0 || !vex::msg::SameName(field, row.Name)) continue;
    if (Bit != nullptr) *Bit = row.Value;
    return kOk;
  }
  return kInvalidArgument;
}

// RFC822MatchMIMEField - the line's field is a MIME field
VEX_API int RFC822MatchMIMEField(const char *Line, uint32_t *Value) {
  return vex::msg::MatchMIMETable(Line, MIMEField, kMIMEFieldCount, Value);
}

// RFC822MatchMIMEContentField - the line's field describes a part's content
VEX_API int RFC822MatchMIMEContentField(const char *Line, uint32_t *Value) {
  return vex::msg::MatchMIMETable(Line, MIMEContentField, kMIMEContentFieldCount, Value);
}

// RFC822LoadGlobals - the tables are constant
VEX_API int RFC822LoadGlobals(void) { return kOk; }

// RFC822UnloadGlobals - the tables are constant
VEX_API int RFC822UnloadGlobals(void) { return kOk; }

}  // extern "C"
