#include "fonts/scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fonts/activation.h"
#include "framework/background_task_testing.h"
#include "framework/exceptions.h"
#include "framework/folder_item.h"
#include "platform/font_registry.h"
#include "tests/support/fake_mdls.h"
#include "tests/support/font_writer.h"
#include "tests/support/forked_check.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/scripted_front_end.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using platform::FontScope;
using testing_support::FakeMdls;
using Paths = std::vector<std::string>;

fw::Ref<fw::FolderItem> Item(const fs::path& path) { return fw::New<fw::FolderItem>(path.string()); }

// The scan runs with the real activation test, a real font registry in a sandbox and the real
// mdls; each test that must see which files were examined adds a recording fake mdls in front of it.
class ScanTest : public ::testing::Test {
 protected:
  ScanTest() {
    // Each yield point notes how many files had been found by then.
    fw::SetBackgroundTaskHook([this] { yields_.push_back(Fonts().size()); });
  }
  ~ScanTest() override {
    fw::SetBackgroundTaskHook(nullptr);
    EXPECT_TRUE(frontEnd_->dialogs().empty());
  }

  fs::path Temp() const { return sandbox_.glyphsTemp(); }

  // A font file below the Temp folder; an activated one is registered for the session.
  fs::path Font(const fs::path& relative, bool activated = true) {
    const fs::path path = Temp() / relative;
    testing_support::WriteTrueTypeFont(path, "Tfd Scan", "TfdScan-" + std::to_string(++fontCount_));
    if (activated) {
      EXPECT_TRUE(platform::RegisterFontFile(path.string(), FontScope::Session).succeeded) << path;
    }
    return path;
  }
  fs::path Folder(const fs::path& relative) const {
    fs::create_directories(Temp() / relative);
    return Temp() / relative;
  }
  fs::path Alias(const fs::path& relative, const fs::path& target) const {
    fs::create_directories((Temp() / relative).parent_path());
    fs::create_directory_symlink(target, Temp() / relative);
    return Temp() / relative;
  }

  void Scan(const fs::path& item) { AppendActivatedFontFiles(Item(item), fonts_, IsFontFileActivated); }
  std::vector<fw::Ref<fw::FolderItem>>& Fonts() { return fonts_; }
  Paths Found() {
    Paths paths;
    for (const auto& font : Fonts()) paths.push_back(font->NativePath());
    return paths;
  }
  Paths Under(const Paths& relatives) const {
    Paths paths;
    for (const auto& relative : relatives) paths.push_back((Temp() / relative).string());
    return paths;
  }

  testing_support::RegistrySandbox sandbox_;
  testing_support::ScopedScriptedFrontEnd frontEnd_;
  std::vector<fw::Ref<fw::FolderItem>> fonts_;
  std::vector<std::size_t> yields_;
  int fontCount_ = 0;
};

// Each file is handled before the items listed after it, and everything below a sub-folder stands
// where that folder stands in the listing. The list is only appended to.
TEST_F(ScanTest, AppendsTheActivatedFilesInTheOrderOfADepthFirstWalk) {
  Font("a.otf");
  Font("b/c.ttf");
  Font("b/e.ttf", false);
  Font("d.otf");
  const auto earlier = Item(sandbox_.dir().path() / "earlier.ttf");
  Fonts().push_back(earlier);
  FakeMdls mdls;

  Scan(Temp());
  EXPECT_EQ(mdls.Files(), Under({"a.otf", "b/c.ttf", "b/e.ttf", "d.otf"}));
  ASSERT_EQ(Fonts().size(), 4u);
  EXPECT_EQ(Fonts()[0], earlier);
  Paths expected{earlier->NativePath()};
  for (const auto& path : Under({"a.otf", "b/c.ttf", "d.otf"})) expected.push_back(path);
  EXPECT_EQ(Found(), expected);
  EXPECT_EQ(Fonts()[2]->Name(), "c.ttf");
}

TEST_F(ScanTest, WalksFoldersNestedToAnyDepth) {
  fs::path deep;
  for (int level = 0; level < 40; ++level) deep /= "level";
  Font(deep / "deep.ttf");
  Folder("only/folders/inside");
  Font("z.ttf");

  Scan(Temp());
  EXPECT_EQ(Found(), Under({(deep / "deep.ttf").string(), "z.ttf"}));
}

// Folders n0 ... n100000, each holding an alias "next" to the following one, and Temp/chain
// leading to n0: the walk goes 100,001 folders deep. Only memory may bound the depth, so the walk
// reaches the bottom and goes on after it. The chain is made with direct system calls, in memory
// where the machine has a memory file system (a disk takes many seconds to remove 100,000
// folders), and the scan runs in a child process, so that a walk that overflows its stack fails
// the test instead of ending the test executable.
TEST_F(ScanTest, WalksAChainOfAHundredThousandAliasesToTheBottom) {
  constexpr int kLast = 100000;
  const testing_support::TempDir chain =
      fs::is_directory("/dev/shm") ? testing_support::TempDir("/dev/shm") : testing_support::TempDir();
  const auto folder = [&](int n) { return chain.path() / ("n" + std::to_string(n)); };
  for (int n = 0; n <= kLast; ++n) {
    ASSERT_EQ(mkdir(folder(n).c_str(), 0700), 0) << n;
    if (n > 0) {
      ASSERT_EQ(symlink(folder(n).c_str(), (folder(n - 1) / "next").c_str()), 0) << n;
    }
  }
  const fs::path bottom = folder(kLast) / "bottom.ttf";
  testing_support::WriteTrueTypeFont(bottom, "Tfd Scan", "TfdScan-Bottom");
  ASSERT_TRUE(platform::RegisterFontFile(bottom.string(), FontScope::Session).succeeded);
  Alias("chain", folder(0));
  const fs::path after = Font("z.ttf");

  const auto result = testing_support::RunForked(
      [&] {
        Scan(Temp());
        return Found() == Paths{bottom.string(), after.string()};
      },
      std::chrono::seconds(120));
  EXPECT_TRUE(result.passed) << result.reason;
}

// Every file here holds an activated font, so any file that the name test let through would be
// found; the recording mdls shows which files were examined at all.
TEST_F(ScanTest, TestsOnlyNamesWhoseLastFourCharactersAreOtfOrTtf) {
  for (const char* name : {".otf", ".hidden.ttf", "A.TTF", "otf", "ttf", "a.t", "x.otf.bak", "a.otfx", "my.ttf.woff",
                           ".otf.txt", "font.woff2", "x.otf/inside.ttf"}) {
    Font(name);
  }
  Folder("y.ttf");
  FakeMdls mdls;

  Scan(Temp());
  // Byte order lists the names beginning with a full stop first, and capitals before small letters.
  // "A.TTF" passes because the framework's text equality ignores the case of ASCII letters; the
  // folders "x.otf" and "y.ttf" are walked and never examined themselves.
  const Paths candidates = Under({".hidden.ttf", ".otf", "A.TTF", "x.otf/inside.ttf"});
  EXPECT_EQ(mdls.Files(), candidates);
  EXPECT_EQ(Found(), candidates);
}

TEST_F(ScanTest, AFileGivenAsTheItemIsTheOnlyOneTested) {
  struct Case {
    const char* name;
    bool activated;
    bool tested;
  };
  for (const Case& c :
       {Case{"given.ttf", true, true}, Case{"given.otf", false, true}, Case{"given.txt", true, false}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = Font(c.name, c.activated);
    Font(std::string(c.name) + "-sibling.ttf");
    FakeMdls mdls;
    Fonts().clear();
    yields_.clear();

    Scan(file);
    EXPECT_EQ(mdls.Files(), c.tested ? Paths{file.string()} : Paths{});
    EXPECT_EQ(Found(), c.activated && c.tested ? Paths{file.string()} : Paths{});
    EXPECT_TRUE(yields_.empty());
  }
}

// An alias is walked as the folder it leads to, and the items found there are those of that
// folder. Nothing is removed as a duplicate: a file met twice is tested and appended twice.
TEST_F(ScanTest, FollowsAliasesToFoldersElsewhereAndKeepsDuplicates) {
  const fs::path elsewhere = sandbox_.dir().path() / "elsewhere";
  testing_support::WriteTrueTypeFont(elsewhere / "e.ttf", "Tfd Scan", "TfdScan-Elsewhere");
  ASSERT_TRUE(platform::RegisterFontFile((elsewhere / "e.ttf").string(), FontScope::Session).succeeded);
  const fs::path a = Font("a.ttf");
  Alias("link", elsewhere);
  fs::create_symlink(a, Temp() / "z-alias.ttf");

  Scan(Temp());
  EXPECT_EQ(Found(), (Paths{a.string(), (elsewhere / "e.ttf").string(), a.string()}));
}

// An alias that leads back to a folder being walked must not make the walk endless, however the
// walk was entered. The scan runs in a child process with a time limit, so a fault fails the test
// instead of hanging it or overflowing the stack of the test executable.
TEST_F(ScanTest, AnAliasCycleEndsAndEachFileIsTestedOnce) {
  Font("a.ttf");
  Font("sub/b.ttf");
  Alias("self", Temp());
  Alias("sub/up", Temp());
  Alias("sub/deeper/back", Temp() / "sub");
  // The same Temp folder reached through an alias of a folder above it: a path that is not resolved.
  const fs::path viaAlias = sandbox_.dir().path() / "via";
  fs::create_directory_symlink(Temp().parent_path(), viaAlias);

  struct Case {
    fs::path start;
    Paths tested;
    Paths found;
  };
  const Case resolved{Temp(), Under({"a.ttf", "sub/b.ttf"}), Under({"a.ttf", "sub/b.ttf"})};
  // Through the unresolved path each file is tested by that path, which is not the path the system
  // serves it from; so it is tested once and not found.
  const Case unresolved{
      viaAlias / "Temp", {(viaAlias / "Temp/a.ttf").string(), (viaAlias / "Temp/sub/b.ttf").string()}, {}};
  for (const Case& c : {resolved, unresolved}) {
    SCOPED_TRACE(c.start);
    FakeMdls mdls;
    Fonts().clear();
    const auto result = testing_support::RunForked(
        [&] {
          Scan(c.start);
          const bool asExpected = mdls.Files() == c.tested && Found() == c.found;
          if (!asExpected) {
            for (const auto& file : mdls.Files()) std::cerr << "tested: " << file << "\n";
            for (const auto& file : Found()) std::cerr << "found: " << file << "\n";
          }
          return asExpected;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(result.passed) << result.reason;
  }
}

// Root reads any folder, so the scan runs as an unprivileged user in a child process; it registers
// its fonts in a session folder of its own. The folder "b" cannot be listed: what was found before
// it stays, and nothing after it is visited.
TEST_F(ScanTest, AFolderThatCannotBeListedRaisesIOExceptionAndKeepsTheEarlierEntries) {
  const fs::path a = Temp() / "a.ttf";
  const fs::path d = Temp() / "d.ttf";
  testing_support::WriteTrueTypeFont(a, "Tfd Scan", "TfdScan-Before");
  testing_support::WriteTrueTypeFont(Temp() / "b/c.ttf", "Tfd Scan", "TfdScan-Locked");
  testing_support::WriteTrueTypeFont(d, "Tfd Scan", "TfdScan-After");
  // The way to the Temp folder is open to every user; the folder "b" to none.
  for (fs::path folder = Temp(); folder != sandbox_.dir().path().parent_path(); folder = folder.parent_path()) {
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  fs::permissions(Temp() / "b", fs::perms::none);

  const auto result = testing_support::RunUnprivileged([&] {
    char runtime[] = "/tmp/tfd-scan-session-XXXXXX";
    if (!mkdtemp(runtime)) return false;
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    bool asExpected = false;
    if (platform::RegisterFontFile(a.string(), FontScope::Session).succeeded &&
        platform::RegisterFontFile(d.string(), FontScope::Session).succeeded) {
      try {
        Scan(Temp());
      } catch (const fw::IOException&) {
        asExpected = Found() == Paths{a.string()};
      }
    }
    std::error_code error;
    fs::remove_all(runtime, error);
    return asExpected;
  });
  if (!result.ran) GTEST_SKIP() << result.reason;
  EXPECT_TRUE(result.passed) << result.reason;
}

// The yield point comes at the end of every pass of the loop, after whatever the pass found, and
// after a sub-folder's whole walk; a walk with no pass has none.
TEST_F(ScanTest, YieldsAtTheEndOfEveryPassOnly) {
  Font("a.ttf");
  Font("b/c.ttf");
  Font("b/notes.txt");
  Font("d.txt");
  Folder("empty");

  Scan(Temp() / "empty");
  EXPECT_TRUE(yields_.empty());
  EXPECT_TRUE(Fonts().empty());

  Scan(Temp());
  // a.ttf; in b: c.ttf, notes.txt; b itself; d.txt; the empty folder.
  EXPECT_EQ(yields_, (std::vector<std::size_t>{1, 2, 2, 2, 2, 2}));
}

}  // namespace
