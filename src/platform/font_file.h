#pragma once

#include <compare>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/file_descriptor.h"

namespace platform {

// The names of one face of a font file, as the font itself states them. A name the font does not
// state is empty.
struct FontFaceNames {
  std::string family;
  std::string full;
  std::string postScript;

  bool operator==(const FontFaceNames&) const = default;
  auto operator<=>(const FontFaceNames&) const = default;
};

// The most faces read from one file. A file may claim far more than it could really hold in
// fonts (FreeType only checks that 32 bytes a face are there), and FreeType's work to open one
// face can grow with the whole file, so without a limit a few crafted megabytes could keep a
// reader busy for minutes. No real collection comes near this number.
inline constexpr std::size_t kMaxFontFaces = 10000;

// The most bytes of names read from one file: once the faces read hold this many, the faces after
// them are not read. A face's names are a few dozen bytes, so no real font comes near it; a
// crafted collection can give thousands of faces names of 64 KB each, gigabytes to hold.
inline constexpr std::size_t kMaxFontNameBytes = 1 << 20;

// Every face FreeType can open in `bytes`, in face order (a TrueType or OpenType collection gives
// one entry per face), each once: a collection's face at an offset met before, or a face whose
// names are those of an earlier face, is the same font again and left out. Up to kMaxFontFaces
// are read, and no more once kMaxFontNameBytes of names are. An empty result means the bytes hold
// no readable font. Whatever the bytes, this returns, in time that grows with their size times
// the number of faces read: it is the entry point the fuzz target calls.
std::vector<FontFaceNames> ReadFontFaces(std::string_view bytes);

// A font file held open for reading. It is read with plain reads at offsets, through FreeType's
// stream interface, never through a memory map: when another process truncates or rewrites the
// file meanwhile, a read past its new end comes back short and FreeType reports an error, where
// touching a mapped page past the new end would kill the reader with SIGBUS.
class OpenFontFile {
 public:
  // Only a regular file is opened (a folder, a pipe or a device holds no font here, and reading a
  // pipe could block); anything else reads as holding no font.
  explicit OpenFontFile(const std::filesystem::path& path);

  // The faces of the file as it is now, as ReadFontFaces gives them. A file that changes while it
  // is read is read again, so that the answer is that of one whole version of it; a file that
  // keeps changing, or cannot be read, holds no readable font.
  std::vector<FontFaceNames> ReadFaces() const;

 private:
  fw::FileDescriptor fd_;
};

// The faces of the file at `path`: OpenFontFile(path).ReadFaces().
std::vector<FontFaceNames> ReadFontFile(const std::filesystem::path& path);

}  // namespace platform
