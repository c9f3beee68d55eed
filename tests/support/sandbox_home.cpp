/*
 * Runs the built tools from BinFolder through RunChild; the deactivator also gets its standard
 * input, a time limit and a locale set through LANG only.
 */
#include "tests/support/sandbox_home.h"

namespace testing_support {

ChildResult SandboxHome::TestInstall(const std::vector<std::string>& arguments) const {
  ChildOptions options;
  options.arguments = arguments;
  return RunChild(BinFolder() / "test-install", options);
}

ChildResult SandboxHome::RunDeactivator(const std::string& input, const std::optional<std::string>& locale,
                                        std::chrono::milliseconds timeLimit) const {
  ChildOptions options;
  // Entries holding std::nullopt leave those variables unset, so LANG alone decides the language.
  options.environment = {
      {"LANGUAGE", std::nullopt},
      {"LC_ALL", std::nullopt},
      {"LC_MESSAGES", std::nullopt},
      {"LANG", locale},
  };
  options.standardInput = input;
  options.timeLimit = timeLimit;
  return RunChild(BinFolder() / "test-font-deactivator", options);
}

}  // namespace testing_support
