/*
 * Checks that AbsolutePath puts the current folder only before relative paths and leaves ".", ".."
 * and doubled slashes as written. It also checks that such a path still reaches the file the
 * system resolves through a link, and that AbsolutePathVariable accepts only absolute values.
 */
#include "framework/os.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/forked_check.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing file gives the empty string, which never equals the
// expected contents.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AbsolutePath, TakesARelativePathFromTheCurrentFolderAndChangesNothingElse) {
  std::string current = fs::current_path().string();
  // The same slash rule as AbsolutePath, so the expectations hold whether or not the current path
  // ends in one.
  if (current.back() != '/') current += '/';
  const struct {
    std::string path, absolute;
  } cases[] = {
      {"/a/b/../c/./d//e/", "/a/b/../c/./d//e/"},
      {"/", "/"},
      {"relative/file.ttf", current + "relative/file.ttf"},
      {"../up/./here//", current + "../up/./here//"},
      {"./a", current + "./a"},
      {"", current},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.path), c.absolute) << "path: " << c.path;
}

TEST(AbsolutePath, LeavesDotDotToTheSystemWhichGoesUpFromALinksTarget) {
  // "link/../a.ttf" names real/a.ttf, as the link leads into real/sub; taking ".." away with
  // "link" by the text alone would name the other a.ttf, beside the link.
  testing_support::TempDir temp;
  temp.Write("real/a.ttf", "the file the path names");
  temp.MakeDir("real/sub");
  temp.Write("a.ttf", "the file beside the link");
  fs::create_directory_symlink(temp.path() / "real/sub", temp.path() / "link");

  EXPECT_EQ(ReadFile(AbsolutePath((temp.path() / "link/../a.ttf").string())), "the file the path names");
  // The relative form must be resolved from inside the temporary folder. Changing folder in a
  // forked child leaves the test process's own current folder unchanged for the other tests, and
  // the time limit bounds a child that hangs.
  const auto fromInside = testing_support::RunForked(
      [&] {
        return chdir(temp.path().c_str()) == 0 && ReadFile(AbsolutePath("link/../a.ttf")) == "the file the path names";
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(fromInside.passed) << fromInside.reason;
}

TEST(AbsolutePathVariable, TakesOnlyAnAbsolutePath) {
  const struct {
    std::optional<std::string> value;
    fs::path taken;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"relative/folder", ""},
      {".", ""},
      {"/", "/"},
      {"/run/user/1000", "/run/user/1000"},
      {"/a b/../c", "/a b/../c"},
  };
  for (const auto& c : cases) {
    // The variable's name is one the environment is unlikely to set already, and the scoped value
    // is put back after each case.
    testing_support::ScopedEnv variable("TFD_FOLDER_UNDER_TEST", c.value);
    EXPECT_EQ(AbsolutePathVariable("TFD_FOLDER_UNDER_TEST"), c.taken) << c.value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace fw
