#pragma once

#include <cstddef>
#include <cstdint>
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

// Where the face offsets of a collection from CollectionClaimingFaces point after the first.
enum class OtherFaceOffsets {
  kFirstFace,    // at the first face again
  kIntoPadding,  // each at its own place in the padding, where no font is
};

// A TrueType collection that claims `count` faces, padded to the size FreeType asks of a
// collection that claims so many (32 bytes a face). Its first face is a font named by `naming`.
std::string CollectionClaimingFaces(const FontNaming& naming, std::uint32_t count, OtherFaceOffsets others);

// `count` faces whose family names are `familyLength` characters long and differ in their first
// three ("100FFF...", "101FFF...", ...), with the full names "Face 100", "Face 101", ... and the
// PostScript names "Face-100", "Face-101", ...: names far longer than any font's.
std::vector<FontNaming> LongNamedFaces(int count, std::size_t familyLength);

// Writes `bytes` to `path` (creating its folders) and returns the path.
std::filesystem::path WriteFontFile(const std::filesystem::path& path, const std::string& bytes);
std::filesystem::path WriteTrueTypeFont(const std::filesystem::path& path, const std::string& family,
                                        const std::string& postScriptName);

}  // namespace testing_support
