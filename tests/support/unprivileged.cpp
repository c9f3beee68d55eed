#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/forked_check.h"

namespace testing_support {
namespace {
constexpr uid_t kNobody = 65534;
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kCannotDrop = 2;
}  // namespace

UnprivilegedResult RunUnprivileged(const std::function<bool()>& check, std::chrono::milliseconds timeLimit) {
  UnprivilegedResult result;
  pid_t child = fork();
  if (child < 0) {
    result.reason = "cannot start a child process";
    return result;
  }
  if (child == 0) {
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(kCannotDrop);
      // Make sure the drop holds: a process that could become root again would still read anything.
      if (setuid(0) == 0) _exit(kCannotDrop);
    }
    bool passed = false;
    try {
      passed = check();
    } catch (...) {
      passed = false;
    }
    _exit(passed ? kPassed : kFailed);
  }

  const ChildEnd end = WaitForChild(child, timeLimit);
  if (!end.ended) {
    result.ran = end.timedOut;
    result.reason = end.reason;
    return result;
  }
  const int status = end.status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
    result.reason = "cannot drop root privileges to the user 'nobody' (uid 65534)";
    return result;
  }
  result.ran = true;
  result.passed = WIFEXITED(status) && WEXITSTATUS(status) == kPassed;
  if (!result.passed) result.reason = "the check failed as an unprivileged user";
  return result;
}

}  // namespace testing_support
