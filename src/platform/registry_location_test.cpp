#include "platform/registry_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
  dir.MakeDir("run");
  EXPECT_EQ(SessionRegistryFolder(false), dir.path() / "run" / "font-registry");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "run" / "font-registry"));
  EXPECT_EQ(SessionRegistryFolder(true), dir.path() / "run" / "font-registry");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "run" / "font-registry"));
  EXPECT_EQ(PersistentRegistryFolder(true), dir.path() / "data" / "font-registry");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "font-registry"));

  // A relative XDG_DATA_HOME is not a data folder: the home's is used.
  ScopedEnv relative("XDG_DATA_HOME", "data");
  ScopedEnv home("HOME", (dir.path() / "home").string());
  EXPECT_EQ(PersistentRegistryFolder(false), dir.path() / "home" / ".local" / "share" / "font-registry");
}

class FallbackFolder : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
  ScopedEnv temp{"TMPDIR", dir.path().string()};
  std::filesystem::path folder = dir.path() / ("font-registry-" + std::to_string(geteuid()));

  void ExpectRefused(const std::string& why) {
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

TEST_F(FallbackFolder, IsMadePrivateUnderTheTemporaryFolder) {
  EXPECT_EQ(SessionRegistryFolder(false), folder);
  EXPECT_FALSE(std::filesystem::exists(folder));  // a reader creates nothing
  EXPECT_EQ(SessionRegistryFolder(true), folder);
  struct stat status;
  ASSERT_EQ(lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(status.st_uid, geteuid());
}

TEST_F(FallbackFolder, ASymbolicLinkIsRefused) {
  dir.MakeDir("elsewhere");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", folder);
  chmod((dir.path() / "elsewhere").c_str(), 0700);
  ExpectRefused("symbolic link");
}

TEST_F(FallbackFolder, AFolderOpenToOthersIsRefused) {
  std::filesystem::create_directory(folder);
  chmod(folder.c_str(), 0755);
  ExpectRefused("0755");
}

TEST_F(FallbackFolder, AFileInItsPlaceIsRefused) {
  dir.Write(folder.filename());
  ExpectRefused("not a folder");
}

TEST_F(FallbackFolder, AnotherUsersFolderIsRefused) {
  std::filesystem::create_directory(folder);
  chmod(folder.c_str(), 0700);
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ExpectRefused("belongs to user 65534");
}

}  // namespace
}  // namespace platform
