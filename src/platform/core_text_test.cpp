/*
 * Tests the URL and font manager calls of core_text.h. The tests check what each call records,
 * when URLs are made, how registration answers per scope, how a failing registry store is
 * reported, and that a dead URL raises. The CoreText fixture's observer and sandbox live for the
 * whole test, so calls are recorded and URLs counted from the test's start. Its SetUp clears the
 * record, so calls[0] is always the test's own first call. The first test builds its own sandbox
 * and observer to show that nothing is recorded or counted without one. Url pairs each creation
 * with a release.
 */
#include "platform/core_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "framework/cf_string_testing.h"
#include "framework/exceptions.h"
#include "platform/core_text_testing.h"
#include "platform/font_registry.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/scoped_env.h"

namespace platform {
namespace {

using testing_support::RegistrySandbox;

// A URL made from a path, released when it goes.
struct Url {
  // NULL when the path is refused; the destructor then skips CFRelease, because releasing NULL
  // raises fw::RuntimeException, as the last test shows.
  CFURLRef url;
  explicit Url(const std::string& path, bool isDirectory = false) {
    fw::CFStringRef string = fw::StringToCFString(path);
    url = CFURLCreateWithFileSystemPath(nullptr, string, kCFURLPOSIXPathStyle, isDirectory);
    // The string is released as soon as the URL exists; later recorded calls still report the full
    // path through the URL.
    fw::UnlockCFString(string);
  }
  ~Url() {
    if (url) CFRelease(url);
  }
};

class CoreText : public ::testing::Test {
 protected:
  // Runs after the members below are built, so the record starts empty while the observer is
  // already live.
  void SetUp() override { ClearRecordedCoreTextCalls(); }
  CoreTextObserver observer;
  RegistrySandbox sandbox;
};

// A normal run has no observer: its calls are neither recorded nor counted, and what an observer
// saw is dropped when the observation ends.
TEST(CoreTextObservation, RecordsAndCountsOnlyWhileAnObserverLives) {
  // No fixture here, so no observer lives during the first hundred rounds.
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
    // Four calls: the URL's creation, register, unregister, then CFRelease from Url's destructor.
    EXPECT_EQ(RecordedCoreTextCalls().size(), 4u);
    EXPECT_EQ(CreatedURLCount(), 1);
    EXPECT_EQ(ReleasedURLCount(), 1);
    // One string: the StringToCFString in Url's constructor.
    EXPECT_EQ(fw::MadeCFStringCount(), 1);  // this observer counts the strings too
  }
  // The observer has ended, so its record and counts are dropped back to nothing.
  expectNothingKept();
}

TEST_F(CoreText, MakesNoUrlOfWhatIsNoAbsolutePosixPath) {
  const std::int64_t created = CreatedURLCount();
  // A NULL string is refused and recorded with hasPath false.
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
  // Recorded in order: the NULL string, "", "relative/a.ttf", "a.ttf", then the HFS-style call, so
  // calls[2] and calls[4] pick the relative path and the style.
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
    // A non-NULL placeholder, so the check below shows the call overwrote it with NULL.
    void* error = reinterpret_cast<void*>(0x1);
    EXPECT_TRUE(CTFontManagerRegisterFontsForURL(url.url, kCTFontManagerScopeSession, &error));
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(CTFontManagerUnregisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr));
    // While the URL lives it is counted as made but not yet released.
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
  // The cases run in order and share the registries. "twice at session" fails only because the
  // case before registered the font. Persistent and process are separate registries, so the same
  // font registers there too.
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

// The files of a folder and what each holds (a folder's name alone), to see it left as it was.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    contents[entry.path().string()] =
        entry.is_directory() ? "(folder)" : std::string(std::istreambuf_iterator<char>(in), {});
  }
  return contents;
}

// A store that fails in any way is the answer false, never an exception: the caller goes on with
// its next file. The registry is left as it was, and the reason goes to standard error on one line
// per call, with the registry's path shown as a terminal shows a file name.
TEST_F(CoreText, AStoreThatFailsIsTheAnswerFalseWithItsReasonOnOneLine) {
  const auto registered = sandbox.Font("registered.ttf", "R", "R-Regular");
  const auto other = sandbox.Font("other.ttf", "O", "O-Regular");
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::string runtimeName;   // of the session's runtime folder, below the sandbox
    std::string runtimeShown;  // how the log shows it
    std::function<void(const fs::path& registry)> spoil;
  };
  // A folder where the lock file belongs keeps the lock from being taken.
  const auto lockFolder = [](const fs::path& registry) {
    fs::remove(registry.string() + ".lock");
    fs::create_directory(registry.string() + ".lock");
  };
  const Case cases[] = {
      {"a folder in place of the lock file", "lock", "lock", lockFolder},
      {"a damaged registry", "damaged", "damaged",
       [](const fs::path& registry) { std::ofstream(registry, std::ios::binary) << "font-registry 2 0\nhalf"; }},
      {"a folder in place of the new version", "new", "new",
       [](const fs::path& registry) { fs::create_directories(registry.string() + ".new/in the way"); }},
      {"a registry folder open to others", "open", "open",
       [](const fs::path& registry) { fs::permissions(registry.parent_path(), fs::perms::all); }},
      {"a runtime folder whose name drives a terminal", "run\n\x1b]0;t\x07", "run\\x0A\\x1B]0;t\\x07", lockFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path runtime = sandbox.dir().path() / c.runtimeName;
    fs::create_directories(runtime);
    // Each case gets its own runtime folder, so the session registry of one case cannot affect
    // another.
    testing_support::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.string());
    // Registering first creates the registry file and its folder, which the case then spoils.
    ASSERT_TRUE(RegisterFontFile(registered.string(), FontScope::Session).succeeded);
    const fs::path registry = RegistryFilePath(FontScope::Session);
    c.spoil(registry);
    // Taken after spoiling, so the check is that the two failing calls change nothing further.
    const auto before = FolderContents(registry.parent_path());

    Url url(registered.string()), otherUrl(other.string());
    testing::internal::CaptureStderr();
    const bool unregistered = CTFontManagerUnregisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr);
    // Both an unregister of a registered font and a register of a new one must fail against the
    // spoiled store.
    const bool registeredOther = CTFontManagerRegisterFontsForURL(otherUrl.url, kCTFontManagerScopeSession, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(unregistered);
    EXPECT_FALSE(registeredOther);
    EXPECT_EQ(FolderContents(registry.parent_path()), before);
    const std::string named = (sandbox.dir().path() / c.runtimeShown / "font-registry").string();
    // Exactly two lines, one for each call, in call order.
    EXPECT_THAT(log, testing::MatchesRegex("CTFontManagerUnregisterFontsForURL: [^\n]*\n"
                                           "CTFontManagerRegisterFontsForURL: [^\n]*\n"));
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    std::size_t naming = 0;
    // The escaped registry path must appear once on each of the two lines.
    for (std::size_t at = log.find(named); at != std::string::npos; at = log.find(named, at + 1)) ++naming;
    EXPECT_EQ(naming, 2u) << log;
    // Put right again, the same call succeeds.
    fs::remove_all(registry.parent_path());
    EXPECT_TRUE(CTFontManagerRegisterFontsForURL(otherUrl.url, kCTFontManagerScopeSession, nullptr));
  }
}

TEST_F(CoreText, APathReachesTheRegistryByteForByte) {
  // Spaces, quotes, shell metacharacters, a backslash, UTF-8 é, a lone 0xff byte and a newline.
  // All of them must pass unchanged through the URL, the registry and the record.
  const std::string name = "a b 'q' \"d\" $(x) `y` ; & * ? [z] \\ é\xff\n.ttf";
  const auto font = sandbox.Font(name, "A", "A-Regular");
  Url url(font.string());
  ASSERT_NE(url.url, nullptr);
  EXPECT_EQ(CFURLPath(url.url), font.string());
  ASSERT_TRUE(CTFontManagerRegisterFontsForURL(url.url, kCTFontManagerScopeSession, nullptr));
  ASSERT_EQ(RegisteredFonts(FontScope::Session).size(), 1u);
  EXPECT_EQ(RegisteredFonts(FontScope::Session)[0].path, font.string());
  // at(1) is the register call; at(0) is the URL's creation.
  EXPECT_EQ(RecordedCoreTextCalls().at(1).path, font.string());
}

TEST_F(CoreText, ReleasingWhatIsNoLiveUrlIsAFault) {
  // Nothing has been made yet, and NULL is never a live URL.
  EXPECT_THROW(CFRelease(nullptr), fw::RuntimeException);
  const auto font = sandbox.Font("a.ttf", "A", "A-Regular");
  fw::CFStringRef string = fw::StringToCFString(font.string());
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, string, 0, false);
  fw::UnlockCFString(string);
  CFRelease(url);
  // Once released the URL is dead: releasing it again raises.
  EXPECT_THROW(CFRelease(url), fw::RuntimeException);
  // Passing a dead URL to a font manager call also raises, unlike a NULL URL, which only answers
  // false.
  EXPECT_THROW(CTFontManagerUnregisterFontsForURL(url, 3, nullptr), fw::RuntimeException);
}

}  // namespace
}  // namespace platform
