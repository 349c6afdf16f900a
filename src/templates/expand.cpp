// expand.cpp - turning a template, line by line, into an outgoing message.

#include <algorithm>
#include <string>
#include <string_view>

#include "msg/msg_internal.h"
#include "templates/templates_internal.h"
#include "vex/codes.h"
#include "vex/fh.h"
#include "vex/msg.h"

namespace vex::templates {
namespace {

constexpr size_t kLineMax = kTemplateLineSize - 1;

// is_name - letters, digits, "-" and "_", at most kTemplateNameMax of them
bool is_name(std::string_view name) {
  if (name.empty() || name.size() > kTemplateNameMax) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// single_line - a value with every run of CR and LF unfolded: dropped before
// white space, one space otherwise, so it never adds a line of its own
std::string single_line(const std::string &value) {
  if (value.find_first_of("\r\n") == std::string::npos) return value;
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    if (value[i] != '\r' && value[i] != '\n') {
      out += value[i++];
      continue;
    }
    while (i < value.size() && (value[i] == '\r' || value[i] == '\n')) ++i;
    if (i < value.size() && value[i] != ' ' && value[i] != '\t' && !out.empty()) out += ' ';
  }
  return out;
}

// expand_line - replace the line's variables, leftmost first; false when a
// variable used the whole line
bool expand_line(Expansion &run, std::string &line) {
  std::string value;
  size_t from = 0;
  for (;;) {
    const size_t open = line.find('%', from);
    if (open == std::string::npos) return true;
    const size_t close = line.find('%', open + 1);
    if (close == std::string::npos) return true;  // a lone "%" stays as written
    const std::string_view token(line.data() + open + 1, close - open - 1);
    const size_t colon = token.find(':');
    const std::string_view name = token.substr(0, colon);
    if (!is_name(name)) {
      from = close;  // this "%" is text; the next may open a variable
      continue;
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return msg::Lower(c); });
    const std::string_view argument = colon == std::string_view::npos ? std::string_view() : token.substr(colon + 1);
    value.clear();
    switch (variable_value(run, lower, argument, value)) {
      case Outcome::kLine:
        return false;
      case Outcome::kRemove:
        value.clear();
        break;
      case Outcome::kInsert:
        value = single_line(value);
        break;
    }
    line.replace(open, close - open + 1, value);
    if (line.size() > kLineMax) line.resize(kLineMax);
    // What was inserted is never read as variables again.
    from = std::min(open + value.size(), line.size());
  }
}

// emit_header_line - a finished header line into the outgoing header
void emit_header_line(Expansion &run, std::string &line) {
  if (!line.empty() && line[0] == '-') {
    line.erase(0, 1);
    if (line.empty()) return;
  }
  const int code = line.find(": ") != std::string::npos
                       ? MGReplaceInHeader(run.tag, run.out, line.c_str(), 1, 0, 1)
                       : MGAddHeaderClause(run.tag, run.out, line.c_str(), msg::MaxLineLen(), 1);
  if (code != kOk) run.fail(code);
}

// write_header - the outgoing header into a fresh temporary file; false when it failed
bool write_header(Expansion &run) {
  run.body = true;
  GetTempName(run.out->FileName, sizeof run.out->FileName);
  const int code = MGWriteHeader(run.tag, nullptr, run.out->Owner, run.out->FileName, run.out, nullptr);
  if (code != kOk) {
    run.fail(code);
    return false;
  }
  // An empty header is still one empty line, or the body's first lines
  // would be read as the header.
  if (run.out->HeaderHead == nullptr) run.write_line("");
  return run.error == kOk;
}

}  // namespace

// Expansion::write_line - one body line, the first failure kept
void Expansion::write_line(const char *text) {
  if (out->Handle == nullptr) {
    fail(kFileNotOpen);
    return;
  }
  const int code = FHWriteFileCR(out->Handle, text, nullptr);
  if (code != kOk) fail(code);
}

}  // namespace vex::templates

extern "C" {

// DoVariables - an outgoing message from a template and an incoming message
VEX_API int DoVariables(int Tag, MGContext *Incoming, const TextString *Template, MGContext *Outgoing,
                        const char *User, const char *Domain) {
  using namespace vex::templates;
  if (Incoming == nullptr || Outgoing == nullptr) return kInvalidArgument;
  Expansion run;
  run.tag = Tag;
  run.in = Incoming;
  run.out = Outgoing;
  run.user = User;
  run.domain = Domain;
  if (Template != nullptr && Incoming->HeaderHead == nullptr) MGReadHeader(Tag, Incoming, nullptr);
  std::string line;
  for (const TextString *node = Template; node != nullptr && run.error == kOk; node = node->next) {
    const std::string_view text(node->text);
    if (!run.body && text.empty()) {
      if (!write_header(run)) break;
      continue;
    }
    line.assign(text.substr(0, kTemplateLineSize - 1));
    if (!expand_line(run, line)) continue;
    if (run.body) {
      run.write_line(line.c_str());
    } else {
      emit_header_line(run, line);
    }
  }
  if (Template != nullptr && !run.body && run.error == kOk) write_header(run);
  if (Outgoing->Handle != nullptr && Outgoing->Handle->CROpen) {
    const int flushed = FHFlushFileCR(Outgoing->Handle);
    if (flushed != kOk) run.fail(flushed);
  }
  const int closed = MGCloseHandle(Tag, Outgoing);
  return run.error != kOk ? run.error : closed;
}

}  // extern "C"
