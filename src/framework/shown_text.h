#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// How a text from outside (a file name above all) is shown on a terminal. It is written in this
// header alone so that the statically linked tools, which link none of the framework, show names
// exactly as the program's own front end does.

namespace fw {

// The length in bytes of the well-formed UTF-8 sequence that starts at `pos`, or 1 when the byte
// there starts none (so that it counts as one character of its own).
inline std::size_t UTF8CharacterLength(std::string_view s, std::size_t pos) {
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

// `s` with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD, one
// replacement character for each such byte. Texts from the file system may hold any bytes, but
// what is shown to the user must be well-formed UTF-8.
inline std::string WellFormedUTF8(std::string_view s) {
  static constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
  std::string result;
  result.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = UTF8CharacterLength(s, pos);
    if (length == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) {
      result += kReplacementCharacter;
    } else {
      result.append(s, pos, length);
    }
    pos += length;
  }
  return result;
}

// A control character written to a terminal drives it (an escape sequence can change the window's
// title, clear the screen or move the cursor), so a text must never carry one there raw: each is
// shown as "\x" and its code point in two capital hexadecimal digits, the escape character as
// "\x1B". The line feed alone is written as it is, since texts are laid out in lines.
inline void AppendControlEscaped(unsigned codePoint, std::string& shown) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", codePoint);
  shown += escaped;
}

// What a terminal is given to show. Each byte that is not UTF-8 is shown as U+FFFD, so the output
// stays well-formed UTF-8 whatever a file is called. Then every control character but the line
// feed is escaped: C0 (tab and carriage return included), DEL, and the C1 code points U+0080 to
// U+009F; with `keepLineFeeds` false, the line feed too. A text without them is shown byte for
// byte.
inline std::string ShownText(std::string_view text, bool keepLineFeeds = true) {
  const std::string wellFormed = WellFormedUTF8(text);
  std::string shown;
  shown.reserve(wellFormed.size());
  for (std::size_t i = 0; i < wellFormed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(wellFormed[i]);
    // In well-formed UTF-8 a byte 0xC2 always leads a pair, and the pairs 0xC2 0x80 to 0xC2 0x9F
    // are exactly the C1 code points, whose values are their second bytes.
    const auto following = i + 1 < wellFormed.size() ? static_cast<unsigned char>(wellFormed[i + 1]) : 0u;
    if ((byte < 0x20 && (byte != '\n' || !keepLineFeeds)) || byte == 0x7F) {
      AppendControlEscaped(byte, shown);
    } else if (byte == 0xC2 && following >= 0x80 && following <= 0x9F) {
      AppendControlEscaped(following, shown);
      ++i;
    } else {
      shown += wellFormed[i];
    }
  }
  return shown;
}

// A text as a one-line message shows it: as ShownText does, its line feeds escaped as well.
inline std::string ShownOnOneLine(std::string_view text) { return ShownText(text, false); }

}  // namespace fw
