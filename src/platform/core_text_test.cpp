#include "platform/core_text.h"

#include <gtest/gtest.h>

#include "framework/cf_string_testing.h"
#include "framework/exceptions.h"
#include "platform/core_text_testing.h"
#include "platform/font_registry.h"
#include "tests/support/registry_sandbox.h"

namespace platform {
namespace {

using testing_support::RegistrySandbox;

// A URL made from a path, released when it goes.
struct Url {
  CFURLRef url;
  explicit Url(const std::string& path, bool isDirectory = false) {
    fw::CFStringRef string = fw::StringToCFString(path);
    url = CFURLCreateWithFileSystemPath(nullptr, string, kCFURLPOSIXPathStyle, isDirectory);
    fw::UnlockCFString(string);
  }
  ~Url() {
    if (url) CFRelease(url);
  }
};

class CoreText : public ::testing::Test {
 protected:
  void SetUp() override { ClearRecordedCoreTextCalls(); }
  CoreTextObserver observer;
  RegistrySandbox sandbox;
};

// A normal run has no observer: its calls are neither recorded nor counted, and what an observer
// saw is dropped when the observation ends.
TEST(CoreTextObservation, RecordsAndCountsOnlyWhileAnObserverLives) {
  RegistrySandbox sandbox;
  const auto font = sandbox.Font("a.ttf", "A", "A-Regular");
  const auto registerAndUnregister = [&] {
    Url url(font.string());
    ASSERT_NE(url.url, nullptr);
    EXPECT_TRUE(CTFontManagerRegisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr));
    EXPECT_TRUE(CTFontManagerUnregisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr));
  };
  const auto expectNothingKept = [] {
    EXPECT_TRUE(RecordedCoreTextCalls().empty());
    EXPECT_EQ(CreatedURLCount(), 0);
    EXPECT_EQ(ReleasedURLCount(), 0);
    EXPECT_EQ(fw::MadeCFStringCount(), 0);
    EXPECT_EQ(fw::LiveCFStringCount(), 0);
  };
  for (int i = 0; i < 100; ++i) registerAndUnregister();
  expectNothingKept();
  {
    CoreTextObserver observer;
    registerAndUnregister();
    EXPECT_EQ(RecordedCoreTextCalls().size(), 4u);
    EXPECT_EQ(CreatedURLCount(), 1);
    EXPECT_EQ(ReleasedURLCount(), 1);
    EXPECT_EQ(fw::MadeCFStringCount(), 1);  // this observer counts the strings too
  }
  expectNothingKept();
}

TEST_F(CoreText, MakesNoUrlOfWhatIsNoAbsolutePosixPath) {
  const std::int64_t created = CreatedURLCount();
  EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, nullptr, 0, false), nullptr);
  for (const std::string path : {"", "relative/a.ttf", "a.ttf"}) {
    fw::CFStringRef string = fw::StringToCFString(path);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, string, 0, false), nullptr) << path;
    fw::UnlockCFString(string);
  }
  fw::CFStringRef string = fw::StringToCFString("/a.ttf");
  EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, string, 1 /* HFS */, false), nullptr);
  fw::UnlockCFString(string);
  EXPECT_EQ(CreatedURLCount(), created);

  const auto calls = RecordedCoreTextCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_FALSE(calls[0].hasPath);
  EXPECT_EQ(calls[2].path, "relative/a.ttf");
  EXPECT_EQ(calls[4].pathStyle, 1);
  for (const auto& call : calls) EXPECT_FALSE(call.succeeded);
}

TEST_F(CoreText, RecordsEveryCallWithItsArgumentsAndCountsUrls) {
  const auto font = sandbox.Font("a.ttf", "A", "A-Regular");
  const std::int64_t created = CreatedURLCount(), released = ReleasedURLCount();
  {
    Url url(font.string());
    ASSERT_NE(url.url, nullptr);
    void* error = reinterpret_cast<void*>(0x1);
    EXPECT_TRUE(CTFontManagerRegisterFontsForURL(url.url, kCTFontManagerScopeSession, &error));
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(CTFontManagerUnregisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr));
    EXPECT_EQ(CreatedURLCount(), created + 1);
    EXPECT_EQ(ReleasedURLCount(), released);
  }
  EXPECT_EQ(ReleasedURLCount(), released + 1);

  const auto calls = RecordedCoreTextCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].function, "CFURLCreateWithFileSystemPath");
  EXPECT_EQ(calls[0].path, font.string());
  EXPECT_FALSE(calls[0].allocatorGiven);
  EXPECT_EQ(calls[0].pathStyle, 0);
  EXPECT_FALSE(calls[0].isDirectory);
  EXPECT_TRUE(calls[0].succeeded);
  EXPECT_EQ(calls[1].function, "CTFontManagerRegisterFontsForURL");
  EXPECT_EQ(calls[1].scope, 3);
  EXPECT_TRUE(calls[1].errorPointerGiven);
  EXPECT_EQ(calls[2].function, "CTFontManagerUnregisterFontsForURL");
  EXPECT_EQ(calls[2].path, font.string());
  EXPECT_FALSE(calls[2].errorPointerGiven);
  EXPECT_TRUE(calls[2].succeeded);
  EXPECT_EQ(calls[3].function, "CFRelease");
  EXPECT_EQ(calls[3].path, font.string());
}

TEST_F(CoreText, AnswersAsTheRegistryOfTheScope) {
  const auto font = sandbox.Font("a.ttf", "A", "A-Regular");
  const auto notFont = sandbox.dir().Write("notes.ttf", "text\n");
  Url url(font.string()), text(notFont.string()), folder(sandbox.dir().path().string(), true),
      missing((sandbox.dir().path() / "missing.ttf").string());
  struct Case {
    const char* label;
    CFURLRef url;
    bool registering;
    std::int64_t scope;
    bool expected;
  };
  const Case cases[] = {
      {"not registered yet", url.url, false, 3, false},
      {"register at session", url.url, true, 3, true},
      {"twice at session", url.url, true, 3, false},
      {"at persistent too", url.url, true, 2, true},
      {"at process too", url.url, true, 1, true},
      {"scope none", url.url, true, 0, false},
      {"unknown scope", url.url, true, 4, false},
      {"unknown scope, unregistering", url.url, false, -1, false},
      {"a file that is no font", text.url, true, 3, false},
      {"a folder", folder.url, true, 3, false},
      {"a missing file", missing.url, true, 3, false},
      {"a NULL URL", nullptr, true, 3, false},
      {"unregister at session", url.url, false, 3, true},
      {"unregister at session again", url.url, false, 3, false},
      {"unregister at persistent", url.url, false, 2, true},
      {"unregister at process", url.url, false, 1, true},
  };
  for (const auto& c : cases) {
    const bool answer = c.registering ? CTFontManagerRegisterFontsForURL(c.url, c.scope, nullptr)
                                      : CTFontManagerUnregisterFontsForURL(c.url, c.scope, nullptr);
    EXPECT_EQ(answer, c.expected) << c.label;
  }
}

TEST_F(CoreText, APathReachesTheRegistryByteForByte) {
  const std::string name = "a b 'q' \"d\" $(x) `y` ; & * ? [z] \\ é\xff\n.ttf";
  const auto font = sandbox.Font(name, "A", "A-Regular");
  Url url(font.string());
  ASSERT_NE(url.url, nullptr);
  EXPECT_EQ(CFURLPath(url.url), font.string());
  ASSERT_TRUE(CTFontManagerRegisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr));
  ASSERT_EQ(RegisteredFonts(FontScope::Session).size(), 1u);
  EXPECT_EQ(RegisteredFonts(FontScope::Session)[0].path, font.string());
  EXPECT_EQ(RecordedCoreTextCalls().at(1).path, font.string());
}

TEST_F(CoreText, ReleasingWhatIsNoLiveUrlIsAFault) {
  EXPECT_THROW(CFRelease(nullptr), fw::RuntimeException);
  const auto font = sandbox.Font("a.ttf", "A", "A-Regular");
  fw::CFStringRef string = fw::StringToCFString(font.string());
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, string, 0, false);
  fw::UnlockCFString(string);
  CFRelease(url);
  EXPECT_THROW(CFRelease(url), fw::RuntimeException);
  EXPECT_THROW(CTFontManagerUnregisterFontsForURL(url, 3, nullptr), fw::RuntimeException);
}

}  // namespace
}  // namespace platform
