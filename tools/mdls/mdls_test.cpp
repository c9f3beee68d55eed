#include <gtest/gtest.h>

#include <fstream>

#include "platform/metadata_listing.h"
#include "tests/support/font_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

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
            "kMDItemFSSize                 = " + std::to_string(bytes.size()) + "\n");
}

TEST(Mdls, ListsEveryFaceOfACollectionInOrder) {
  testing_support::TempDir dir;
  const auto font = testing_support::WriteFontFile(
      dir.path() / "c.ttc", testing_support::TrueTypeCollection({{"One", "One-Regular"}, {"Two", "Two-Bold", "Bold"}}));
  const auto result = Mdls({font.string()});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.standardOutput.find("com_apple_ats_name_postscript = (\n    \"One-Regular\",\n    \"Two-Bold\"\n)\n"),
            std::string::npos)
      << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("com_apple_ats_name_full       = (\n    \"One Regular\",\n    \"Two Bold\"\n)\n"),
            std::string::npos)
      << result.standardOutput;
}

TEST(Mdls, AFileThatIsNoFontGetsOnlyItsFileAttributes) {
  testing_support::TempDir dir;
  const std::string font = testing_support::TrueTypeFont("Test Sans", "TestSans-Regular");
  const std::pair<const char*, std::string> cases[] = {
      {"text.ttf", "hello\n"},
      {"empty.otf", ""},
      {"garbage.ttf", std::string("\0\1\0\0\xff\xfe\x00\x10garbage", 16)},
      {"truncated.ttf", font.substr(0, font.size() / 3)},
  };
  for (const auto& [name, bytes] : cases) {
    const auto result = Mdls({dir.Write(name, bytes).string()});
    EXPECT_EQ(result.exitStatus, 0) << name;
    EXPECT_EQ(result.standardOutput, "kMDItemFSName = \"" + std::string(name) + "\"\nkMDItemFSSize = " +
                              std::to_string(bytes.size()) + "\n")
        << name;
  }
}

TEST(Mdls, AMissingFileOrAWrongCallFails) {
  testing_support::TempDir dir;
  const auto missing = Mdls({(dir.path() / "missing.ttf").string()});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.standardOutput, "");
  EXPECT_EQ(missing.standardError, "mdls: could not find " + (dir.path() / "missing.ttf").string() + ".\n");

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
  EXPECT_EQ(result.standardOutput, "kMDItemFSName = \"a \\\"b\\\" \\\\c\\nd.ttf\"\nkMDItemFSSize = 1\n");
}

TEST(MetadataListing, LeavesOutFacesWithoutAName) {
  const std::string listing = platform::FormatMetadataListing(
      "f.ttf", std::nullopt, {{"Fam", "", "Fam-One"}, {"", "", "Fam-Two"}});
  EXPECT_EQ(listing,
            "com_apple_ats_name_family     = (\n    \"Fam\"\n)\n"
            "com_apple_ats_name_postscript = (\n    \"Fam-One\",\n    \"Fam-Two\"\n)\n"
            "kMDItemFSName                 = \"f.ttf\"\n");
}

}  // namespace
