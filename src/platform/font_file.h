#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The names of one face of a font file, as the font itself states them. A name the font does not
// state is empty.
struct FontFaceNames {
  std::string family;
  std::string full;
  std::string postScript;

  bool operator==(const FontFaceNames&) const = default;
};

// Every face FreeType can open in `bytes`, in face order (a TrueType or OpenType collection gives
// one entry per face). An empty result means the bytes hold no readable font. Whatever the bytes,
// this returns: it is the entry point the fuzz target calls.
std::vector<FontFaceNames> ReadFontFaces(std::string_view bytes);

// The same for a file. Only a regular file is read (a folder, a pipe or a device holds no font
// here, and reading a pipe could block); a file that cannot be read holds no readable font.
std::vector<FontFaceNames> ReadFontFile(const std::filesystem::path& path);

}  // namespace platform
