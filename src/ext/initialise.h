// initialise.h - pieces of the module's one-time set-up, for its tests.
#pragma once

namespace vex::ext {

// Reads the registry's "BaseDir" into CorvaneBaseDir ("/" appended when
// missing) and copies it into BaseDir.  When the key cannot be opened
// CorvaneBaseDir is left empty and BaseDir as it was.
void ReadBaseDirectory();

// When TempDir is empty and CorvaneBaseDir is not: TempDir becomes
// CorvaneBaseDir "tmp/", and the folder is created when missing.
void DeriveTempDirectory();

}  // namespace vex::ext
