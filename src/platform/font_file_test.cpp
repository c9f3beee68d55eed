#include "platform/font_file.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/font_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::FontSpec;

TEST(FontFile, ReadsTheNamesOfEveryFaceInFaceOrder) {
  const auto single = ReadFontFaces(testing_support::TrueTypeFont(FontSpec{"Test Sans", "TestSans-Regular"}));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], (FontFaceNames{"Test Sans", "Test Sans Regular", "TestSans-Regular"}));

  const auto collection = ReadFontFaces(testing_support::TrueTypeCollection(
      {{"First", "First-Regular"}, {"Second", "Second-Bold", "Bold"}, {"Third", "Third-Light", "Light", "Third Thin"}}));
  ASSERT_EQ(collection.size(), 3u);
  EXPECT_EQ(collection[0], (FontFaceNames{"First", "First Regular", "First-Regular"}));
  EXPECT_EQ(collection[1], (FontFaceNames{"Second", "Second Bold", "Second-Bold"}));
  EXPECT_EQ(collection[2], (FontFaceNames{"Third", "Third Thin", "Third-Light"}));
}

TEST(FontFile, TakesNonAsciiNamesFromTheUnicodeRecords) {
  const auto faces = ReadFontFaces(testing_support::TrueTypeFont(FontSpec{"Café Ω", "Cafe-Regular", "Regular", "Café Ω 𝔸"}));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].family, "Café Ω");
  EXPECT_EQ(faces[0].full, "Café Ω 𝔸");
}

TEST(FontFile, BytesThatHoldNoFontGiveNoFace) {
  const std::string font = testing_support::TrueTypeFont("Test Sans", "TestSans-Regular");
  std::string flipped = font;
  for (std::size_t i = 0; i < 12; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "This is a text file, not a font.\n"},
      {"truncated header", font.substr(0, 10)},
      {"damaged header", flipped},
      {"collection header only", std::string("ttcf\0\1\0\0\0\0\0\2", 12)},
  };
  for (const auto& [label, bytes] : cases) EXPECT_TRUE(ReadFontFaces(bytes).empty()) << label;
}

TEST(FontFile, SurvivesRandomDamageAnywhere) {
  // Whatever a damaged font holds, reading it returns; what it returns is not the point here.
  const std::string font = testing_support::TrueTypeCollection({{"A", "A-Regular"}, {"B", "B-Regular"}});
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = font.substr(0, random() % (font.size() + 1));
    for (int k = 0; k < 8 && !damaged.empty(); ++k) damaged[random() % damaged.size()] = static_cast<char>(random());
    (void)ReadFontFaces(damaged);
  }
  SUCCEED();
}

TEST(FontFile, ReadsOnlyRegularFiles) {
  testing_support::TempDir dir;
  const auto font = testing_support::WriteTrueTypeFont(dir.path() / "a.ttf", "Test Sans", "TestSans-Regular");
  EXPECT_EQ(ReadFontFile(font).size(), 1u);
  EXPECT_TRUE(ReadFontFile(dir.path()).empty());
  EXPECT_TRUE(ReadFontFile(dir.path() / "missing.ttf").empty());
  EXPECT_TRUE(ReadFontFile(dir.Write("empty.ttf")).empty());
}

}  // namespace
}  // namespace platform
