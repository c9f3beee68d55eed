#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/font_file.h"

namespace platform {

// The most one listing prints: 1 MiB. The program reads the whole listing of every file it
// tests into memory and works on copies of it, so what one file can make it hold must be small.
// The largest real collections have a few hundred faces whose names are a few dozen characters
// long, a listing of well under 100 KB; the bound leaves ten times that. Faces are listed in face
// order, each with all its names or not at all, as long as the listing stays within the bound, so
// a listing that leaves faces out is still whole and keeps the first face's names, the first
// PostScript name among them; only a face whose names alone passed the bound (a crafted file's)
// could not be listed.
inline constexpr std::size_t kMaxMetadataListingBytes = 1 << 20;

// The metadata listing of one file, as the platform's `mdls` prints it: one `name = value` line
// per attribute, the names padded to one column and in byte order. A font adds the family, full
// and PostScript names of its faces as parenthesised lists, one quoted name a line, in face
// order, as many faces as kMaxMetadataListingBytes holds; every file has its name
// (kMDItemFSName) and, when it is a regular file, its size (kMDItemFSSize).
std::string FormatMetadataListing(const std::string& fileName, std::optional<std::uintmax_t> size,
                                  const std::vector<FontFaceNames>& faces);

// What one run of the tool gives: its exit status and what it writes to standard output and to
// standard error.
struct MetadataListingRun {
  int status = 0;
  std::string output;
  std::string error;
};

// The whole tool: `arguments` are those after the program's name. The status is 0 for a listing,
// 1 for a file that cannot be found or a wrong call (with a one-line message as the error). The
// tool writes the texts itself, without iostreams, whose start-up would be paid by every one of
// the runs the program makes, one per candidate file.
MetadataListingRun RunMetadataListing(const std::vector<std::string>& arguments);

}  // namespace platform
