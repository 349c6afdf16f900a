// templates_internal.h - the pieces of template expansion shared by its files.
#pragma once

#include <string>
#include <string_view>

#include "vex/msg.h"
#include "vex/templates.h"

namespace vex::templates {

// One run of DoVariables: the messages, the account, where the template
// stands and the first failure of writing the outgoing message.
struct Expansion {
  int tag = 0;
  MGContext *in = nullptr;
  MGContext *out = nullptr;
  const char *user = nullptr;
  const char *domain = nullptr;
  bool body = false;  // past the template's empty line
  int error = 0;      // first failure of building the outgoing message

  // Records a failure unless an earlier one is recorded already.
  void fail(int code) {
    if (error == 0) error = code;
  }
  // Writes one body line of the outgoing message.
  void write_line(const char *text);
};

// What a variable did.
enum class Outcome {
  kInsert,  // insert the value in place of the token
  kRemove,  // the token vanishes
  kLine     // the variable used the whole template line: it is not emitted
};

// The value of variable name (lower case) with its argument.
Outcome variable_value(Expansion &run, std::string_view name, std::string_view argument, std::string &value);

// The number of messages of an account's folder, or the text standing in for it.
std::string mailbox_count(const char *user, const char *domain, std::string_view folder);

}  // namespace vex::templates
