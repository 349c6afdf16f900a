// template_test_support.h - a home with a loaded user store, message files
// and templates for the template and counter tests.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"
#include "vex/msg.h"
#include "vex/text.h"

namespace vex::templates::test {

using Lines = std::vector<std::string>;

// A fresh home (registry, base directory, TempDir) with the file store
// plug-in loaded.  FileRetryCount is 0 meanwhile: nothing else holds the
// files, and a missing one must fail at once, not after 20 seconds.
class TemplateHome {
 public:
  TemplateHome();
  ~TemplateHome();
  TemplateHome(const TemplateHome &) = delete;
  TemplateHome &operator=(const TemplateHome &) = delete;

  const std::string &base() const { return home_.base(); }
  bool loaded() const { return loaded_; }
  // Writes a file under the base directory from lines joined by CR LF; its path.
  std::string WriteFile(const std::string &name, const Lines &lines) const;

 private:
  plugintest::Home home_;
  bool loaded_ = false;
  int retries_;
};

// A template list built from lines, freed at the end.
struct Template {
  TextString *head = nullptr;
  TextString *tail = nullptr;
  explicit Template(const Lines &lines);
  Template() = default;
  ~Template() { FreeTextStrings(&head, &tail); }
  Template(const Template &) = delete;
  Template &operator=(const Template &) = delete;
  Lines lines() const;
};

// Renders template over the message file incoming for user@domain; the
// outgoing file's text in *out.  DoVariables' result.
int Render(const Template &tmpl, const std::string &incoming, const char *user, const char *domain, std::string *out);

// Lines joined by CR LF, each ended by one.
std::string CrLf(const Lines &lines);

}  // namespace vex::templates::test
