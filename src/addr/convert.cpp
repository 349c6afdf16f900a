// convert.cpp - join a user and a domain into an address.

#include <cstring>

#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/text.h"

// ConvertToAddress - "user@domain", quoting a user with blanks
int ConvertToAddress(const char *LocalPart, const char *DomainPart, char *Out, int OutSize) {
  if (Out == nullptr || OutSize < 1) {
    return kOk;
  }
  const char *user = LocalPart != nullptr ? LocalPart : "";
  Out[0] = '\0';
  const bool quote = strchr(user, ' ') != nullptr && user[0] != '"';
  if (quote) Strcat(Out, "\"", OutSize);
  Strcat(Out, user, OutSize);
  if (quote) Strcat(Out, "\"", OutSize);
  if (DomainPart != nullptr && DomainPart[0] != '\0') {
    Strcat(Out, "@", OutSize);
    Strcat(Out, DomainPart, OutSize);
  }
  return kOk;
}
