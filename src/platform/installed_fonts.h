#pragma once

#include <optional>
#include <string>

namespace platform {

// The file of the font installed on the system (as fontconfig knows it) whose PostScript name is
// exactly `postScriptName`, letter case, blanks and hyphens included (fontconfig's own matching of
// names is loose, so its list is indexed by the exact names). When several installed files have
// the name, the first in byte order of their paths is given, so the answer does not depend on
// fontconfig's order. The configuration is loaded and listed once per process.
std::optional<std::string> FindInstalledFontFile(const std::string& postScriptName);

}  // namespace platform
