#include "framework/text.h"

#include <algorithm>
#include <cstddef>

#include "framework/exceptions.h"

namespace fw {
namespace {

// The length in bytes of the well-formed UTF-8 sequence that starts at `pos`, or 1 when the byte
// there starts none (so that it counts as one character of its own).
std::size_t CharacterLength(const std::string& s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;

  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 1;  // a continuation byte, C0, C1 or F5-FF: never a lead byte
  }
  if (pos + length > s.size()) return 1;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 1;
  return length;
}

// The byte offsets at which the characters of `s` begin.
std::vector<std::size_t> CharacterStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < s.size(); pos += CharacterLength(s, pos)) starts.push_back(pos);
  return starts;
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Left(const std::string& s, std::int64_t count) {
  std::size_t end = 0;
  for (std::int64_t taken = 0; taken < count && end < s.size(); ++taken) end += CharacterLength(s, end);
  return s.substr(0, end);
}

std::string Right(const std::string& s, std::int64_t count) {
  if (count <= 0) return "";
  const auto starts = CharacterStarts(s);
  if (static_cast<std::uint64_t>(count) >= starts.size()) return s;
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

int Compare(const std::string& self, const std::string& other, int option) {
  if (option != 0 && option != 1) throw UnsupportedOperationException("Compare takes option 0 or 1.");
  const bool foldCase = option == 0;
  const std::size_t common = std::min(self.size(), other.size());
  for (std::size_t i = 0; i < common; ++i) {
    unsigned char a = static_cast<unsigned char>(self[i]);
    unsigned char b = static_cast<unsigned char>(other[i]);
    if (foldCase) {
      a = FoldAscii(a);
      b = FoldAscii(b);
    }
    if (a != b) return a < b ? -1 : 1;
  }
  if (self.size() == other.size()) return 0;
  return self.size() < other.size() ? -1 : 1;
}

bool TextEquals(const std::string& a, const std::string& b) { return Compare(a, b, 0) == 0; }

std::string WellFormedUTF8(const std::string& s) {
  static const std::string kReplacementCharacter = "\xEF\xBF\xBD";
  std::string result;
  result.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = CharacterLength(s, pos);
    if (length == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) {
      result += kReplacementCharacter;
    } else {
      result.append(s, pos, length);
    }
    pos += length;
  }
  return result;
}

}  // namespace fw
