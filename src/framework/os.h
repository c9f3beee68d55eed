#pragma once

#include <filesystem>
#include <string>

namespace fw {

// The system's own words for an errno value, as shown in error messages.
std::string SystemReason(int errorNumber);

// The running executable's own file (what /proc/self/exe leads to), read once; empty when the
// system cannot tell.
std::filesystem::path ExecutablePath();

// The folder of the running executable, where the program's resources and helper tools are
// installed; empty when the system cannot tell.
std::filesystem::path ExecutableFolder();

// The user's data folder: $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share;
// empty when neither variable is set to an absolute path. A relative or empty value is no folder
// the user meant, and the XDG rules say to ignore it. The path is given as the variables make it,
// its links not resolved.
std::filesystem::path UserDataFolder();

}  // namespace fw
