#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Reads an mdls listing back by the grammar the program relies on. It is written in this header
// alone so that the fuzz target, which links no test library, checks listings by the same rules as
// the tests.

namespace testing_support {

// What a listing says: its parenthesised lists by attribute name, the file's name and its size.
struct ReadListing {
  std::map<std::string, std::vector<std::string>> lists;
  std::string fileName;
  std::string size;
};

// Reads one quoted text at the start of `text` and undoes the listing's escapes; `text` is left
// after the closing quote. A raw control character or an unknown escape breaks the listing.
inline std::string UnquoteListed(std::string_view& text) {
  if (text.empty() || text.front() != '"') throw std::invalid_argument("a value does not start with a quote");
  std::string out;
  std::size_t i = 1;
  for (;; ++i) {
    if (i >= text.size()) throw std::invalid_argument("a quoted text does not end");
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') break;
    if (byte < 0x20 || byte == 0x7f) throw std::invalid_argument("a control character is not escaped");
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) throw std::invalid_argument("an escape ends the text");
    switch (text[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'U': {
        if (i + 4 >= text.size()) throw std::invalid_argument("a \\U escape is cut short");
        const std::string hex(text.substr(i + 1, 4));
        if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
          throw std::invalid_argument("a \\U escape is not hex");
        }
        out += static_cast<char>(std::stoul(hex, nullptr, 16));
        i += 4;
        break;
      }
      default: throw std::invalid_argument("an unknown escape");
    }
  }
  text.remove_prefix(i + 1);
  return out;
}

// The items of the list that opens on line `l`, which is left on the list's closing line.
inline std::vector<std::string> ReadListedNames(const std::vector<std::string_view>& lines, std::size_t& l) {
  std::vector<std::string> names;
  for (++l;; ++l) {
    if (l >= lines.size()) throw std::invalid_argument("a list does not end");
    std::string_view item = lines[l];
    if (item == ")") break;
    if (item.substr(0, 4) != "    ") throw std::invalid_argument("a list item is not indented four spaces");
    item.remove_prefix(4);
    names.push_back(UnquoteListed(item));
    const bool last = l + 1 < lines.size() && lines[l + 1] == ")";
    if (item != (last ? "" : ",")) {
      throw std::invalid_argument("a list item is not followed by a comma (or by nothing, last)");
    }
  }
  if (names.empty()) throw std::invalid_argument("an empty list is printed");
  return names;
}

// Reads a listing by its grammar: `name = value` lines with the `=` in one column, where a value
// is a quoted text, a number, or `(` followed by one indented quoted name a line (a comma after
// every name but the last) and a closing `)` line. Raises std::invalid_argument saying what breaks
// the grammar.
inline ReadListing ReadMetadataListing(const std::string& listing) {
  if (listing.empty() || listing.back() != '\n') throw std::invalid_argument("the listing does not end a line");
  std::vector<std::string_view> lines;
  for (std::string_view rest = listing; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  ReadListing parsed;
  std::size_t column = std::string::npos;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string_view line = lines[l];
    const std::size_t nameEnd = line.find(' ');
    const std::size_t equals = line.find(" = ");
    if (nameEnd == 0 || nameEnd == std::string_view::npos || equals == std::string_view::npos ||
        line.substr(nameEnd, equals - nameEnd).find_first_not_of(' ') != std::string_view::npos) {
      throw std::invalid_argument("a line is not `name = value`");
    }
    if (column != std::string::npos && equals != column) throw std::invalid_argument("the `=` are not in one column");
    column = equals;
    const std::string name(line.substr(0, nameEnd));
    std::string_view value = line.substr(equals + 3);
    if (value == "(") {
      parsed.lists[name] = ReadListedNames(lines, l);
    } else if (name == "kMDItemFSName") {
      parsed.fileName = UnquoteListed(value);
      if (!value.empty()) throw std::invalid_argument("text follows the file name");
    } else if (name == "kMDItemFSSize") {
      parsed.size = std::string(value);
    } else {
      throw std::invalid_argument("an unknown attribute");
    }
  }
  return parsed;
}

}  // namespace testing_support
