/*
 * Implements the UTF-8 text helpers. Left and Right step through characters with
 * UTF8CharacterLength, Compare folds only ASCII capitals under option 0, and the hex helpers read
 * and write through one table of small digits.
 */
#include "framework/text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "framework/exceptions.h"
#include "framework/shown_text.h"

namespace fw {
namespace {

// The byte offsets at which the characters of `s` begin.
std::vector<std::size_t> CharacterStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  // Each step moves past one whole character. For kMixed the starts are 0, 1, 3 and 6.
  for (std::size_t pos = 0; pos < s.size(); pos += UTF8CharacterLength(s, pos)) starts.push_back(pos);
  return starts;
}

constexpr std::string_view kSmallHexDigits = "0123456789abcdef";

}  // namespace

std::string Left(const std::string& s, std::int64_t count) {
  std::size_t end = 0;
  // The loop stops after `count` characters or at the end of `s`. So a count of zero or below
  // takes nothing, and a large count takes everything.
  for (std::int64_t taken = 0; taken < count && end < s.size(); ++taken) end += UTF8CharacterLength(s, end);
  return s.substr(0, end);
}

std::string Right(const std::string& s, std::int64_t count) {
  if (count <= 0) return "";
  const auto starts = CharacterStarts(s);
  // `count` is positive here, so the unsigned cast keeps its value.
  if (static_cast<std::uint64_t>(count) >= starts.size()) return s;
  // For kMixed with count 2, the starts are {0,1,3,6}, so index 4-2=2 gives byte 3 and the result
  // is "€😀".
  return s.substr(starts[starts.size() - static_cast<std::size_t>(count)]);
}

std::int64_t LenB(const std::string& s) { return static_cast<std::int64_t>(s.size()); }

std::string Join(const std::vector<std::string>& items, const std::string& delimiter) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += delimiter;
    joined += items[i];
  }
  return joined;
}

std::string EndOfLine() { return "\n"; }

bool IsEmpty(const std::string& s) { return s.empty(); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int Compare(const std::string& self, const std::string& other, int option) {
  if (option != 0 && option != 1) throw UnsupportedOperationException("Compare takes option 0 or 1.");
  const bool foldCase = option == 0;
  const std::size_t common = std::min(self.size(), other.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Comparing as unsigned char makes bytes above 0x7F sort after all ASCII.
    const auto a = static_cast<unsigned char>(foldCase ? LowerAscii(self[i]) : self[i]);
    const auto b = static_cast<unsigned char>(foldCase ? LowerAscii(other[i]) : other[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // When the common prefix matches, the shorter text sorts first.
  if (self.size() == other.size()) return 0;
  return self.size() < other.size() ? -1 : 1;
}

bool TextEquals(const std::string& a, const std::string& b) { return Compare(a, b, 0) == 0; }

int HexDigitValue(char c) { return SmallHexDigitValue(LowerAscii(c)); }

int SmallHexDigitValue(char c) {
  const auto at = kSmallHexDigits.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

void AppendHexDigits(std::string& out, unsigned char byte) {
  // The high nibble is written first, so 0xA5 becomes "a5".
  out += kSmallHexDigits[byte >> 4];
  out += kSmallHexDigits[byte & 0xf];
}

}  // namespace fw
