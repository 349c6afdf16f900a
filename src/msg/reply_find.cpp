// reply_find.cpp - whom to answer: the sender and reply-address searches
// over an incoming header.
#include <strings.h>

#include <cstring>
#include <string_view>

#include "msg/msg_internal.h"
#include "vex/addr.h"
#include "vex/mime.h"

namespace vex::msg {
namespace {

enum class Field { kOther, kReplyTo, kReply, kFrom, kSender };

struct FieldName {
  std::string_view name;
  Field field;
};

// None of these names is a prefix of another, so their order is free.
constexpr FieldName kFields[] = {
    {"Reply-To:", Field::kReplyTo}, {"Reply:", Field::kReply}, {"From:", Field::kFrom}, {"Sender:", Field::kSender}};

// Classify - which answer field a clause is, and where its value begins
Field Classify(const char *clause, const char **value) {
  const std::string_view text(clause);
  for (const FieldName &f : kFields) {
    if (StartsWithNoCase(text, f.name)) {
      const char *rest = clause + f.name.size();
      while (IsBlank(*rest)) ++rest;
      *value = rest;
      return f.field;
    }
  }
  return Field::kOther;
}

// Walks the header list clause by clause, unfolded, up to its first empty line.
class ClauseWalk {
 public:
  ClauseWalk(int logNo, const MGContext *ctx) : log_no_(logNo), node_(ctx->HeaderHead) {}

  // The next clause, or null at the end.
  const char *Next() {
    if (node_ == nullptr || node_->text[0] == '\0') return nullptr;
    node_ = MGGetHeaderClause(log_no_, node_, clause_, sizeof clause_);
    return clause_;
  }

 private:
  int log_no_;
  TextString *node_;
  char clause_[kMGReplyLine];
};

// SenderOf - the address a taken clause of the sender search gives
void SenderOf(const char *value, char *out, int outSize) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  user[0] = '\0';
  domain[0] = '\0';
  InterpretAddress(value, user, domain);
  if (domain[0] != '\0') {
    Snprintf(out, outSize, "%s@%s", user, domain);
  } else if (user[0] != '\0' && strcasecmp(user, "null") != 0) {
    CopyOut(out, outSize, user);
  } else {
    out[0] = '\0';
  }
}

// ReplyToOf - the address, with its display name when asked, of a taken clause
void ReplyToOf(const char *value, int withName, const char *charset, char *out, int outSize) {
  char user[kAddressPartSize];
  char domain[kAddressPartSize];
  user[0] = '\0';
  domain[0] = '\0';
  InterpretAddress(value, user, domain);
  char name[kMGAddressWork];
  name[0] = '\0';
  if (withName) {
    InterpretNameEx(value, name, sizeof name, 0);
    MIMEDecodeRFC1522LineEx(charset, name, sizeof name);
  }
  if (user[0] == '\0' || domain[0] == '\0') {
    out[0] = '\0';
  } else if (name[0] != '\0') {
    Snprintf(out, outSize, "\"%s\" <%s@%s>", name, user, domain);
  } else {
    Snprintf(out, outSize, "%s@%s", user, domain);
  }
}

}  // namespace
}  // namespace vex::msg

extern "C" {

// MGFindSender - the address to answer, by field precedence
VEX_API int MGFindSender(int LogNo, MGContext *Ctx, int UseReplyTo, char *Out, int OutSize) {
  using vex::msg::Field;
  if (Out != nullptr && OutSize > 0) Out[0] = '\0';
  if (Ctx == nullptr || Out == nullptr) return kInvalidArgument;
  if (OutSize < 1) return kOk;
  bool seen_reply = false;
  bool seen_from = false;
  vex::msg::ClauseWalk walk(LogNo, Ctx);
  for (const char *clause = walk.Next(); clause != nullptr; clause = walk.Next()) {
    const char *value = nullptr;
    const Field field = vex::msg::Classify(clause, &value);
    if (field == Field::kReplyTo && UseReplyTo) {
      vex::msg::SenderOf(value, Out, OutSize);
      break;
    }
    if (field == Field::kReply) {
      vex::msg::SenderOf(value, Out, OutSize);
      seen_reply = true;
    } else if (field == Field::kFrom && !seen_reply) {
      vex::msg::SenderOf(value, Out, OutSize);
      seen_from = true;
    } else if (field == Field::kSender && !seen_reply && !seen_from) {
      vex::msg::SenderOf(value, Out, OutSize);
    }
  }
  if (Out[0] == '\0') vex::msg::CopyOut(Out, OutSize, Ctx->Sender);
  return kOk;
}

// MGFindReplyToEx - the reply address, with its display name when asked
VEX_API int MGFindReplyToEx(int LogNo, MGContext *Ctx, int FallBack, int WithName, const char *Charset, char *Out,
                            int OutSize) {
  using vex::msg::Field;
  if (Out != nullptr && OutSize > 0) Out[0] = '\0';
  if (Ctx == nullptr || Out == nullptr) return kInvalidArgument;
  if (OutSize < 1) return kOk;
  bool seen_reply = false;
  vex::msg::ClauseWalk walk(LogNo, Ctx);
  for (const char *clause = walk.Next(); clause != nullptr; clause = walk.Next()) {
    const char *value = nullptr;
    const Field field = vex::msg::Classify(clause, &value);
    if (field == Field::kReplyTo) {
      vex::msg::ReplyToOf(value, WithName, Charset, Out, OutSize);
      break;
    }
    if (field == Field::kReply) {
      vex::msg::ReplyToOf(value, WithName, Charset, Out, OutSize);
      seen_reply = true;
    } else if (field == Field::kFrom && !seen_reply) {
      vex::msg::ReplyToOf(value, WithName, Charset, Out, OutSize);
    }
  }
  if (FallBack && Out[0] == '\0') vex::msg::CopyOut(Out, OutSize, Ctx->Sender);
  return kOk;
}

// MGFindReplyTo - the reply address with its display name, no charset
VEX_API int MGFindReplyTo(int LogNo, MGContext *Ctx, int FallBack, char *Out, int OutSize) {
  return MGFindReplyToEx(LogNo, Ctx, FallBack, 1, nullptr, Out, OutSize);
}

}  // extern "C"
