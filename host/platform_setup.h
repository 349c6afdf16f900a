// platform_setup.h - pointing the platform layer at a home.
#ifndef VEX_HOST_PLATFORM_SETUP_H
#define VEX_HOST_PLATFORM_SETUP_H

#include <string>

#include "home.h"
#include "vex/core.h"

namespace vex::host {

// Registry keys and values the module reads at start.
inline constexpr char kParametersKey[] = VEX_PARAMETERS_KEY;
inline constexpr char kPrivateKey[] = VEX_PRIVATE_KEY;
inline constexpr char kBaseDirValue[] = "BaseDir";
inline constexpr char kPluginTypeValue[] = "MUMDLLType";

// The user-manager plug-ins, by "MUMDLLType".
enum PluginType : unsigned { kRegistryStore = 1, kFileStore = 2 };
inline constexpr char kRegistryPlugin[] = "qbxuserreg.so";
inline constexpr char kFilePlugin[] = "qbxuserfile.so";

// Points the platform layer at the home: its registry database, and
// VORREL_LOCKDIR at <home>/locks.  Then writes "BaseDir" (<home>/base/),
// so a home that was moved still names its own base directory.  False
// with *error set when the registry cannot be written.
bool UseHome(const Home &home, std::string *error);

// Writes "MUMDLLType".
bool SetPluginType(unsigned type, std::string *error);

}  // namespace vex::host

#endif  // VEX_HOST_PLATFORM_SETUP_H
