#pragma once

#include <filesystem>

// Where the font editor Glyphs 3 keeps the fonts it test-installs: the folder "Temp" in its folder
// "Glyphs 3" in the user's data folder. The path is the editor's side of the system rather than
// anything of this program, so it lives with the platform, where the program, its tools and their
// tests all reach it without reaching into one another.

namespace platform {

inline constexpr const char* kGlyphsFolderName = "Glyphs 3";
inline constexpr const char* kGlyphsTempFolderName = "Temp";

// The Temp folder below `dataFolder`, for callers that work with paths rather than folder items.
inline std::filesystem::path GlyphsTempFolder(const std::filesystem::path& dataFolder) {
  return dataFolder / kGlyphsFolderName / kGlyphsTempFolderName;
}

}  // namespace platform
