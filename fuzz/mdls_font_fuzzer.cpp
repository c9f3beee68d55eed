// The fuzz target of mdls's font reading. Each input is a file's content; it goes through exactly
// what `mdls FILE` does with a file (the tool's whole run, by path: the file found, opened, read
// and listed) and through the reading of the same bytes from memory beside it. Whatever the
// bytes, the tool must end with status 0, print a listing of the shape the program reads within
// its bound, and list the names of the first faces that the reading from memory finds, as many as
// the bound holds. A crash, a sanitizer report, a hang or a broken listing stops the fuzzer and
// leaves the input behind.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_file.h"
#include "platform/metadata_listing.h"
#include "tests/support/metadata_listing_reader.h"

namespace {

[[noreturn]] void Fail(const std::string& why, const std::string& listing) {
  std::cerr << "mdls_font_fuzzer: " << why << "\n--- listing ---\n" << listing << "--- end ---\n";
  std::abort();
}

// A file in memory that holds the current input, so that the tool reads it by its path like any
// other file without the fuzzer writing to the disk thousands of times a second.
class InputFile {
 public:
  InputFile() : fd_(memfd_create("mdls-fuzz-input", 0)) {
    if (fd_ < 0) {
      std::perror("mdls_font_fuzzer: memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }

  const std::string& Hold(std::string_view bytes) {
    if (ftruncate(fd_, 0) != 0) Fail("cannot empty the input file", "");
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = pwrite(fd_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
      if (n <= 0) Fail("cannot write the input file", "");
      written += static_cast<std::size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

// The listing read back by its grammar; a listing that breaks it stops the fuzzer.
testing_support::ReadListing Parse(const std::string& listing) {
  try {
    return testing_support::ReadMetadataListing(listing);
  } catch (const std::invalid_argument& broken) {
    Fail(broken.what(), listing);
  }
}

// The names of one kind of `faces`, in face order, leaving out the faces that do not state one.
std::vector<std::string> NamesOf(const std::vector<platform::FontFaceNames>& faces, std::size_t count,
                                 std::string platform::FontFaceNames::*member) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    if (!(faces[i].*member).empty()) names.push_back(faces[i].*member);
  }
  return names;
}

// The bytes of a face's names: a listing holds a face whose names are short enough, whatever else
// the file holds (each byte of a name takes at most six in the listing).
std::size_t NameBytes(const platform::FontFaceNames& face) {
  return face.family.size() + face.full.size() + face.postScript.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = input.Hold(bytes);

  const auto run = platform::RunMetadataListing({path});
  const std::string& listing = run.output;
  if (run.status != 0 || !run.error.empty()) Fail("mdls failed: " + run.error, listing);

  const auto parsed = Parse(listing);
  if (parsed.size != std::to_string(size)) Fail("kMDItemFSSize is not the file's size", listing);
  if (parsed.fileName != path.substr(path.rfind('/') + 1)) Fail("kMDItemFSName is not the file's name", listing);

  if (listing.size() > platform::kMaxMetadataListingBytes) Fail("the listing is longer than its bound", listing);

  // The names the tool lists are those of the first faces, in face order, whichever way the bytes
  // are read: as many as the bound holds, and at least the first when its names are short.
  const auto faces = platform::ReadFontFaces(bytes);
  const std::pair<const char*, std::string platform::FontFaceNames::*> kinds[] = {
      {"com_apple_ats_name_family", &platform::FontFaceNames::family},
      {"com_apple_ats_name_full", &platform::FontFaceNames::full},
      {"com_apple_ats_name_postscript", &platform::FontFaceNames::postScript}};
  // How many faces the lists' lengths stand for: the most faces whose names of each kind are as
  // many as the list of that kind holds.
  const auto listedCount = [&](const char* attribute) {
    const auto found = parsed.lists.find(attribute);
    return found == parsed.lists.end() ? std::size_t{0} : found->second.size();
  };
  std::size_t listedFaces = 0;
  std::size_t counts[3] = {};
  for (std::size_t face = 0; face <= faces.size(); ++face) {
    bool matches = true;
    for (std::size_t k = 0; k < 3; ++k) matches = matches && counts[k] == listedCount(kinds[k].first);
    if (matches) listedFaces = face;
    if (face == faces.size()) break;
    for (std::size_t k = 0; k < 3; ++k) counts[k] += (faces[face].*kinds[k].second).empty() ? 0 : 1;
  }
  for (const auto& [attribute, member] : kinds) {
    const auto found = parsed.lists.find(attribute);
    const std::vector<std::string> listed = found == parsed.lists.end() ? std::vector<std::string>{} : found->second;
    if (listed != NamesOf(faces, listedFaces, member)) {
      Fail(std::string(attribute) + " does not list the names of the first faces read from memory", listing);
    }
  }
  if (listedFaces == 0 && !faces.empty() && NameBytes(faces.front()) <= 64 * 1024) {
    Fail("the first face is not listed", listing);
  }
  if (parsed.lists.size() > 3) Fail("an unknown list", listing);
  return 0;
}
