/*
 * vex/codes.h - result codes and buffer sizes shared by the whole library.
 *
 * Operations return 0 for success, otherwise one of these codes.  The numbers
 * are what callers and stored data expect; code says the names.
 */
#ifndef VEX_CODES_H
#define VEX_CODES_H

enum VexResult {
  kOk = 0,
  kModuleNotReady = 2,
  kOutOfMemory = 26,
  kEndOfFile = 35,
  kNotFound = 56,
  kTooFewSlots = 71,
  kFileNotOpen = 98,
  kInvalidArgument = 112,
  kBadHandle = 115
};

enum VexSize {
  kPathSize = 256,
  kAddressPartSize = 256,
  kHeaderWork = 10240,
  kFormatLine = 10368
};

#endif /* VEX_CODES_H */
