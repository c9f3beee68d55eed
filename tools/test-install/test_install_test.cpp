#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/font_registry.h"
#include "tests/support/font_writer.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using platform::FontScope;

testing_support::ChildResult TestInstall(const std::vector<std::string>& arguments) {
  testing_support::ChildOptions options;
  options.arguments = arguments;
  return testing_support::RunChild(testing_support::BinFolder() / "test-install", options);
}

std::vector<std::string> RegisteredPaths(FontScope scope) {
  std::vector<std::string> paths;
  for (const auto& entry : platform::RegisteredFonts(scope)) paths.push_back(entry.path);
  return paths;
}

TEST(TestInstall, CopiesIntoTempAndRegistersForTheSession) {
  testing_support::RegistrySandbox sandbox;
  const auto outside = sandbox.Font("src/Out side.ttf", "Out", "Out-Regular");
  const auto inside = sandbox.Font("data/Glyphs 3/Temp/sub/In.otf", "In", "In-Regular");
  const auto result = TestInstall({outside.string(), inside.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");

  const auto copy = sandbox.glyphsTemp() / "Out side.ttf";
  EXPECT_EQ(result.standardOutput, copy.string() + "\n" + inside.string() + "\n");
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(fs::file_size(copy), fs::file_size(outside));
  EXPECT_FALSE(fs::exists(sandbox.glyphsTemp() / "In.otf"));  // already inside: not copied
  EXPECT_EQ(RegisteredPaths(FontScope::Session), (std::vector<std::string>{copy.string(), inside.string()}));
  EXPECT_TRUE(RegisteredPaths(FontScope::Persistent).empty());
}

TEST(TestInstall, RegistersPersistentlyWhenAsked) {
  testing_support::RegistrySandbox sandbox;
  const auto font = sandbox.Font("src/a.ttf", "A", "A-Regular");
  const auto result = TestInstall({"--scope", "persistent", font.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(RegisteredPaths(FontScope::Persistent),
            std::vector<std::string>{(sandbox.glyphsTemp() / "a.ttf").string()});
  EXPECT_TRUE(RegisteredPaths(FontScope::Session).empty());
}

TEST(TestInstall, ReportsEachFailedFileAndGoesOn) {
  testing_support::RegistrySandbox sandbox;
  const auto good = sandbox.Font("src/good.ttf", "Good", "Good-Regular");
  const auto text = sandbox.dir().Write("src/text.ttf", "not a font\n");
  const auto missing = sandbox.dir().path() / "src" / "missing.ttf";
  // A name that would set the terminal's title and ring its bell is shown, not obeyed.
  const auto drivesTerminal = sandbox.dir().path() / "src" / "\x1b]0;owned\x07.ttf";
  const auto result = TestInstall({missing.string(), text.string(), drivesTerminal.string(), good.string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, (sandbox.glyphsTemp() / "good.ttf").string() + "\n");
  EXPECT_NE(result.standardError.find(missing.string() + ": could not find"), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find("src/\\x1B]0;owned\\x07.ttf: could not find"), std::string::npos)
      << result.standardError;
  EXPECT_EQ(result.standardError.find_first_of("\x1b\x07"), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find(text.string() + ": "), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find("no readable font"), std::string::npos) << result.standardError;
  EXPECT_EQ(RegisteredPaths(FontScope::Session).size(), 1u);

  // Installing the same file again finds it registered already.
  const auto again = TestInstall({good.string()});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.standardError.find("is registered already"), std::string::npos) << again.standardError;
}

// A registered font in the Temp folder is never overwritten: not by a new version of the same name,
// and not by a second file of the same name in one call. The font first installed stays what is
// registered and what the file holds.
TEST(TestInstall, NeverReplacesAFontThatIsRegisteredOrTakenInTheSameCall) {
  testing_support::RegistrySandbox sandbox;
  const auto first = sandbox.Font("a/F.ttf", "First", "First-Regular");
  const auto second = sandbox.Font("b/F.ttf", "Second", "Second-Regular");
  const auto copy = sandbox.glyphsTemp() / "F.ttf";

  const auto together = TestInstall({first.string(), second.string()});
  EXPECT_EQ(together.exitStatus, 1);
  EXPECT_EQ(together.standardOutput, copy.string() + "\n");
  EXPECT_NE(together.standardError.find(second.string() + ": another file of this call"), std::string::npos)
      << together.standardError;

  for (const std::string scope : {"session", "persistent"}) {
    const auto later = TestInstall({"--scope", scope, second.string()});
    EXPECT_EQ(later.exitStatus, 1) << scope;
    EXPECT_NE(later.standardError.find("is registered already"), std::string::npos) << later.standardError;
  }
  EXPECT_EQ(fs::file_size(copy), fs::file_size(first));
  const auto registered = platform::RegisteredFonts(FontScope::Session);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].postScriptNames, std::vector<std::string>{"First-Regular"});
  EXPECT_TRUE(platform::RegisteredFonts(FontScope::Persistent).empty());

  // Once it is unregistered, a new version may take its place.
  ASSERT_TRUE(platform::UnregisterFontFile(copy.string(), FontScope::Session).succeeded);
  const auto replaced = TestInstall({second.string()});
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.standardError;
  EXPECT_EQ(platform::RegisteredFonts(FontScope::Session).at(0).postScriptNames,
            std::vector<std::string>{"Second-Regular"});
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the Temp folder, hidden ones included.
std::set<std::string> TempNames(const testing_support::RegistrySandbox& sandbox) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(sandbox.glyphsTemp())) names.insert(entry.path().filename().string());
  return names;
}

// Tried: at the copy's name in the Temp folder, a link to a file of the user's elsewhere, and a
// link to a name elsewhere that does not exist yet. Must hold: the link itself is replaced by the
// copy, which is registered; the user's file is unchanged and no file appears elsewhere.
TEST(TestInstall, ALinkAtTheCopysNameIsReplacedAndItsTargetNeverWritten) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    testing_support::RegistrySandbox sandbox;
    const auto font = sandbox.Font("src/x.ttf", "X", "X-Regular");
    const auto target = sandbox.dir().path() / "docs" / "x.ttf";
    fs::create_directories(target.parent_path());
    if (!dangling) sandbox.dir().Write("docs/x.ttf", "the user's own document\n");
    fs::create_directories(sandbox.glyphsTemp());
    const auto copy = sandbox.glyphsTemp() / "x.ttf";
    fs::create_symlink(target, copy);

    const auto result = TestInstall({font.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, copy.string() + "\n");
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(ReadText(copy), ReadText(font));
    if (dangling) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(ReadText(target), "the user's own document\n");
    }
    EXPECT_EQ(RegisteredPaths(FontScope::Session), std::vector<std::string>{copy.string()});
    EXPECT_EQ(TempNames(sandbox), std::set<std::string>{"x.ttf"});
  }
}

// Tried: a file that is no font, copied to a new name and to the name of a file already in the
// Temp folder; one already in the Temp folder; and a font whose registration cannot be written
// (the registry's next version has a folder in its way). Must hold: each is refused with its
// reason, no copy stays behind, and what was in the Temp folder before stays as it was.
TEST(TestInstall, ARefusedFileLeavesNoCopyAndWhatWasInTempStays) {
  testing_support::RegistrySandbox sandbox;
  const auto notes = sandbox.dir().Write("src/notes.ttf", "not a font\n");
  const auto other = sandbox.dir().Write("src/other.ttf", "not a font either\n");
  const auto before = sandbox.dir().Write("data/Glyphs 3/Temp/other.ttf", "was here before\n");
  const auto inside = sandbox.dir().Write("data/Glyphs 3/Temp/inside.ttf", "in Temp, no font\n");
  const auto result = TestInstall({notes.string(), other.string(), inside.string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  for (const auto& file : {notes, other, inside}) {
    EXPECT_NE(result.standardError.find(file.string() + ": the file"), std::string::npos) << result.standardError;
  }
  EXPECT_EQ(TempNames(sandbox), (std::set<std::string>{"inside.ttf", "other.ttf"}));
  EXPECT_EQ(ReadText(before), "was here before\n");

  // Neither registry can be written: the next version of each has a folder in its way. A font of
  // the name of an older file in the Temp folder must leave that file as it was.
  const auto font = sandbox.Font("src/font.ttf", "F", "F-Regular");
  const auto draft = sandbox.Font("src/Draft.otf", "Draft", "Draft-Regular");
  const auto olderDraft = sandbox.dir().Write("data/Glyphs 3/Temp/Draft.otf", "an older draft, not registered\n");
  for (const auto& registryFolder : {sandbox.runtime() / "font-registry", sandbox.data() / "font-registry"}) {
    fs::create_directories(registryFolder / "fonts.registry.new" / "in the way");
    fs::permissions(registryFolder, fs::perms::owner_all, fs::perm_options::replace);
  }
  for (const std::string scope : {"session", "persistent"}) {
    SCOPED_TRACE(scope);
    const auto unwritten = TestInstall({"--scope", scope, font.string(), draft.string()});
    EXPECT_EQ(unwritten.exitStatus, 1);
    EXPECT_EQ(unwritten.standardOutput, "");
    EXPECT_NE(unwritten.standardError.find(font.string() + ": The font registry"), std::string::npos)
        << unwritten.standardError;
    EXPECT_NE(unwritten.standardError.find(draft.string() + ": The font registry"), std::string::npos)
        << unwritten.standardError;
    EXPECT_NE(unwritten.standardError.find("fonts.registry.new"), std::string::npos) << unwritten.standardError;
    EXPECT_EQ(TempNames(sandbox), (std::set<std::string>{"Draft.otf", "inside.ttf", "other.ttf"}));
    EXPECT_EQ(ReadText(olderDraft), "an older draft, not registered\n");
  }
  EXPECT_TRUE(RegisteredPaths(FontScope::Session).empty());
  EXPECT_TRUE(RegisteredPaths(FontScope::Persistent).empty());
}

TEST(TestInstall, AWrongCallIsRefused) {
  testing_support::RegistrySandbox sandbox;
  for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"--scope"}, {"--scope", "process", "a.ttf"},
                                                                      {"--scope", "session"}}) {
    const auto result = TestInstall(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("usage: test-install"), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
  }
}

}  // namespace
