#pragma once

#include <filesystem>

namespace platform {

// The folders that hold the font registries of the two scopes that outlive a process. With
// `create`, missing folders are made (0700); without, a folder that does not exist yet is given
// as it is, for a reader to find no registry there.
//
// The session's registry lives in the login session's runtime folder ($XDG_RUNTIME_DIR, when
// set to an absolute path), which the system empties when the session ends. Without one, it
// lives in a private folder of the user's under the temporary folder: the folder that TMPDIR (or
// else TMP, TEMP or TEMPDIR) names when that is an absolute path to a folder, else /tmp. Either
// folder is refused (FontRegistryException naming it) unless it is a real folder, the user's own
// and open to the user alone, since whoever controls it chooses which files this user's programs
// take for fonts.
std::filesystem::path SessionRegistryFolder(bool create);

// The persistent registry lives in the user's data folder ($XDG_DATA_HOME when set to an
// absolute path, else ~/.local/share).
std::filesystem::path PersistentRegistryFolder(bool create);

inline constexpr const char* kRegistryFileName = "fonts.registry";

}  // namespace platform
