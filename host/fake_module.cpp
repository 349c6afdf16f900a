// fake_module.cpp - a stand-in list-manager module for vexhost's tests.
//
// It calls the host's services the way the real module does: it finds the
// table through the context's thread-local slot, logs an event (slot 1),
// writes a reply file into TempDir, submits it (slot 0) and deletes it.  A
// message holding the line "FAIL" makes MailExtension return 5.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "vex/domain.h"
#include "vex/host.h"
#include "vorrel/tls.h"

namespace {

constexpr int kFailure = 5;
constexpr int kNoTable = 2;
constexpr int kNotAttached = 3;

std::atomic<int> g_attached{0};
std::atomic<unsigned> g_replies{0};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) DomainRecord *Domain = nullptr;
__attribute__((visibility("default"))) int MaxDomain = 0;
__attribute__((visibility("default"))) char TempDir[256];

// DllMain - remember the process attach
__attribute__((visibility("default"))) int32_t DllMain(void *, uint32_t reason, void *) {
  if (reason == kDllProcessAttach) g_attached = 1;
  if (reason == kDllProcessDetach) g_attached = 0;
  return 1;
}

// MailExtension - log, reply, submit, delete
__attribute__((visibility("default"))) int MailExtension(HostContext *context) {
  if (g_attached.load() == 0) return kNotAttached;
  auto *table = static_cast<HostService *>(TlsGetValue(context->ServiceSlot));
  if (table == nullptr) return kNoTable;
  std::ifstream in(context->MessagePath, std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  if (body.str().find("\nFAIL") != std::string::npos) return kFailure;

  char event[1024];
  std::snprintf(event, sizeof event, "fake %s from %s domains=%d first=%s type=%u", context->EnvelopeRecipient,
                context->EnvelopeSender, MaxDomain, MaxDomain > 0 ? Domain[0].Name : "-",
                MaxDomain > 0 ? static_cast<unsigned>(Domain[0].Type) : 0u);
  reinterpret_cast<HostLogEventProc>(table[kHostLogEventSlot])(2, 3350, event);

  const std::string reply = std::string(TempDir) + "reply" + std::to_string(g_replies.fetch_add(1)) + "-" +
                            std::to_string(context->SubmitContext) + ".qbx";
  {
    std::ofstream out(reply, std::ios::binary);
    out << "From: " << context->EnvelopeRecipient << "\r\nTo: " << context->EnvelopeSender
        << "\r\nSubject: Message Processing Results.\r\n\r\nseen " << context->MessagePath << "\r\n";
  }
  reinterpret_cast<HostSubmitProc>(table[kHostSubmitSlot])(reply.c_str(), "null@example.com",
                                                            context->EnvelopeSender, context->SubmitContext);
  std::remove(reply.c_str());
  return 0;
}

}  // extern "C"
