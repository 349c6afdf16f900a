// template_test_support.cpp - homes, message files and templates for the tests.
#include "template_test_support.h"

#include <fstream>
#include <sstream>

#include <cstdio>

#include "vex/fh.h"
#include "vex/mum.h"
#include "vex/templates.h"

namespace vex::templates::test {

// TemplateHome::TemplateHome - a home with the file store and a TempDir
TemplateHome::TemplateHome() : retries_(FileRetryCount) {
  FileRetryCount = 0;
  home_.ChooseType(2);
  loaded_ = home_.Install(VEX_PLUGIN_FILE, "qbxuserfile.so") && LoadMUMDLL() == 1;
  std::snprintf(TempDir, sizeof TempDir, "%s", home_.base().c_str());
}

// TemplateHome::~TemplateHome - forget TempDir and the retries; the home removes the rest
TemplateHome::~TemplateHome() {
  TempDir[0] = '\0';
  FileRetryCount = retries_;
}

// TemplateHome::WriteFile - lines with CR LF
std::string TemplateHome::WriteFile(const std::string &name, const Lines &lines) const {
  const std::string path = home_.base() + name;
  std::ofstream(path, std::ios::binary) << CrLf(lines);
  return path;
}

// Template::Template - one node per line
Template::Template(const Lines &lines) {
  for (const std::string &line : lines) AddTextString(&head, &tail, line.c_str());
}

// Template::lines - the list's lines
Lines Template::lines() const {
  Lines out;
  for (const TextString *node = head; node != nullptr; node = node->next) out.emplace_back(node->text);
  return out;
}

// Render - DoVariables over a message file; the outgoing text
int Render(const Template &tmpl, const std::string &incoming, const char *user, const char *domain, std::string *out) {
  MGContext in;
  MGContext message;
  MGInit(0, &in, nullptr, 0);
  MGInit(0, &message, nullptr, 0);
  std::snprintf(in.FileName, sizeof in.FileName, "%s", incoming.c_str());
  const int code = DoVariables(0, &in, tmpl.head, &message, user, domain);
  std::ifstream file(message.FileName, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  *out = text.str();
  MGCloseHandle(0, &in);
  MGRelease(0, &in, 0);
  MGRelease(0, &message, 1);
  return code;
}

// CrLf - lines as a message file holds them
std::string CrLf(const Lines &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\r\n";
  return out;
}

}  // namespace vex::templates::test
