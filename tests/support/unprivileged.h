#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace testing_support {

// What a check run as an unprivileged user gave. `ran` is false when the privileges could not be
// dropped; `reason` then says why, for the test to skip with it.
struct UnprivilegedResult {
  bool ran = false;
  bool passed = false;
  std::string reason;
};

// Runs `check` in a child process that, when the tests run as root, first becomes the user
// 'nobody' (uid and gid 65534): root reads any folder, so permission checks only show as another
// user. The child reports through its exit status and is killed after `timeLimit`. `check` must not
// use test assertions (they would be recorded in the child); it answers whether all held. Anything
// it touches must be reachable by that user. The build folder may not be (a checkout in root's
// home), so the child is given a copy of the program and its tools in a folder open to all: it is
// BinFolder() there, and first on PATH.
UnprivilegedResult RunUnprivileged(const std::function<bool()>& check,
                                   std::chrono::milliseconds timeLimit = std::chrono::seconds(30));

}  // namespace testing_support
