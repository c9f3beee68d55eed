#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// What a generated font calls itself. The full name defaults to the family and the style.
struct FontNaming {
  std::string family;
  std::string postScriptName;
  std::string style = "Regular";
  std::string fullName = {};  // empty: family + " " + style
};

// A minimal but complete TrueType font (head, hhea, maxp, OS/2, name, cmap, post, loca, glyf,
// hmtx, with correct checksums) holding a .notdef glyph and a glyph for "A". FreeType and
// fontconfig read it like any installed font.
std::string TrueTypeFont(const FontNaming& naming);
std::string TrueTypeFont(const std::string& family, const std::string& postScriptName);

// A TrueType collection with one face for each entry of `faces`, in that order.
std::string TrueTypeCollection(const std::vector<FontNaming>& faces);

// Writes `bytes` to `path` (creating its folders) and returns the path.
std::filesystem::path WriteFontFile(const std::filesystem::path& path, const std::string& bytes);
std::filesystem::path WriteTrueTypeFont(const std::filesystem::path& path, const std::string& family,
                                        const std::string& postScriptName);

}  // namespace testing_support
