/*
 * End-to-end tests that run the built mdls on generated font files and compare its output, plus
 * one direct test of FormatMetadataListing. They pin the aligned attribute layout, listing each
 * distinct face in order, the byte bound that cuts the listing at a whole face, plain-file output,
 * error messages with escaped names, and the quoting of names.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/font_writer.h"
#include "tests/support/metadata_listing_reader.h"
#include "tests/support/temp_dir.h"
#include "tools/mdls/metadata_listing.h"

namespace {

using testing_support::FontNaming;
using Lists = std::map<std::string, std::vector<std::string>>;

// Runs the mdls binary from BinFolder with only its arguments set; the tests read its exit status
// and both outputs.
testing_support::ChildResult Mdls(const std::vector<std::string>& arguments) {
  testing_support::ChildOptions options;
  options.arguments = arguments;
  return testing_support::RunChild(testing_support::BinFolder() / "mdls", options);
}

TEST(Mdls, ListsTheNamesOfAFont) {
  testing_support::TempDir dir;
  const std::string bytes = testing_support::TrueTypeFont("Test Sans", "TestSans-Regular");
  const auto font = testing_support::WriteFontFile(dir.path() / "Test Sans.ttf", bytes);
  const auto result = Mdls({font.string()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  // Names are padded to the longest attribute present, com_apple_ats_name_postscript at 29
  // characters, so kMDItemFSName (13) gets 16 spaces before " = "; the size is the byte count of
  // the written font.
  EXPECT_EQ(result.standardOutput,
            "com_apple_ats_name_family     = (\n"
            "    \"Test Sans\"\n"
            ")\n"
            "com_apple_ats_name_full       = (\n"
            "    \"Test Sans Regular\"\n"
            ")\n"
            "com_apple_ats_name_postscript = (\n"
            "    \"TestSans-Regular\"\n"
            ")\n"
            "kMDItemFSName                 = \"Test Sans.ttf\"\n"
            "kMDItemFSSize                 = " +
                std::to_string(bytes.size()) + "\n");
}

TEST(Mdls, ListsEveryFaceOfACollectionInOrder) {
  testing_support::TempDir dir;
  const auto font = testing_support::WriteFontFile(
      dir.path() / "c.ttc", testing_support::TrueTypeCollection({{"One", "One-Regular"}, {"Two", "Two-Bold", "Bold"}}));
  const auto result = Mdls({font.string()});
  EXPECT_EQ(result.exitStatus, 0);
  // Every value but the last ends with a comma; find checks each list on its own.
  EXPECT_NE(
      result.standardOutput.find("com_apple_ats_name_postscript = (\n    \"One-Regular\",\n    \"Two-Bold\"\n)\n"),
      std::string::npos)
      << result.standardOutput;
  EXPECT_NE(
      result.standardOutput.find("com_apple_ats_name_full       = (\n    \"One Regular\",\n    \"Two Bold\"\n)\n"),
      std::string::npos)
      << result.standardOutput;
}

TEST(Mdls, ListsEachFaceOnceAndFacesWithTheSameNamesOnce) {
  const FontNaming one{"One", "One-Regular"};
  const FontNaming two{"Two", "Two-Bold", "Bold"};
  const struct {
    const char* label;
    std::string bytes;
    Lists lists;
  } cases[] = {
      {"4,000 face offsets at one face",
       testing_support::CollectionClaimingFaces(one, 4000, testing_support::OtherFaceOffsets::kFirstFace),
       {{"com_apple_ats_name_family", {"One"}},
        {"com_apple_ats_name_full", {"One Regular"}},
        {"com_apple_ats_name_postscript", {"One-Regular"}}}},
      {"faces with the same names at offsets of their own",
       testing_support::TrueTypeCollection({one, two, one, two, one}),
       {{"com_apple_ats_name_family", {"One", "Two"}},
        {"com_apple_ats_name_full", {"One Regular", "Two Bold"}},
        {"com_apple_ats_name_postscript", {"One-Regular", "Two-Bold"}}}},
      {"faces of one family, each listed",
       testing_support::TrueTypeCollection({{"Fam", "Fam-Regular"}, {"Fam", "Fam-Bold", "Bold"}}),
       {{"com_apple_ats_name_family", {"Fam", "Fam"}},
        {"com_apple_ats_name_full", {"Fam Regular", "Fam Bold"}},
        {"com_apple_ats_name_postscript", {"Fam-Regular", "Fam-Bold"}}}},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = Mdls({dir.Write("c.ttc", c.bytes).string()});
    EXPECT_EQ(result.exitStatus, 0);
    // The cases expect faces reached through repeated offsets, or repeating the same names, to be
    // listed once, while different faces sharing only a family each keep their family entry.
    EXPECT_EQ(testing_support::ReadMetadataListing(result.standardOutput).lists, c.lists);
  }
}

TEST(Mdls, BoundsWhatItPrintsForOneFileAndKeepsTheListingWhole) {
  // Sixty faces, each with a family name of 20,000 characters of its own: listed whole, they
  // would take more than the bound. The listing ends with the last face that fits, every list
  // closed, the first PostScript name kept.
  constexpr int kFaces = 60;
  constexpr std::size_t kFamilyLength = 20000;
  // Twenty thousand characters per family across sixty faces make at least 1,200,000 bytes of
  // family names alone.
  const auto faces = testing_support::LongNamedFaces(kFaces, kFamilyLength);
  testing_support::TempDir dir;
  const auto result = Mdls({dir.Write("long.ttc", testing_support::TrueTypeCollection(faces)).string()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_LE(result.standardOutput.size(), mdls::kMaxMetadataListingBytes);
  // With one face more it would not have fitted.
  EXPECT_GT(result.standardOutput.size() + kFamilyLength, mdls::kMaxMetadataListingBytes);

  const auto listing = testing_support::ReadMetadataListing(result.standardOutput);
  EXPECT_EQ(listing.fileName, "long.ttc");
  const auto& postScriptNames = listing.lists.at("com_apple_ats_name_postscript");
  ASSERT_FALSE(postScriptNames.empty());
  EXPECT_EQ(postScriptNames.front(), "Face-100");
  // Fewer than all sixty faces shows the cut happened; the loop below checks that the kept faces
  // are the first ones.
  ASSERT_LT(postScriptNames.size(), std::size_t{kFaces});
  // The lists name the same first faces, in face order.
  for (std::size_t i = 0; i < postScriptNames.size(); ++i) {
    EXPECT_EQ(postScriptNames[i], faces[i].postScriptName);
    EXPECT_EQ(listing.lists.at("com_apple_ats_name_family").at(i), faces[i].family);
    EXPECT_EQ(listing.lists.at("com_apple_ats_name_full").at(i), faces[i].fullName);
  }
  // Equal lengths across the three lists show the cut falls between whole faces, never inside one
  // face's names.
  EXPECT_EQ(listing.lists.at("com_apple_ats_name_family").size(), postScriptNames.size());
  EXPECT_EQ(listing.lists.at("com_apple_ats_name_full").size(), postScriptNames.size());
}

TEST(Mdls, AFileThatIsNoFontGetsOnlyItsFileAttributes) {
  testing_support::TempDir dir;
  const std::string font = testing_support::TrueTypeFont("Test Sans", "TestSans-Regular");
  // Empty, plain text, a few bytes of binary and the first third of a real font all count as no
  // font; with no lists the name column is only as wide as kMDItemFSName.
  const std::pair<const char*, std::string> cases[] = {
      {"text.ttf", "hello\n"},
      {"empty.otf", ""},
      {"garbage.ttf", std::string("\0\1\0\0\xff\xfe\x00\x10garbage", 16)},
      {"truncated.ttf", font.substr(0, font.size() / 3)},
  };
  for (const auto& [name, bytes] : cases) {
    const auto result = Mdls({dir.Write(name, bytes).string()});
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_EQ(result.standardOutput,
              "kMDItemFSName = \"" + std::string(name) + "\"\nkMDItemFSSize = " + std::to_string(bytes.size()) + "\n")
        << name;
  }
}

TEST(Mdls, AMissingFileOrAWrongCallFails) {
  // The name is shown on one line as the program's terminal shows it, so that it cannot drive
  // the terminal the message is read on.
  testing_support::TempDir dir;
  // Each pair is a name and the form the message shows: escape, bell, newline and carriage return
  // become \x escapes, and a byte that is not valid text becomes the replacement character.
  const std::pair<std::string, std::string> missingFiles[] = {
      {"missing.ttf", "missing.ttf"},
      {"\x1b]0;title\a\x1b[2J.ttf", "\\x1B]0;title\\x07\\x1B[2J.ttf"},
      {"two\nlines\r.ttf", "two\\x0Alines\\x0D.ttf"},
      {"\xff\xc2\x9b.ttf", "\xEF\xBF\xBD\\x9B.ttf"},
  };
  for (const auto& [name, shown] : missingFiles) {
    const auto missing = Mdls({(dir.path() / name).string()});
    EXPECT_EQ(missing.exitStatus, 1) << shown;
    EXPECT_EQ(missing.standardOutput, "") << shown;
    // Only the file's own name is escaped; the expectation assumes the temporary folder's path has
    // nothing to escape.
    EXPECT_EQ(missing.standardError, "mdls: could not find " + (dir.path() / shown).string() + ".\n");
  }

  // No file, two files and an empty name all give the usage text; a leading -- is dropped before
  // counting, so it alone would too.
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"a", "b"}, {""}}) {
    const auto result = Mdls(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "usage: mdls FILE\n");
  }
}

TEST(Mdls, QuotesNamesSoThatTheyCannotEndTheirQuotesOrLines) {
  testing_support::TempDir dir;
  const auto file = dir.Write("a \"b\" \\c\nd.ttf", "x");
  const auto result = Mdls({file.string()});
  EXPECT_EQ(result.exitStatus, 0);
  // The quote and backslash gain a backslash and the newline becomes \n, keeping the name inside
  // its quotes on one line; the one-byte file gives size 1.
  EXPECT_EQ(result.standardOutput, "kMDItemFSName = \"a \\\"b\\\" \\\\c\\nd.ttf\"\nkMDItemFSSize = 1\n");
}

TEST(MetadataListing, LeavesOutFacesWithoutAName) {
  // Faces are given as family, full and PostScript names with no size: the nameless family is left
  // out, no face has a full name so that list vanishes, and no kMDItemFSSize line is written.
  const std::string listing =
      mdls::FormatMetadataListing("f.ttf", std::nullopt, {{"Fam", "", "Fam-One"}, {"", "", "Fam-Two"}});
  EXPECT_EQ(listing,
            "com_apple_ats_name_family     = (\n    \"Fam\"\n)\n"
            "com_apple_ats_name_postscript = (\n    \"Fam-One\",\n    \"Fam-Two\"\n)\n"
            "kMDItemFSName                 = \"f.ttf\"\n");
}

}  // namespace
