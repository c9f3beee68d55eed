/*
 * Checks where SessionRegistryFolder and PersistentRegistryFolder place the registry folders for
 * given environment variables, and that the session folder is refused unless it is a real folder
 * of this user's with mode 0700. Each test works in a TempDir and sets variables through ScopedEnv
 * for its own scope. The SessionFolder fixture runs every case twice, once with XDG_RUNTIME_DIR
 * set and once with only TMPDIR, since both places are held to the same rule.
 */
#include "platform/registry_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/registry_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ScopedEnv;

TEST(RegistryLocation, UsesTheRuntimeAndDataFolders) {
  testing_support::TempDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", (dir.path() / "run").string());
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
  // Only the runtime folder is made here; the data folder and its parent are left for
  // PersistentRegistryFolder(true) to create.
  dir.MakeDir("run");
  // Without create the path comes back although nothing exists there yet, because lstat fails with
  // ENOENT.
  EXPECT_EQ(SessionRegistryFolder(false), dir.path() / "run" / "font-registry");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "run" / "font-registry"));
  EXPECT_EQ(SessionRegistryFolder(true), dir.path() / "run" / "font-registry");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "run" / "font-registry"));
  EXPECT_EQ(PersistentRegistryFolder(true), dir.path() / "data" / "font-registry");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "font-registry"));

  // A relative XDG_DATA_HOME is not a data folder: the home's is used.
  ScopedEnv relative("XDG_DATA_HOME", "data");
  // HOME is set after XDG_DATA_HOME is made relative, so the expected path follows from HOME
  // alone: HOME/.local/share/font-registry.
  ScopedEnv home("HOME", (dir.path() / "home").string());
  EXPECT_EQ(PersistentRegistryFolder(false), dir.path() / "home" / ".local" / "share" / "font-registry");
}

// Only an absolute path names a folder for the session registry: a relative one would depend on the
// folder each tool was started from, so that the program and test-install could disagree.
// "." names a folder wherever the test runs, so a relative value that was taken would show.
TEST(RegistryLocation, TheSessionFolderIsUnderAnAbsoluteRuntimeOrTemporaryFolder) {
  testing_support::TempDir dir;
  const std::string run = dir.MakeDir("run").string();
  const std::string own = "font-registry-" + std::to_string(geteuid());
  const std::optional<std::string> unset;
  // Each row gives XDG_RUNTIME_DIR, TMPDIR and TMP (unset where nullopt) and the folder expected.
  // For example, a runtime of "." is relative and is passed over for TMPDIR, and a TMPDIR of "."
  // gives way to /tmp, even though "." names a real folder.
  const struct {
    std::optional<std::string> runtime, tmpdir, tmp;
    std::filesystem::path folder;
  } cases[] = {
      {run, dir.path().string(), unset, dir.path() / "run" / "font-registry"},
      {".", dir.path().string(), unset, dir.path() / own},
      {unset, dir.path().string(), ".", dir.path() / own},
      {unset, ".", unset, std::filesystem::path("/tmp") / own},
      {unset, "", unset, std::filesystem::path("/tmp") / own},
      {unset, unset, ".", std::filesystem::path("/tmp") / own},
      {unset, unset, unset, std::filesystem::path("/tmp") / own},
  };
  // TEMP and TEMPDIR stay unset for the whole loop, so only TMPDIR and TMP can pick the fallback's
  // parent.
  ScopedEnv temp("TEMP", unset);
  ScopedEnv tempDir("TEMPDIR", unset);
  for (const auto& c : cases) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    ScopedEnv tmp("TMP", c.tmp);
    EXPECT_EQ(SessionRegistryFolder(false), c.folder)
        << c.runtime.value_or("(unset)") << ", " << c.tmpdir.value_or("(unset)") << ", " << c.tmp.value_or("(unset)");
  }
}

// The session registry's folder, in the runtime folder (true) or, without one, the fallback
// under the temporary folder (false): both are held to the same rule.
class SessionFolder : public ::testing::TestWithParam<bool> {
 protected:
  // The members are initialised in declaration order, and this relies on it: the TempDir exists
  // before run is made in it, and run exists before XDG_RUNTIME_DIR names it.
  testing_support::TempDir dir;
  std::filesystem::path runtimeFolder = dir.MakeDir("run");
  ScopedEnv runtime{"XDG_RUNTIME_DIR", GetParam() ? std::optional<std::string>(runtimeFolder.string()) : std::nullopt};
  ScopedEnv temp{"TMPDIR", dir.path().string()};
  std::filesystem::path folder =
      GetParam() ? runtimeFolder / "font-registry" : dir.path() / ("font-registry-" + std::to_string(geteuid()));

  void ExpectRefused(const std::string& why) {
    // A reader and a creator must both refuse: with create true, mkdir's EEXIST is ignored and the
    // same lstat check follows.
    for (bool create : {false, true}) {
      try {
        SessionRegistryFolder(create);
        ADD_FAILURE() << "accepted: " << why;
      } catch (const FontRegistryException& error) {
        EXPECT_NE(error.Message().find(folder.string()), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find(why), std::string::npos) << error.Message();
      }
    }
  }
};

TEST_P(SessionFolder, IsMadePrivate) {
  EXPECT_EQ(SessionRegistryFolder(false), folder);
  EXPECT_FALSE(std::filesystem::exists(folder));  // a reader creates nothing
  EXPECT_EQ(SessionRegistryFolder(true), folder);
  struct stat status;
  ASSERT_EQ(lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(status.st_uid, geteuid());
}

TEST_P(SessionFolder, ASymbolicLinkIsRefused) {
  dir.MakeDir("elsewhere");
  // The link's target is itself made 0700, so the only thing wrong is the link, which lstat sees
  // instead of following it.
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", folder);
  chmod((dir.path() / "elsewhere").c_str(), 0700);
  ExpectRefused("symbolic link");
}

TEST_P(SessionFolder, AFolderOpenToOthersIsRefused) {
  std::filesystem::create_directory(folder);
  // Each mode opens the folder to the group, to others, or to both. The refusal prints the mode
  // with %04o, for example 0755 as "0755", and that is the text looked for.
  for (const char* mode : {"0755", "0770", "0707"}) {
    chmod(folder.c_str(), static_cast<mode_t>(std::stoi(mode, nullptr, 8)));
    ExpectRefused(mode);
  }
}

TEST_P(SessionFolder, AFileInItsPlaceIsRefused) {
  dir.Write(folder.lexically_relative(dir.path()));
  ExpectRefused("not a folder");
}

TEST_P(SessionFolder, AnotherUsersFolderIsRefused) {
  std::filesystem::create_directory(folder);
  // The folder is made 0700 first, so ownership is the only check left to fail.
  chmod(folder.c_str(), 0700);
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ExpectRefused("belongs to user 65534");
}

INSTANTIATE_TEST_SUITE_P(RegistryLocation, SessionFolder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InTheRuntimeFolder" : "InTheTemporaryFolder"; });

}  // namespace
}  // namespace platform
