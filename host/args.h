// args.h - command-line options of vexhost's commands.
#ifndef VEX_HOST_ARGS_H
#define VEX_HOST_ARGS_H

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

struct OptionSpec {
  std::string_view name;  // with its dashes: "--home"
  bool takes_value;
};

// Options and operands of one command.  Options may come anywhere before a
// lone "--"; "--name=value" and "--name value" are both accepted; a lone "-"
// is an operand (standard input).  A repeated option keeps every value.
class Args {
 public:
  // Parses argv[first..argc).  False with error() set for an unknown option
  // or a missing value.
  bool Parse(int argc, char **argv, int first, std::initializer_list<OptionSpec> specs);

  bool Has(std::string_view name) const { return values_.count(std::string(name)) != 0; }
  // Last value of the option, or fallback when absent.
  std::string Get(std::string_view name, std::string_view fallback = {}) const;
  const std::vector<std::string> &All(std::string_view name) const;
  const std::vector<std::string> &operands() const { return operands_; }
  const std::string &error() const { return error_; }

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
  std::vector<std::string> operands_;
  std::string error_;
};

}  // namespace vex::host

#endif  // VEX_HOST_ARGS_H
