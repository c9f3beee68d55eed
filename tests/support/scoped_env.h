#pragma once

#include <optional>
#include <string>

namespace testing_support {

// Sets (or, with std::nullopt, unsets) one environment variable for the lifetime of the object and
// puts the earlier state back afterwards, so a test that points the program at a sandbox cannot
// leak its settings into the next test.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testing_support
