#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/font_file.h"

namespace platform {

// The metadata listing of one file, as the platform's `mdls` prints it: one `name = value` line
// per attribute, the names padded to one column and in byte order. A font adds the family, full
// and PostScript names of its faces as parenthesised lists, one quoted name a line, in face
// order; every file has its name (kMDItemFSName) and, when it is a regular file, its size
// (kMDItemFSSize).
std::string FormatMetadataListing(const std::string& fileName, std::optional<std::uintmax_t> size,
                                  const std::vector<FontFaceNames>& faces);

// The whole tool: `arguments` are those after the program's name. Writes the listing to `out`
// and answers the exit status: 0 for a listing, 1 for a file that cannot be found or a wrong
// call (with a one-line message on `err`).
int RunMetadataListing(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace platform
