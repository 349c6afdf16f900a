// name_word.cpp - pick the address word out of a line.

#include <cstring>

#include "vex/addr.h"
#include "vex/codes.h"
#include "vex/text.h"

// GetNameFromString - the first word holding an "@", else the last word
char *GetNameFromString(const char *Text, char *Out, int OutSize) {
  if (Out == nullptr || OutSize < 1) {
    return Out;
  }
  Out[0] = '\0';
  if (Text == nullptr || Text[0] == '\0') {
    return Out;
  }
  char line[kAddressPartSize];
  Strcpy(line, Text, kAddressPartSize);
  char *words[kAddrNameWords];
  int count = kAddrNameWords;
  ParseLine(line, words, &count, " ,:<>", 0);
  if (count <= 0) {
    return Out;
  }
  const char *pick = words[count - 1];
  for (int i = 0; i < count; ++i) {
    const char *at = strchr(words[i], '@');
    if (at != nullptr && at != words[i]) {
      pick = words[i];
      break;
    }
  }
  Strcpy(Out, pick, OutSize);
  return Out;
}
