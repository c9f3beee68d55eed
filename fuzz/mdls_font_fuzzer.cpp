// The fuzz target of mdls's font reading. Each input is a file's content; it goes through exactly
// what `mdls FILE` does with a file (the tool's whole run, by path: the file found, opened, read
// and listed) and through the reading of the same bytes from memory beside it. Whatever the
// bytes, the tool must end with status 0, print a listing of the shape the program reads, and
// list the names that the reading from memory finds. A crash, a sanitizer report, a hang or a broken listing stops the
// fuzzer and leaves the input behind.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_file.h"
#include "platform/metadata_listing.h"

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

// Reads one quoted text at the start of `text` and undoes the listing's escapes; `text` is left
// after the closing quote. A raw control character or an unknown escape breaks the listing.
std::string Unquote(std::string_view& text, const std::string& listing) {
  if (text.empty() || text.front() != '"') Fail("a value does not start with a quote", listing);
  std::string out;
  std::size_t i = 1;
  for (;; ++i) {
    if (i >= text.size()) Fail("a quoted text does not end", listing);
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') break;
    if (byte < 0x20 || byte == 0x7f) Fail("a control character is not escaped", listing);
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) Fail("an escape ends the text", listing);
    switch (text[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'U': {
        if (i + 4 >= text.size()) Fail("a \\U escape is cut short", listing);
        const std::string hex(text.substr(i + 1, 4));
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) Fail("a \\U escape is not hex", listing);
        out += static_cast<char>(std::stoul(hex, nullptr, 16));
        i += 4;
        break;
      }
      default: Fail("an unknown escape", listing);
    }
  }
  text.remove_prefix(i + 1);
  return out;
}

struct Listing {
  std::map<std::string, std::vector<std::string>> lists;
  std::string fileName;
  std::string size;
};

// Reads a listing back by its grammar: `name = value` lines with the `=` in one column, where a
// value is a quoted text, a number, or `(` followed by one indented quoted name a line (a comma
// after every name but the last) and a closing `)` line.
Listing Parse(const std::string& listing) {
  if (listing.empty() || listing.back() != '\n') Fail("the listing does not end with a line break", listing);
  std::vector<std::string_view> lines;
  for (std::string_view rest = listing; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  Listing parsed;
  std::size_t column = std::string::npos;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string_view line = lines[l];
    const std::size_t nameEnd = line.find(' ');
    const std::size_t equals = line.find(" = ");
    if (nameEnd == 0 || nameEnd == std::string_view::npos || equals == std::string_view::npos ||
        line.substr(nameEnd, equals - nameEnd).find_first_not_of(' ') != std::string_view::npos) {
      Fail("a line is not `name = value`", listing);
    }
    if (column != std::string::npos && equals != column) Fail("the `=` signs are not in one column", listing);
    column = equals;
    const std::string name(line.substr(0, nameEnd));
    std::string_view value = line.substr(equals + 3);
    if (value == "(") {
      auto& names = parsed.lists[name];
      for (++l;; ++l) {
        if (l >= lines.size()) Fail("a list does not end", listing);
        std::string_view item = lines[l];
        if (item == ")") break;
        if (item.substr(0, 4) != "    ") Fail("a list item is not indented four spaces", listing);
        item.remove_prefix(4);
        names.push_back(Unquote(item, listing));
        const bool last = l + 1 < lines.size() && lines[l + 1] == ")";
        if (item != (last ? "" : ",")) Fail("a list item is not followed by a comma (or by nothing, last)", listing);
      }
      if (names.empty()) Fail("an empty list is printed", listing);
    } else if (name == "kMDItemFSName") {
      parsed.fileName = Unquote(value, listing);
      if (!value.empty()) Fail("text follows the file name", listing);
    } else if (name == "kMDItemFSSize") {
      parsed.size = std::string(value);
    } else {
      Fail("an unknown attribute", listing);
    }
  }
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = input.Hold(bytes);

  const auto run = platform::RunMetadataListing({path});
  const std::string& listing = run.output;
  if (run.status != 0 || !run.error.empty()) Fail("mdls failed: " + run.error, listing);

  const Listing parsed = Parse(listing);
  if (parsed.size != std::to_string(size)) Fail("kMDItemFSSize is not the file's size", listing);
  if (parsed.fileName != path.substr(path.rfind('/') + 1)) Fail("kMDItemFSName is not the file's name", listing);

  // The names the tool lists are those of the faces, in face order, whichever way the bytes are
  // read.
  const auto faces = platform::ReadFontFaces(bytes);
  const std::pair<const char*, std::string platform::FontFaceNames::*> kinds[] = {
      {"com_apple_ats_name_family", &platform::FontFaceNames::family},
      {"com_apple_ats_name_full", &platform::FontFaceNames::full},
      {"com_apple_ats_name_postscript", &platform::FontFaceNames::postScript}};
  for (const auto& [attribute, member] : kinds) {
    std::vector<std::string> expected;
    for (const auto& face : faces) {
      if (!(face.*member).empty()) expected.push_back(face.*member);
    }
    const auto found = parsed.lists.find(attribute);
    const std::vector<std::string> listed = found == parsed.lists.end() ? std::vector<std::string>{} : found->second;
    if (listed != expected) Fail(std::string(attribute) + " differs from the names read from memory", listing);
  }
  if (parsed.lists.size() > 3) Fail("an unknown list", listing);
  return 0;
}
