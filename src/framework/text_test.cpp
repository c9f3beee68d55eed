#include "framework/text.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"

namespace fw {
namespace {

// "aé€😀": characters of one, two, three and four bytes.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(Text, LeftAndRightCountCharactersNotBytes) {
  struct Case {
    std::string s;
    std::int64_t count;
    std::string left, right;
  };
  const Case cases[] = {
      {kMixed, 0, "", ""},
      {kMixed, -3, "", ""},
      {kMixed, 1, "a", "\xF0\x9F\x98\x80"},
      {kMixed, 2, "a\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {kMixed, 3, "a\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {kMixed, 4, kMixed, kMixed},
      {kMixed, 99, kMixed, kMixed},
      {"", 5, "", ""},
      // Bytes outside a well-formed sequence count one character each: a stray continuation byte,
      // a lead byte cut short by the end, an overlong form, an encoded surrogate, and 0xFF.
      {"\x80x", 1, "\x80", "x"},
      {"x\xE2\x82", 2, "x\xE2", "\xE2\x82"},
      {"\xC0\xAFz", 1, "\xC0", "z"},
      {"\xC0\xAFz", 2, "\xC0\xAF", "\xAFz"},
      {"\xED\xA0\x80", 1, "\xED", "\x80"},
      {"\xFF\xC3\xA9", 1, "\xFF", "\xC3\xA9"},
      // A lead byte followed by a byte that cannot continue it stands alone, and the next counts anew.
      {"\xC3\x41\xC3\xA9", 2, "\xC3\x41", "A\xC3\xA9"},  // \x41 is "A"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s) + " count " + std::to_string(c.count));
    EXPECT_EQ(Left(c.s, c.count), c.left);
    EXPECT_EQ(Right(c.s, c.count), c.right);
  }
}

TEST(Text, LenBJoinEndOfLineIsEmpty) {
  EXPECT_EQ(LenB(kMixed), 10);
  EXPECT_EQ(LenB(""), 0);
  EXPECT_EQ(Join({"a.otf", "b.ttf", ""}, EndOfLine()), "a.otf\nb.ttf\n");
  EXPECT_EQ(Join({}, ", "), "");
  EXPECT_EQ(Join({"only"}, ", "), "only");
  EXPECT_TRUE(IsEmpty(""));
  EXPECT_FALSE(IsEmpty(" "));
}

TEST(Text, CompareAndEqualityFoldOnlyAsciiLetters) {
  struct Case {
    std::string a, b;
    int caseSensitive;    // sign of Compare(a, b, 1)
    int caseInsensitive;  // sign of Compare(a, b, 0)
  };
  const Case cases[] = {
      {"abc", "abc", 0, 0},
      {"FONT.OTF", "font.otf", -1, 0},
      {"\\B", "\\b", -1, 0},
      {"abc", "abd", -1, -1},
      {"abd", "ABC", 1, 1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      // Bytes above 0x7F compare unsigned, so they sort after ASCII, and are never folded:
      // "É" (C3 89) and "é" (C3 A9) differ in both modes.
      {"\xC3\x89", "\xC3\xA9", -1, -1},
      {"\xC3\xA9", "z", 1, 1},
  };
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(sign(Compare(c.a, c.b, 1)), c.caseSensitive);
    EXPECT_EQ(sign(Compare(c.a, c.b, 0)), c.caseInsensitive);
    EXPECT_EQ(sign(Compare(c.b, c.a, 0)), -c.caseInsensitive);
    EXPECT_EQ(TextEquals(c.a, c.b), c.caseInsensitive == 0);
  }
  EXPECT_THROW(Compare("a", "a", 2), UnsupportedOperationException);
}

TEST(Text, LowerAsciiLowersTheCapitalsAToZAndNoOtherByte) {
  const std::pair<char, char> cases[] = {
      {'A', 'a'},
      {'Q', 'q'},
      {'Z', 'z'},
      // The bytes around the capitals, the small letters and digits stay as they are.
      {'@', '@'},
      {'[', '['},
      {'`', '`'},
      {'{', '{'},
      {'a', 'a'},
      {'z', 'z'},
      {'0', '0'},
      {'\0', '\0'},
      // So do the bytes of multi-byte characters, those that are a capital plus 0x80 included:
      // the lead byte of "É" (C3 89), and C1 and DA.
      {'\xC3', '\xC3'},
      {'\x89', '\x89'},
      {'\xC1', '\xC1'},
      {'\xDA', '\xDA'},
      {'\xFF', '\xFF'},
  };
  for (const auto& [c, lowered] : cases) EXPECT_EQ(LowerAscii(c), lowered) << testing::PrintToString(c);
}

TEST(Text, WellFormedUTF8ReplacesEachStrayByteWithTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {kMixed, kMixed},
      {"", ""},
      {"plain\n\ttext", "plain\n\ttext"},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
      // The same bytes as in the counting cases above: one replacement per byte that counts alone.
      {"\x80x", r + "x"},
      {"x\xE2\x82", "x" + r + r},
      {"\xC0\xAFz", r + r + "z"},
      {"\xED\xA0\x80", r + r + r},
      {"\xFF\xC3\xA9", r + "\xC3\xA9"},
      {"\xC3\x41\xC3\xA9", r + "A\xC3\xA9"},
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(WellFormedUTF8(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Text, HexadecimalDigitsReadBothCasesOrSmallOnlyAndAreWrittenSmall) {
  struct Case {
    char c;
    int value;       // HexDigitValue
    int smallValue;  // SmallHexDigitValue
  };
  // The digits at the ends of each range, and the bytes just outside them.
  const Case cases[] = {
      {'0', 0, 0},   {'9', 9, 9},    {'a', 10, 10}, {'f', 15, 15},    {'A', 10, -1},    {'F', 15, -1},
      {'/', -1, -1}, {':', -1, -1},  {'`', -1, -1}, {'g', -1, -1},    {'@', -1, -1},    {'G', -1, -1},
      {'x', -1, -1}, {'\0', -1, -1}, {' ', -1, -1}, {'\xC1', -1, -1}, {'\xE1', -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.c));
    EXPECT_EQ(HexDigitValue(c.c), c.value);
    EXPECT_EQ(SmallHexDigitValue(c.c), c.smallValue);
  }

  std::string written = "x";
  for (unsigned char byte : {0x00, 0x0F, 0xA5, 0xFF}) AppendHexDigits(written, byte);
  EXPECT_EQ(written, "x000fa5ff");
  // Every byte written is read back as itself.
  for (int byte = 0; byte < 256; ++byte) {
    std::string digits;
    AppendHexDigits(digits, static_cast<unsigned char>(byte));
    ASSERT_EQ(digits.size(), 2u);
    EXPECT_EQ(SmallHexDigitValue(digits[0]) * 16 + SmallHexDigitValue(digits[1]), byte) << digits;
  }
}

}  // namespace
}  // namespace fw
