#include "fonts/ns_font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/cf_string.h"
#include "framework/cf_string_testing.h"
#include "framework/folder_item.h"
#include "platform/core_text.h"
#include "platform/core_text_testing.h"
#include "platform/font_registry.h"
#include "platform/registry_location.h"
#include "tests/support/registry_sandbox.h"

namespace {

namespace fs = std::filesystem;
using platform::CoreTextCall;
using platform::FontScope;
using testing_support::RegistrySandbox;

fw::Ref<fw::FolderItem> Item(const fs::path& path) { return fw::New<fw::FolderItem>(path.string()); }

bool IsRegistered(const fs::path& path, FontScope scope) {
  const auto fonts = platform::RegisteredFonts(scope);
  return std::any_of(fonts.begin(), fonts.end(), [&](const auto& font) { return font.path == path.string(); });
}

// The platform's counters before a call, to compare with afterwards: every string and every URL
// the call makes must be released by the time it returns, whatever the outcome.
struct Counters {
  std::int64_t stringsMade = fw::MadeCFStringCount();
  std::int64_t stringsLive = fw::LiveCFStringCount();
  std::int64_t urlsCreated = platform::CreatedURLCount();
  std::int64_t urlsReleased = platform::ReleasedURLCount();

  std::int64_t StringsMade() const { return fw::MadeCFStringCount() - stringsMade; }
  std::int64_t UrlsCreated() const { return platform::CreatedURLCount() - urlsCreated; }
  bool Balanced() const {
    return fw::LiveCFStringCount() == stringsLive &&
           platform::ReleasedURLCount() - urlsReleased == platform::CreatedURLCount() - urlsCreated;
  }
};

class NSFontActivate : public ::testing::Test {
 protected:
  NSFontActivate() { platform::ClearRecordedCoreTextCalls(); }
  ~NSFontActivate() override { platform::ClearRecordedCoreTextCalls(); }

  fs::path Font(const std::string& name, const std::string& postScriptName) const {
    return sandbox_.Font(fs::path("fonts") / name, "Tfd Registration", postScriptName);
  }

  // Observes the calls and counts the strings and URLs.
  platform::CoreTextObserver coreText_;
  RegistrySandbox sandbox_;
};

TEST_F(NSFontActivate, NilOrAMissingFileAnswersFalseBeforeAnyPlatformCall) {
  const fs::path missing = sandbox_.dir().path() / "fonts" / "missing.ttf";
  for (const bool activate : {true, false}) {
    for (const auto& file : {fw::Ref<fw::FolderItem>(), Item(missing)}) {
      SCOPED_TRACE(std::string(file ? "missing" : "Nil") + (activate ? ", register" : ", unregister"));
      platform::ClearRecordedCoreTextCalls();
      const Counters counters;
      EXPECT_FALSE(NSFont::Activate(file, NSFont::kCTFontManagerScopeSession, activate));
      EXPECT_TRUE(platform::RecordedCoreTextCalls().empty());
      EXPECT_EQ(counters.StringsMade(), 0);
      EXPECT_EQ(counters.UrlsCreated(), 0);
    }
  }
}

// One call makes the URL, asks the font manager once and releases the URL, in that order and with
// exactly these arguments; the register and unregister branches differ only in the call made.
TEST_F(NSFontActivate, MakesOneUrlOneFontManagerCallAndOneRelease) {
  const fs::path font = Font("a.ttf", "TfdRegistration-A");
  const std::int64_t stringsBefore = fw::LiveCFStringCount();
  const auto expectCalls = [&](const std::string& fontManagerCall) {
    const auto calls = platform::RecordedCoreTextCalls();
    ASSERT_EQ(calls.size(), 3u);
    // The path's string lives while the URL is made and is released before the font manager call.
    EXPECT_EQ(calls[0].liveStrings, stringsBefore + 1);
    EXPECT_EQ(calls[1].liveStrings, stringsBefore);
    EXPECT_EQ(calls[0].function, "CFURLCreateWithFileSystemPath");
    EXPECT_EQ(calls[0].path, font.string());
    EXPECT_FALSE(calls[0].allocatorGiven);
    EXPECT_EQ(calls[0].pathStyle, platform::kCFURLPOSIXPathStyle);
    EXPECT_FALSE(calls[0].isDirectory);
    EXPECT_EQ(calls[1].function, fontManagerCall);
    EXPECT_EQ(calls[1].path, font.string());
    EXPECT_EQ(calls[1].scope, 3);
    EXPECT_FALSE(calls[1].errorPointerGiven);
    EXPECT_EQ(calls[2].function, "CFRelease");
    EXPECT_EQ(calls[2].path, font.string());
    EXPECT_TRUE(calls[2].succeeded);
  };

  EXPECT_TRUE(NSFont::Activate(Item(font), NSFont::kCTFontManagerScopeSession, true));
  expectCalls("CTFontManagerRegisterFontsForURL");
  EXPECT_TRUE(IsRegistered(font, FontScope::Session));

  platform::ClearRecordedCoreTextCalls();
  EXPECT_TRUE(NSFont::Activate(Item(font), NSFont::kCTFontManagerScopeSession, false));
  expectCalls("CTFontManagerUnregisterFontsForURL");
  EXPECT_FALSE(IsRegistered(font, FontScope::Session));
}

// The scope goes to the font manager as given: no value is mapped, checked or refused on the way.
TEST_F(NSFontActivate, HandsEveryScopeValueOnUnchanged) {
  const fs::path font = Font("scopes.ttf", "TfdRegistration-Scopes");
  struct Case {
    std::int64_t scope;
    bool served;  // whether the stand-in keeps registrations at that scope
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, true}, Case{7, false}}) {
    SCOPED_TRACE(c.scope);
    const auto scope = static_cast<NSFont::CTFontManagerScope>(c.scope);
    for (const bool activate : {true, false}) {
      platform::ClearRecordedCoreTextCalls();
      EXPECT_EQ(NSFont::Activate(Item(font), scope, activate), c.served);
      const auto calls = platform::RecordedCoreTextCalls();
      ASSERT_EQ(calls.size(), 3u);
      EXPECT_EQ(calls[1].scope, c.scope);
    }
  }
}

// Whatever the font manager answers is the answer, true or false, for every kind of item.
TEST_F(NSFontActivate, PassesTheFontManagersAnswerOnUnchanged) {
  const fs::path registered = Font("registered.ttf", "TfdRegistration-Registered");
  const fs::path unregistered = Font("unregistered.ttf", "TfdRegistration-Unregistered");
  const fs::path noFont = sandbox_.dir().Write("fonts/notes.ttf", "not a font at all");
  const fs::path folder = sandbox_.dir().MakeDir("fonts/folder.ttf");
  ASSERT_TRUE(platform::RegisterFontFile(registered.string(), FontScope::Session).succeeded);

  struct Case {
    const char* what;
    fs::path path;
    bool activate;
    bool expected;
  };
  const std::vector<Case> cases{
      {"unregister a registered file", registered, false, true},
      {"unregister it again", registered, false, false},
      {"unregister a file never registered", unregistered, false, false},
      {"register a file never registered", unregistered, true, true},
      {"register it again", unregistered, true, false},
      {"register a file that is no font", noFont, true, false},
      {"unregister a file that is no font", noFont, false, false},
      {"register a folder", folder, true, false},
      {"unregister a folder", folder, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ClearRecordedCoreTextCalls();
    const bool answer = NSFont::Activate(Item(c.path), NSFont::kCTFontManagerScopeSession, c.activate);
    EXPECT_EQ(answer, c.expected);
    const auto calls = platform::RecordedCoreTextCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].succeeded, answer);  // what the font manager said
    EXPECT_FALSE(calls[0].isDirectory);     // a folder is not asked for: it gets a file URL like any file
  }
}

TEST_F(NSFontActivate, ReleasesEveryStringAndUrlOnEveryPath) {
  const fs::path font = Font("balance.ttf", "TfdRegistration-Balance");
  const fs::path noFont = sandbox_.dir().Write("fonts/balance-notes.ttf", "not a font");
  struct Case {
    const char* what;
    fw::Ref<fw::FolderItem> file;
    bool activate;
    std::int64_t urls;  // URLs the call makes
  };
  const std::vector<Case> cases{
      {"Nil", nullptr, false, 0},
      {"missing", Item(sandbox_.dir().path() / "fonts/gone.ttf"), false, 0},
      {"registered", Item(font), true, 1},
      {"registered twice", Item(font), true, 1},
      {"unregistered", Item(font), false, 1},
      {"not registered", Item(font), false, 1},
      {"no font", Item(noFont), true, 1},
      {"folder", Item(sandbox_.dir().path() / "fonts"), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Counters counters;
    NSFont::Activate(c.file, NSFont::kCTFontManagerScopeSession, c.activate);
    EXPECT_EQ(counters.UrlsCreated(), c.urls);
    EXPECT_EQ(counters.StringsMade(), c.urls);
    EXPECT_TRUE(counters.Balanced());
  }
}

// A font manager whose store fails (here a damaged registry) answers false, which is the answer,
// and the URL and the string are released all the same.
TEST_F(NSFontActivate, AFailingFontManagerIsTheAnswerFalseAndTheUrlIsReleased) {
  const fs::path font = Font("raises.ttf", "TfdRegistration-Raises");
  const fs::path registry = platform::RegistryFilePath(FontScope::Session);
  platform::SessionRegistryFolder(true);
  std::ofstream(registry) << "this is no registry\n";

  for (const bool activate : {true, false}) {
    SCOPED_TRACE(activate ? "register" : "unregister");
    const Counters counters;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(NSFont::Activate(Item(font), NSFont::kCTFontManagerScopeSession, activate));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(registry.string()));
    EXPECT_EQ(counters.UrlsCreated(), 1);
    EXPECT_TRUE(counters.Balanced());
  }
}

// The path goes to the URL byte for byte: no quoting, escaping or normalising on the way.
TEST_F(NSFontActivate, APathWithBlanksNonAsciiLettersAndShellMetacharactersReachesTheUrlUnchanged) {
  const fs::path font = Font("Tést fönts ñ/a b 'c' \"d\" $(e) `f` ;g&h|i*?[j] \\k ~l.ttf", "TfdRegistration-Odd");
  EXPECT_TRUE(NSFont::Activate(Item(font), NSFont::kCTFontManagerScopeSession, true));
  const auto calls = platform::RecordedCoreTextCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].path, font.string());
  EXPECT_TRUE(IsRegistered(font, FontScope::Session));
  EXPECT_TRUE(NSFont::Activate(Item(font), NSFont::kCTFontManagerScopeSession, false));
  EXPECT_FALSE(IsRegistered(font, FontScope::Session));
}

}  // namespace
