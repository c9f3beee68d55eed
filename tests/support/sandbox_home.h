#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"

namespace testing_support {

// A home of its own for end-to-end runs: HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and TMPDIR point into
// one temporary folder for the lifetime of the object (the child processes inherit them), so the
// program, mdls and test-install see only the sandbox's Temp folder and registries.
class SandboxHome : public RegistrySandbox {
 public:
  // Runs build/bin/test-install with `arguments`.
  ChildResult TestInstall(const std::vector<std::string>& arguments) const;

  // Runs build/bin/test-font-deactivator with `input` on its standard input, in the language of
  // `locale` (LANG; the other locale variables unset) or in none.
  ChildResult RunDeactivator(const std::string& input, const std::optional<std::string>& locale = std::nullopt,
                             std::chrono::milliseconds timeLimit = std::chrono::seconds(60)) const;
};

}  // namespace testing_support
