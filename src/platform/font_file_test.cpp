#include "platform/font_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>

#include "tests/support/font_writer.h"
#include "tests/support/forked_check.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::CollectionClaimingFaces;
using testing_support::FontNaming;
using testing_support::OtherFaceOffsets;

}  // namespace

// Shows the names when a comparison fails, rather than the bytes of the object.
void PrintTo(const FontFaceNames& names, std::ostream* out) {
  *out << "{\"" << names.family << "\", \"" << names.full << "\", \"" << names.postScript << "\"}";
}

namespace {

TEST(FontFile, ReadsTheNamesOfEveryFaceInFaceOrder) {
  const auto single = ReadFontFaces(testing_support::TrueTypeFont(FontNaming{"Test Sans", "TestSans-Regular"}));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], (FontFaceNames{"Test Sans", "Test Sans Regular", "TestSans-Regular"}));

  const auto collection =
      ReadFontFaces(testing_support::TrueTypeCollection({{"First", "First-Regular"},
                                                         {"Second", "Second-Bold", "Bold"},
                                                         {"Third", "Third-Light", "Light", "Third Thin"}}));
  ASSERT_EQ(collection.size(), 3u);
  EXPECT_EQ(collection[0], (FontFaceNames{"First", "First Regular", "First-Regular"}));
  EXPECT_EQ(collection[1], (FontFaceNames{"Second", "Second Bold", "Second-Bold"}));
  EXPECT_EQ(collection[2], (FontFaceNames{"Third", "Third Thin", "Third-Light"}));
}

TEST(FontFile, TakesNonAsciiNamesFromTheUnicodeRecords) {
  const auto faces =
      ReadFontFaces(testing_support::TrueTypeFont(FontNaming{"Café Ω", "Cafe-Regular", "Regular", "Café Ω 𝔸"}));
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

TEST(FontFile, ACollectionClaimingVeryManyFacesGivesEachOfItsFacesOnce) {
  // FreeType reads a collection's whole offset table again for each face it opens, so reading
  // each of n faces in turn took n * n steps: 4 MB of one font repeated kept mdls busy for twenty
  // seconds, and the time grew with the square of the size. Each face is now read through a view
  // that names it alone, a face at an offset met before is that face again and neither read nor
  // given again, and at most kMaxFontFaces are read; the time itself is no test's business.
  const FontFaceNames names{"Test Sans", "Test Sans Regular", "TestSans-Regular"};
  const FontNaming naming{names.family, names.postScript};
  const struct {
    const char* label;
    std::uint32_t count;
    OtherFaceOffsets others;
  } cases[] = {
      {"3 offsets at one font", 3, OtherFaceOffsets::kFirstFace},
      {"3 faces, the others where no font is", 3, OtherFaceOffsets::kIntoPadding},
      {"4 MB, one font repeated", 1u << 17, OtherFaceOffsets::kFirstFace},
      {"16 MB, every other face at its own offset", 1u << 19, OtherFaceOffsets::kIntoPadding},
  };
  for (const auto& c : cases) {
    const std::string bytes = CollectionClaimingFaces(naming, c.count, c.others);
    EXPECT_EQ(ReadFontFaces(bytes), std::vector<FontFaceNames>{names}) << c.label;
  }
  // Faces at offsets of their own that have the names of an earlier face are that font again.
  const FontNaming other{"Other", "Other-Bold", "Bold"};
  EXPECT_EQ(ReadFontFaces(testing_support::TrueTypeCollection({naming, other, naming, other})),
            (std::vector<FontFaceNames>{names, {"Other", "Other Bold", "Other-Bold"}}));
}

TEST(FontFile, StopsReadingFacesOnceTheirNamesReachTheLimit) {
  // Sixty faces with family names of 20,000 characters each, 1.2 MB of names in all: the faces
  // after the one whose names reach the limit are not read.
  const auto faces = testing_support::LongNamedFaces(60, 20000);
  const auto read = ReadFontFaces(testing_support::TrueTypeCollection(faces));
  ASSERT_FALSE(read.empty());
  ASSERT_LT(read.size(), faces.size());
  std::size_t nameBytes = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].postScript, faces[i].postScriptName);
    if (i + 1 == read.size()) {
      EXPECT_LT(nameBytes, kMaxFontNameBytes);
    }
    nameBytes += read[i].family.size() + read[i].full.size() + read[i].postScript.size();
  }
  EXPECT_GE(nameBytes, kMaxFontNameBytes);
}

TEST(FontFile, AFileChangedAfterItWasOpenedIsReadAsItIsNowWithoutASignal) {
  // Copying over a font truncates it first and writes it again. A reader that mapped the file
  // when it opened it was killed by SIGBUS when it touched a page past the new end; reading at
  // offsets sees the file as it is now. Each read runs in a child process, so that a signal fails
  // the test instead of ending it. The old file is a collection followed by megabytes of padding,
  // so that both small files (read in one go) and large ones (read where FreeType looks) are met.
  std::string old = testing_support::TrueTypeCollection(
      {{"A", "A-Regular"}, {"B", "B-Regular"}, {"C", "C-Regular"}, {"D", "D-Regular"}, {"E", "E-Regular"}});
  old.resize(6 << 20, '\0');
  const std::string replacement = testing_support::TrueTypeFont("New Sans", "NewSans-Regular");
  const std::pair<const char*, std::string> cases[] = {
      {"truncated to nothing", ""},
      {"cut short", old.substr(0, 5000)},
      {"cut short, still megabytes", old.substr(0, 5 << 20)},
      {"rewritten with another font", replacement},
  };
  testing_support::TempDir dir;
  for (const auto& [label, now] : cases) {
    const auto path = dir.Write("font.ttc", old);
    const OpenFontFile file(path);
    // Rewritten in place, as `cp` does: the open file sees the new content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << now;
    const auto expected = ReadFontFaces(now);
    const auto result =
        testing_support::RunForked([&] { return file.ReadFaces() == expected; }, std::chrono::seconds(30));
    EXPECT_TRUE(result.passed) << label << ": " << result.reason;
  }
  EXPECT_EQ(ReadFontFaces(old).size(), 5u);
  EXPECT_EQ(ReadFontFaces(replacement).size(), 1u);
}

TEST(FontFile, ReadsOnlyRegularFiles) {
  testing_support::TempDir dir;
  const auto font = testing_support::WriteTrueTypeFont(dir.path() / "a.ttf", "Test Sans", "TestSans-Regular");
  EXPECT_EQ(ReadFontFile(font).size(), 1u);
  EXPECT_TRUE(ReadFontFile(dir.path()).empty());
  EXPECT_TRUE(ReadFontFile(dir.path() / "missing.ttf").empty());
  EXPECT_TRUE(ReadFontFile(dir.Write("empty.ttf")).empty());
  // Opening a pipe that no one writes to must not wait for a writer.
  const auto pipe = dir.path() / "pipe.ttf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_TRUE(ReadFontFile(pipe).empty());
}

}  // namespace
}  // namespace platform
