#include "platform/ns_font_mbs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/font_registry.h"
#include "platform/installed_fonts.h"
#include "platform/ns_font_mbs_testing.h"
#include "platform/registry_file_testing.h"
#include "platform/registry_location.h"
#include "tests/support/registry_sandbox.h"

namespace platform {
namespace {

using testing_support::RegistrySandbox;

// DejaVu Sans is installed on every machine that builds the program (scripts/install-deps.sh).
constexpr const char* kInstalledFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(NSFontMBS, FindsAnInstalledFontByItsExactPostScriptNameOnly) {
  auto font = NSFontMBS::fontWithName("DejaVuSans", 10.0);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->file()->NativePath(), kInstalledFile);
  EXPECT_EQ(NSFontMBSTestPeer::fontName(*font), "DejaVuSans");
  EXPECT_EQ(NSFontMBSTestPeer::pointSize(*font), 10.0);
  // fontconfig itself would answer each of these with DejaVu Sans.
  for (const char* near : {"dejavusans", "DEJAVUSANS", "DejaVu-Sans", "DejaVu Sans", "Deja-Vu-Sans", "DejaVuSans ",
                           "DejaVuSans-", "DejaVu", "", "NoSuchFont-Regular"}) {
    EXPECT_FALSE(NSFontMBS::fontWithName(near, 10.0)) << near;
  }
}

TEST(NSFontMBS, FindsRegisteredFontsMostRecentFirst) {
  RegistrySandbox sandbox;
  const auto session = sandbox.Font("session/x.ttf", "Test X", "TestX-Regular");
  const auto persistent = sandbox.Font("persistent/x.ttf", "Test X", "TestX-Regular");
  const auto process = sandbox.Font("process/x.ttf", "Test X", "TestX-Regular");
  auto fileOf = [](const std::string& name) -> std::string {
    auto font = NSFontMBS::fontWithName(name, 10.0);
    return font ? font->file()->NativePath() : "(none)";
  };
  EXPECT_EQ(fileOf("TestX-Regular"), "(none)");

  ASSERT_TRUE(RegisterFontFile(session.string(), FontScope::Session).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), session.string());
  EXPECT_EQ(fileOf("testx-regular"), "(none)");
  ASSERT_TRUE(RegisterFontFile(persistent.string(), FontScope::Persistent).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), persistent.string());
  ASSERT_TRUE(RegisterFontFile(process.string(), FontScope::Process).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), process.string());

  ASSERT_TRUE(UnregisterFontFile(process.string(), FontScope::Process).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), persistent.string());
  ASSERT_TRUE(UnregisterFontFile(persistent.string(), FontScope::Persistent).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), session.string());
  // Re-registering makes it the most recent again.
  ASSERT_TRUE(RegisterFontFile(persistent.string(), FontScope::Persistent).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), persistent.string());
  // A registered file that has gone serves nothing.
  std::filesystem::remove(persistent);
  EXPECT_EQ(fileOf("TestX-Regular"), session.string());
  ASSERT_TRUE(UnregisterFontFile(session.string(), FontScope::Session).succeeded);
  EXPECT_EQ(fileOf("TestX-Regular"), "(none)");
}

// A font registered by a path through a link comes from the file the link leads to: that is the
// path a walk that follows links finds it by.
TEST(NSFontMBS, GivesTheFileARegisteredFontComesFromWithLinksResolved) {
  RegistrySandbox sandbox;
  const auto real = sandbox.Font("real/linked.ttf", "Test Linked", "TestLinked-Regular");
  std::filesystem::create_directory_symlink(real.parent_path(), sandbox.dir().path() / "link");
  const auto throughLink = sandbox.dir().path() / "link" / "linked.ttf";
  ASSERT_TRUE(RegisterFontFile(throughLink.string(), FontScope::Session).succeeded);
  auto font = NSFontMBS::fontWithName("TestLinked-Regular", 10.0);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->file()->NativePath(), std::filesystem::canonical(real).string());
}

TEST(NSFontMBS, SeesChangesMadeByOtherProcessesToTheRegistryFiles) {
  RegistrySandbox sandbox;
  const auto a = sandbox.Font("a.ttf", "A", "A-Regular");
  ASSERT_TRUE(RegisterFontFile(a.string(), FontScope::Session).succeeded);
  ASSERT_TRUE(NSFontMBS::fontWithName("A-Regular", 10.0));
  // Another process's change is a new registry file; written here by hand with the same size.
  const auto file = RegistryFilePath(FontScope::Session);
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto at = text.find("A-Regular");
  ASSERT_NE(at, std::string::npos);
  text[at] = 'B';
  {
    RegistryFile(file).Update([&](RegistryEdit& edit) { ReplaceEntries(edit, DecodeRegistry(text, file.string())); });
  }
  EXPECT_FALSE(NSFontMBS::fontWithName("A-Regular", 10.0));
  ASSERT_TRUE(NSFontMBS::fontWithName("B-Regular", 10.0));
  EXPECT_EQ(NSFontMBS::fontWithName("B-Regular", 10.0)->file()->NativePath(), a.string());
}

TEST(NSFontMBS, AnInstalledFontComesBeforeARegisteredOne) {
  RegistrySandbox sandbox;
  const auto copy = sandbox.Font("DejaVuSans.ttf", "DejaVu Sans", "DejaVuSans");
  ASSERT_TRUE(RegisterFontFile(copy.string(), FontScope::Session).succeeded);
  auto font = NSFontMBS::fontWithName("DejaVuSans", 10.0);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->file()->NativePath(), kInstalledFile);
}

TEST(NSFontMBS, AnswersAmongThousandsOfRegisteredFonts) {
  RegistrySandbox sandbox;
  constexpr int kFonts = 2000;
  const auto font = sandbox.Font("a.ttf", "A", "A-Regular");
  // The registry is written directly: registering through the API would read each font file.
  std::vector<RegisteredFont> entries;
  for (int i = 0; i < kFonts; ++i) {
    entries.push_back({font.string() + std::to_string(i),
                       "/x" + std::to_string(i),
                       {"Many-" + std::to_string(i)},
                       static_cast<std::uint64_t>(i + 1)});
  }
  entries.back().path = font.string();
  SessionRegistryFolder(true);
  RegistryFile(RegistryFilePath(FontScope::Session)).Update([&](RegistryEdit& edit) { ReplaceEntries(edit, entries); });
  // Only the entry whose file exists is served; how fast the index answers is the benchmark's
  // business.
  for (int i = 0; i < kFonts; ++i) {
    auto found = NSFontMBS::fontWithName("Many-" + std::to_string(i), 10.0);
    EXPECT_EQ(static_cast<bool>(found), i == kFonts - 1);
  }
}

}  // namespace
}  // namespace platform
