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

// `path` taken from the current folder when it is relative (the root stands for the current
// folder when the system cannot give it), else `path` itself. Nothing else in it is changed, and
// no link is followed: a "." or ".." is left for the system to resolve when the path is used.
// That is the one meaning that holds for every path: after a symbolic link, ".." leads to the
// parent of the link's target, not back to the folder that holds the link, so taking it away with
// the name before it, by the text alone, could name another file than the one the caller named.
std::string AbsolutePath(const std::string& path);

// The value of the environment variable `name` when it is an absolute path; empty when it is
// unset, empty or relative. A relative value would name another folder for every folder a program
// is started from, so it is no folder the user meant: the XDG rules say to ignore it.
std::filesystem::path AbsolutePathVariable(const char* name);

// The user's data folder: $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share;
// empty when neither variable is set to an absolute path. A relative or empty value is no folder
// the user meant, and the XDG rules say to ignore it. The path is given as the variables make it,
// its links not resolved.
std::filesystem::path UserDataFolder();

}  // namespace fw
