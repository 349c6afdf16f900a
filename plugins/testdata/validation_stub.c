/*
 * validation_stub.c - a validation library for the user database's tests.
 * It knows one account, "outside" of "example.com", with the password
 * "outside-pass" and the mailbox "/mail/outside.mbx".  Built once as it is
 * and once without VerifyUser (VEX_STUB_NO_VERIFY_USER), which the module
 * must refuse to load, and once with the domain's lists (VEX_STUB_LISTS).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STUB_EXPORT __attribute__((visibility("default")))

enum { kStubUnknownUser = 7, kStubWrongPassword = 8 };

static int init_logging_calls;
static char changed_to[128];

static int Known(const char *name, const char *domain) {
  return strcmp(name, "outside") == 0 && strcmp(domain, "example.com") == 0;
}

#ifndef VEX_STUB_NO_VERIFY_USER
STUB_EXPORT int VerifyUser(const char *name, const char *domain, int *kind) {
  if (!Known(name, domain)) return kStubUnknownUser;
  *kind = 0;
  return 0;
}
#endif

STUB_EXPORT int VerifyPassword(const char *name, const char *domain, const char *clear) {
  if (!Known(name, domain)) return kStubUnknownUser;
  return strcmp(clear, "outside-pass") == 0 ? 0 : kStubWrongPassword;
}

STUB_EXPORT int ChangePassword(const char *name, const char *domain, const char *old_password,
                               const char *new_password) {
  if (!Known(name, domain)) return kStubUnknownUser;
  if (strcmp(old_password, "outside-pass") != 0) return kStubWrongPassword;
  snprintf(changed_to, sizeof(changed_to), "%s", new_password);
  return 0;
}

STUB_EXPORT int GetMailboxName(const char *name, const char *domain, char *mailbox) {
  if (!Known(name, domain)) return kStubUnknownUser;
  snprintf(mailbox, 120, "/mail/outside.mbx");
  return 0;
}

STUB_EXPORT int GetErrorMessage(int code, char *text) {
  snprintf(text, 1024, code == kStubUnknownUser ? "no such user" : "wrong password");
  return 0;
}

STUB_EXPORT int InitLogging(void *log, void *record, void *argument) {
  (void)record;
  (void)argument;
  if (log != NULL) ++init_logging_calls;
  return 0;
}

#ifdef VEX_STUB_LISTS
/* The lists of "example.com": its user "outside" and "pop" (which the
 * enumeration tests also give a record of the plug-in), and one alias. */
static int List(const char *domain, const char *names, int count, char **list, int *listed) {
  *list = NULL;
  *listed = 0;
  if (strcmp(domain, "example.com") != 0) return kStubUnknownUser;
  *list = strdup(names);
  *listed = count;
  return *list == NULL ? kStubUnknownUser : 0;
}
STUB_EXPORT int ListUserDomain(const char *domain, char **list, int *count) {
  return List(domain, "outside:pop:", 2, list, count);
}
STUB_EXPORT int ListAliasDomain(const char *domain, char **list, int *count) {
  return List(domain, "outalias:", 1, list, count);
}
STUB_EXPORT int ListUserFree(char *list) {
  free(list);
  return 0;
}
#endif

/* For the tests: how often InitLogging was called, and the last new password. */
STUB_EXPORT int StubInitLoggingCalls(void) { return init_logging_calls; }
STUB_EXPORT const char *StubChangedTo(void) { return changed_to; }
