// The real program, run as the user runs it: in a sandbox home, driven through its terminal.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ChildOptions;
using testing_support::ChildResult;

ChildResult RunProgram(const testing_support::TempDir& home, const std::optional<std::string>& language,
                       const std::optional<std::string>& locale, const std::string& input) {
  ChildOptions options;
  options.environment = {
      {"HOME", home.path().string()},
      {"XDG_DATA_HOME", (home.path() / "data").string()},
      {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()},
      {"LANGUAGE", language},
      {"LC_ALL", std::nullopt},
      {"LC_MESSAGES", std::nullopt},
      {"LANG", locale},
  };
  options.standardInput = input;
  options.timeLimit = std::chrono::seconds(20);
  return testing_support::RunChild(testing_support::BinFolder() / "test-font-deactivator", options);
}

TEST(Program, ShowsItsMenuBarAndQuitsWithZero) {
  testing_support::TempDir home;
  struct Case {
    std::optional<std::string> language;  // LANGUAGE
    std::optional<std::string> locale;    // LANG
    std::string menuBar;
  };
  const Case cases[] = {
      // The About item's label is set when the program opens, before the menu bar is first shown.
      {std::nullopt, std::nullopt, "Menu bar:\n  File\n    About test-font-deactivator\n    Quit    Cmd+Q\n"},
      {std::nullopt, "ja_JP.UTF-8", "Menu bar:\n  ファイル\n    test-font-deactivator について\n    Quit    Cmd+Q\n"},
      // The first language of the list that has a localisation is taken.
      {"fr:ja", std::nullopt, "Menu bar:\n  ファイル\n    test-font-deactivator について\n    Quit    Cmd+Q\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language.value_or("-") + " " + c.locale.value_or("-"));
    auto result = RunProgram(home, c.language, c.locale, "");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput.rfind(c.menuBar, 0), 0u) << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
  }
}

}  // namespace
