#pragma once

#include <filesystem>

namespace fw {

// What the tests change of the localised-text lookup of localization.h: the folder its .po files
// are read from, so that a test can give it localisations of its own. A normal run reads those
// beside the executable.

// Makes `folder` the resource folder; an empty path puts the default, the executable's folder,
// back in place.
void SetResourceFolder(const std::filesystem::path& folder);

}  // namespace fw
