#pragma once

#include <filesystem>
#include <string>

namespace fw {

// The system's own words for an errno value, as shown in error messages.
std::string SystemReason(int errorNumber);

// The folder of the running executable, where the program's resources and helper tools are
// installed; empty when the system cannot tell.
std::filesystem::path ExecutableFolder();

}  // namespace fw
