/*
 * Checks FolderItem and SpecialFolder::ApplicationData against real files built in a TempDir:
 * absolute paths and names, which child names are refused, when links are followed and how
 * dangling or looping links are kept, byte-order listing with its IOException, shell quoting, and
 * the XDG fallbacks. Expected paths through the temporary folder are compared in canonical form,
 * because that folder's own path may contain links that resolving would rewrite.
 */
#include "framework/folder_item.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

#include "framework/exceptions.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace fw {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// fs::canonical without an error code throws when the path is missing, so this is used only on
// paths the test has created.
std::string Canonical(const fs::path& path) { return fs::canonical(path).string(); }

std::vector<std::string> NamesOf(const std::vector<Ref<FolderItem>>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item->Name());
  return names;
}

TEST(FolderItem, PathsAreAbsoluteAndNameIsTheLastComponentUnchanged) {
  // A name of arbitrary bytes shows that the path is kept as bytes; the trailing slash is dropped
  // from NativePath and Name gives the last component unchanged.
  const std::string invalidUtf8 = "caf\xc3\xa9-\xff\xfe.otf";
  FolderItem item("/some/folder/" + invalidUtf8 + "/");
  EXPECT_EQ(item.NativePath(), "/some/folder/" + invalidUtf8);
  EXPECT_EQ(item.Name(), invalidUtf8);

  FolderItem relative("relative/file.ttf");
  EXPECT_EQ(relative.NativePath(), (fs::current_path() / "relative/file.ttf").string());
  // The root keeps its single slash, since trailing slashes are stripped only while the path is
  // longer than one character.
  EXPECT_EQ(FolderItem("/").NativePath(), "/");
}

TEST(FolderItem, ChildRefusesNamesThatAreNotPlainNames) {
  FolderItem folder("/tmp");
  // The last name needs the length-taking constructor: built from the literal alone it would stop
  // at the NUL and become "a".
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "/", "a/", std::string("a\0b", 3)}) {
    EXPECT_EQ(folder.Child(name, true), nullptr) << "name: " << name;
    EXPECT_EQ(folder.Child(name, false), nullptr) << "name: " << name;
  }
  // Names that merely look odd are names all the same.
  for (const std::string name : {"...", ".hidden", "a b", "-n", "\xff"}) {
    auto child = folder.Child(name, false);
    ASSERT_NE(child, nullptr) << "name: " << name;
    EXPECT_EQ(child->NativePath(), "/tmp/" + name);
  }
  EXPECT_EQ(FolderItem("/").Child("etc", false)->NativePath(), "/etc");
}

TEST(FolderItem, ChildFollowsSymbolicLinksOnlyWhenAsked) {
  TempDir temp;
  const auto target = temp.Write("real/Font.otf", "x");
  fs::create_directory(temp.path() / "folder");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "linked-real");
  // A chain of links, the last one relative and reached through a linked folder.
  fs::create_symlink("../linked-real/Font.otf", temp.path() / "folder/hop");
  // alias.otf leads to hop, which leads through linked-real, itself a link, so resolving must
  // follow three links to reach real/Font.otf.
  fs::create_symlink("hop", temp.path() / "folder/alias.otf");

  FolderItem folder((temp.path() / "folder").string());
  auto unresolved = folder.Child("alias.otf", false);
  EXPECT_EQ(unresolved->NativePath(), (temp.path() / "folder/alias.otf").string());
  EXPECT_EQ(unresolved->Name(), "alias.otf");
  EXPECT_TRUE(unresolved->Exists());  // existence follows the link

  auto resolved = folder.Child("alias.otf", true);
  // Compared with the canonical target, since canonical resolution also rewrites any link within
  // the temporary folder's own path.
  EXPECT_EQ(resolved->NativePath(), Canonical(target));
  EXPECT_EQ(resolved->Name(), "Font.otf");

  // A plain item is never rewritten, even when resolving: only links are followed.
  auto missing = folder.Child("missing", true);
  EXPECT_EQ(missing->NativePath(), (temp.path() / "folder/missing").string());
  EXPECT_FALSE(missing->Exists());
}

TEST(FolderItem, LinksThatLeadNowhereStayTheLinkAndDoNotExist) {
  TempDir temp;
  fs::create_symlink(temp.path() / "gone", temp.path() / "dangling");
  // The two links point at each other, so canonical resolution fails for loop-a just as it does
  // for the link to the missing gone.
  fs::create_symlink("loop-b", temp.path() / "loop-a");
  fs::create_symlink("loop-a", temp.path() / "loop-b");

  FolderItem folder(temp.path().string());
  for (const std::string name : {"dangling", "loop-a"}) {
    auto child = folder.Child(name, true);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->NativePath(), (temp.path() / name).string());
    // Exists and Directory use stat, which follows the link and fails, so both give false although
    // the link itself is on disk.
    EXPECT_FALSE(child->Exists()) << name;
    EXPECT_FALSE(child->Directory()) << name;
  }
}

TEST(FolderItem, ResolvedPathFollowsEveryLinkOnTheWay) {
  TempDir temp;
  const auto real = temp.MakeDir("real/inner");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
  fs::create_symlink(temp.path() / "gone", temp.path() / "dangling");
  struct Case {
    fs::path item;
    std::string expected;
  };
  // Only the first case has a link above the item itself; the last two cannot be canonicalised and
  // come back as the item's own path.
  const Case cases[] = {
      {temp.path() / "link" / "inner", Canonical(real)},  // a link above the item
      {temp.path() / "real" / "inner", Canonical(real)},
      {temp.path() / "dangling", (temp.path() / "dangling").string()},  // cannot be resolved
      {temp.path() / "missing", (temp.path() / "missing").string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderItem(c.item.string()).ResolvedPath(), c.expected) << c.item;
  }
}

TEST(FolderItem, ExistsAndDirectoryFollowLinks) {
  TempDir temp;
  temp.Write("file.ttf");
  temp.MakeDir("folder");
  fs::create_directory_symlink(temp.path() / "folder", temp.path() / "folder-link");
  fs::create_symlink(temp.path() / "file.ttf", temp.path() / "file-link");

  struct Case {
    const char* name;
    bool exists;
    bool directory;
  };
  // Each link reports what its target is: folder-link counts as a folder and file-link as an
  // existing non-folder.
  for (const Case& c : {Case{"file.ttf", true, false}, Case{"folder", true, true}, Case{"folder-link", true, true},
                        Case{"file-link", true, false}, Case{"nothing", false, false}}) {
    FolderItem item((temp.path() / c.name).string());
    EXPECT_EQ(item.Exists(), c.exists) << c.name;
    EXPECT_EQ(item.Directory(), c.directory) << c.name;
  }
}

TEST(FolderItem, ChildrenAreSortedByBytesAndLinksResolvedWhenAsked) {
  TempDir temp;
  const auto folder = temp.MakeDir("folder");
  for (const std::string name : {"b.otf", "a.otf", "B.otf", "\xff.ttf", ".hidden.ttf", "a b.otf", "\xc3\xa9.otf"}) {
    temp.Write("folder/" + name);
  }
  temp.MakeDir("folder/sub");
  const auto elsewhere = temp.MakeDir("elsewhere");
  fs::create_directory_symlink(elsewhere, folder / "to-elsewhere");
  fs::create_symlink(folder / "none", folder / "z-dangling");

  // Byte order: '.' sorts before upper case, upper before lower, a space before '.', and names
  // whose first byte is above 0x7F come last.
  const std::vector<std::string> sorted = {".hidden.ttf", "B.otf",        "a b.otf",    "a.otf",        "b.otf",
                                           "sub",         "to-elsewhere", "z-dangling", "\xc3\xa9.otf", "\xff.ttf"};

  FolderItem item(folder.string());
  auto plain = item.Children(false);
  EXPECT_EQ(NamesOf(plain), sorted);
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i]->NativePath(), folder.string() + "/" + sorted[i]);

  auto resolved = item.Children(true);
  ASSERT_EQ(resolved.size(), sorted.size());
  // Indices 6 and 7 are to-elsewhere and z-dangling in the sorted list: names are sorted before
  // links are resolved, so resolving changes paths but never the order.
  EXPECT_EQ(resolved[6]->NativePath(), Canonical(elsewhere));
  EXPECT_TRUE(resolved[6]->Directory());
  EXPECT_EQ(resolved[7]->NativePath(), (folder / "z-dangling").string());
  EXPECT_FALSE(resolved[7]->Exists());
  EXPECT_EQ(resolved[0]->NativePath(), (folder / ".hidden.ttf").string());

  EXPECT_TRUE(FolderItem(temp.MakeDir("empty").string()).Children(true).empty());
}

TEST(FolderItem, ChildrenOfWhatIsNoReadableFolderRaisesIOExceptionWithTheReason) {
  TempDir temp;
  temp.Write("file.otf");
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c :
       {Case{(temp.path() / "missing").string(), ENOENT}, Case{(temp.path() / "file.otf").string(), ENOTDIR}}) {
    try {
      FolderItem(c.path).Children(true);
      ADD_FAILURE() << "no exception for " << c.path;
    } catch (const IOException& e) {
      EXPECT_THAT(e.Message(), testing::HasSubstr(c.path));
      EXPECT_THAT(e.Message(), testing::HasSubstr(strerror(c.error)));
    }
  }
}

TEST(FolderItem, ChildrenOfAFolderWithoutReadPermissionRaisesIOException) {
  TempDir temp;
  const auto locked = temp.MakeDir("locked");
  temp.Write("locked/font.otf");
  // The user who checks must reach the folder but not read it.
  ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
  // 0311 leaves the owner write and search but not read, and everyone else only search, so opendir
  // is refused with EACCES while stat still succeeds.
  ASSERT_EQ(chmod(locked.c_str(), 0311), 0);

  const std::string path = locked.string();
  // The lambda gives a bool rather than asserting, so the check can run in RunUnprivileged and be
  // judged here; when it could not run, the test is skipped instead of failing.
  auto result = testing_support::RunUnprivileged([&] {
    FolderItem item(path);
    // Reaching the folder must still work, so that the failure seen comes from listing it and not
    // from finding it.
    if (!item.Exists() || !item.Directory()) return false;
    try {
      item.Children(true);
      return false;
    } catch (const IOException& e) {
      return e.Message().find(path) != std::string::npos && e.Message().find(strerror(EACCES)) != std::string::npos;
    }
  });
  if (!result.ran) GTEST_SKIP() << result.reason;
  EXPECT_TRUE(result.passed) << result.reason;
}

TEST(FolderItem, ShellPathIsTheNativePathAsOneShellWord) {
  // The path as the item holds it (without its trailing slash), quoted whatever it holds.
  EXPECT_EQ(FolderItem("/a'b/").ShellPath(), "'/a'\\''b'");
  EXPECT_EQ(FolderItem("/fonts/$(x) y.otf").ShellPath(), "'/fonts/$(x) y.otf'");
}

TEST(SpecialFolder, ApplicationDataFollowsTheXdgRulesAndIsResolvedAsFarAsItExists) {
  TempDir temp;
  const auto data = temp.MakeDir("data");
  fs::create_directory_symlink(data, temp.path() / "data-link");
  const auto homeShare = temp.MakeDir("home/.local/share");
  const std::string home = (temp.path() / "home").string();
  // Built on the canonical temporary path, since weakly_canonical resolves the existing part of a
  // missing path and keeps the rest as written.
  const std::string noHome = Canonical(temp.path()) + "/no-home";
  const auto bareHome = temp.MakeDir("bare-home");
  fs::create_directory_symlink(bareHome, temp.path() / "bare-home-link");

  struct Case {
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::optional<std::string> expected;  // nullopt: Nil
  };
  // A relative or empty XDG_DATA_HOME is passed over for HOME/.local/share; a home that is unset
  // or relative gives Nil.
  const Case cases[] = {
      {(temp.path() / "data-link").string(), home, Canonical(data)},
      {std::nullopt, home, Canonical(homeShare)},
      {"relative/data", home, Canonical(homeShare)},
      {"", noHome, noHome + "/.local/share"},  // missing: the path as it stands
      // missing below a linked home: the home resolved, the rest as it stands
      {std::nullopt, (temp.path() / "bare-home-link").string(), Canonical(bareHome) + "/.local/share"},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "relative-home", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv homeVariable("HOME", c.home);
    auto folder = SpecialFolder::ApplicationData();
    if (!c.expected) {
      EXPECT_EQ(folder, nullptr) << "XDG_DATA_HOME=" << c.xdgDataHome.value_or("(unset)");
    } else {
      ASSERT_NE(folder, nullptr) << "XDG_DATA_HOME=" << c.xdgDataHome.value_or("(unset)");
      EXPECT_EQ(folder->NativePath(), *c.expected);
    }
  }
}

}  // namespace
}  // namespace fw
