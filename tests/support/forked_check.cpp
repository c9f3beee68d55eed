/*
 * Runs a check through ForkChild, waits with WaitForChild and turns how the child ended into a
 * ForkedCheckResult.
 */
#include "tests/support/forked_check.h"

#include <sys/wait.h>

#include "tests/support/forked_child.h"

namespace testing_support {
namespace {
constexpr int kPassed = 0;
constexpr int kFailed = 1;
}  // namespace

ForkedCheckResult RunForked(const std::function<bool()>& check, std::chrono::milliseconds timeLimit) {
  ForkedCheckResult result;
  // The child's exit status carries the answer: 0 passed, 1 failed.
  const pid_t child = ForkChild([&] { return check() ? kPassed : kFailed; });
  if (child < 0) {
    result.reason = "cannot start a child process";
    return result;
  }

  const ChildEnd end = WaitForChild(child, timeLimit);
  if (!end.ended) {
    result.reason = end.reason;
    return result;
  }
  const int status = end.status;
  // A signal is tested first, since the exit status means something only on a normal exit; the
  // raised status is tested before any other nonzero one.
  if (WIFSIGNALED(status)) {
    result.reason = "the check was ended by signal " + std::to_string(WTERMSIG(status));
  } else if (WEXITSTATUS(status) == kForkedBodyRaised) {
    result.reason = "the check raised an exception";
  } else if (WEXITSTATUS(status) != kPassed) {
    result.reason = "the check answered false";
  } else {
    result.passed = true;
  }
  return result;
}

}  // namespace testing_support
