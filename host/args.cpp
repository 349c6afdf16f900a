// args.cpp - command-line options of vexhost's commands.
#include "args.h"

namespace vex::host {

// Args::Parse - split argv into options and operands
bool Args::Parse(int argc, char **argv, int first, std::initializer_list<OptionSpec> specs) {
  // Becomes true at the first lone "--". From then on every word, including "-h", is an operand.
  bool options_done = false;
  for (int i = first; i < argc; ++i) {
    std::string_view word = argv[i];
    // "-h" is "--help" wherever a command takes --help.
    if (!options_done && word == "-h") {
      // "-h" is rewritten only when this command's specs include --help. Elsewhere it stays "-h"
      // and is refused below as an unknown option.
      for (const OptionSpec &candidate : specs) {
        if (candidate.name == "--help") word = "--help";
      }
    }
    // Operands are words of one character, words not starting with "-", and a lone "-". A word
    // such as "-2" therefore counts as an option and fails as unknown unless it follows "--".
    if (options_done || word.size() < 2 || word[0] != '-' || word == "-") {
      operands_.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_done = true;
      continue;
    }
    std::string_view name = word;
    std::string_view inline_value;
    bool has_inline = false;
    // Only long options split at the first "=", so "--home=/h" gives the name "--home" and the
    // value "/h", and the value may itself contain "=".
    if (const size_t eq = word.find('='); eq != std::string_view::npos && word.starts_with("--")) {
      name = word.substr(0, eq);
      inline_value = word.substr(eq + 1);
      has_inline = true;
    }
    const OptionSpec *spec = nullptr;
    // If two specs share a name, the last one wins.
    for (const OptionSpec &candidate : specs) {
      if (candidate.name == name) spec = &candidate;
    }
    if (spec == nullptr) {
      error_ = "unknown option " + std::string(name);
      return false;
    }
    // The slot exists for flags too. Each flag use adds an empty string, so Has turns true and All
    // counts the repetitions.
    std::vector<std::string> &slot = values_[std::string(name)];
    if (!spec->takes_value) {
      if (has_inline) {
        error_ = "option " + std::string(name) + " takes no value";
        return false;
      }
      slot.emplace_back();
      continue;
    }
    if (has_inline) {
      slot.emplace_back(inline_value);
    } else if (i + 1 < argc) {
      slot.emplace_back(argv[++i]);
    } else {
      error_ = "option " + std::string(name) + " needs a value";
      return false;
    }
  }
  return true;
}

// Args::Get - last value of an option
std::string Args::Get(std::string_view name, std::string_view fallback) const {
  const auto found = values_.find(name);
  // An absent option, or one whose slot was created but left empty, gives the fallback.
  if (found == values_.end() || found->second.empty()) return std::string(fallback);
  return found->second.back();
}

// Args::All - every value of an option
const std::vector<std::string> &Args::All(std::string_view name) const {
  // The static empty vector lets All return a reference for an absent option that stays valid
  // after the call.
  static const std::vector<std::string> kNone;
  const auto found = values_.find(name);
  return found == values_.end() ? kNone : found->second;
}

}  // namespace vex::host
