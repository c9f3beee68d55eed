#include "tools/mdls/metadata_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "framework/shown_text.h"

namespace mdls {
namespace {

using platform::FontFaceNames;

// A text in double quotes, with the quote, the backslash and control characters escaped, so a
// name can neither end its quotes early nor break its line.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\U%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string List(const std::vector<std::string>& items) {
  std::string out = "(";
  for (std::size_t i = 0; i < items.size(); ++i) out += "\n    " + Quote(items[i]) + (i + 1 < items.size() ? "," : "");
  return out + "\n)";
}

// The names of one kind of every face that states one; a face without it is left out of the
// list rather than shown as an empty name that a reader could take for the first name.
std::vector<std::string> Names(const std::vector<FontFaceNames>& faces, std::string FontFaceNames::*member) {
  std::vector<std::string> names;
  for (const auto& face : faces) {
    if (!(face.*member).empty()) names.push_back(face.*member);
  }
  return names;
}

// The listing of all of `faces`, however long.
std::string FormatFaces(const std::string& fileName, std::optional<std::uintmax_t> size,
                        const std::vector<FontFaceNames>& faces) {
  std::vector<std::pair<std::string, std::string>> attributes;
  const std::pair<const char*, std::string FontFaceNames::*> lists[] = {
      {"com_apple_ats_name_family", &FontFaceNames::family},
      {"com_apple_ats_name_full", &FontFaceNames::full},
      {"com_apple_ats_name_postscript", &FontFaceNames::postScript}};
  for (const auto& [attribute, member] : lists) {
    auto names = Names(faces, member);
    if (!names.empty()) attributes.emplace_back(attribute, List(names));
  }
  attributes.emplace_back("kMDItemFSName", Quote(fileName));
  if (size) attributes.emplace_back("kMDItemFSSize", std::to_string(*size));

  std::size_t width = 0;
  for (const auto& attribute : attributes) width = std::max(width, attribute.first.size());
  std::string out;
  for (const auto& [name, value] : attributes)
    out += name + std::string(width - name.size(), ' ') + " = " + value + "\n";
  return out;
}

// What one name adds to a listing: its quoted text on a line of its own, indented four spaces,
// and a comma after the name before it.
std::size_t ListedBytes(const std::string& name) { return name.empty() ? 0 : Quote(name).size() + 6; }

std::size_t ListedBytes(const FontFaceNames& face) {
  return ListedBytes(face.family) + ListedBytes(face.full) + ListedBytes(face.postScript);
}

// How many of `faces`, from the first, the listing holds within kMaxMetadataListingBytes. A
// listing takes the bytes of its names and a layout around them: the attribute lines, in the
// column the longest attribute name sets, and each list's brackets. That layout is largest with
// all three lists, so it is measured on a listing of one face with a one-letter name of each kind,
// less those names; with fewer lists the listing is only shorter.
// The reading of a file stops once its faces hold kMaxFontNameBytes of names; a listing of those
// faces would already pass the bound, so no face that a listing could hold is left unread.
static_assert(platform::kMaxFontNameBytes >= kMaxMetadataListingBytes);

std::size_t FacesWithinBound(const std::string& fileName, std::optional<std::uintmax_t> size,
                             const std::vector<FontFaceNames>& faces) {
  const FontFaceNames probe{"x", "x", "x"};
  std::size_t bytes = FormatFaces(fileName, size, {probe}).size() - ListedBytes(probe);
  std::size_t listed = 0;
  for (; listed < faces.size(); ++listed) {
    bytes += ListedBytes(faces[listed]);
    if (bytes > kMaxMetadataListingBytes) break;
  }
  return listed;
}

}  // namespace

std::string FormatMetadataListing(const std::string& fileName, std::optional<std::uintmax_t> size,
                                  const std::vector<FontFaceNames>& faces) {
  const auto listed = static_cast<std::ptrdiff_t>(FacesWithinBound(fileName, size, faces));
  return FormatFaces(fileName, size, std::vector<FontFaceNames>(faces.begin(), faces.begin() + listed));
}

MetadataListingRun RunMetadataListing(const std::vector<std::string>& arguments) {
  std::vector<std::string> files = arguments;
  if (!files.empty() && files.front() == "--") files.erase(files.begin());
  if (files.size() != 1 || files.front().empty()) return {1, "", "usage: mdls FILE\n"};
  const std::string& path = files.front();
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {1, "", "mdls: could not find " + fw::ShownOnOneLine(path) + ".\n"};
  std::string name = std::filesystem::path(path).lexically_normal().filename().string();
  if (name.empty()) name = std::filesystem::path(path).lexically_normal().parent_path().filename().string();
  if (name.empty()) name = "/";
  const bool regular = S_ISREG(status.st_mode);
  const auto faces = regular ? platform::ReadFontFile(path) : std::vector<FontFaceNames>{};
  const auto size = regular ? std::optional<std::uintmax_t>(static_cast<std::uintmax_t>(status.st_size)) : std::nullopt;
  return {0, FormatMetadataListing(name, size, faces), ""};
}

}  // namespace mdls
