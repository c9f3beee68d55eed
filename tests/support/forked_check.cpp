#include "tests/support/forked_check.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace testing_support {
namespace {
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kRaised = 2;
}  // namespace

ForkedCheckResult RunForked(const std::function<bool()>& check, std::chrono::milliseconds timeLimit) {
  ForkedCheckResult result;
  const pid_t child = fork();
  if (child < 0) {
    result.reason = "cannot start a child process";
    return result;
  }
  if (child == 0) {
    int status = kFailed;
    try {
      status = check() ? kPassed : kFailed;
    } catch (...) {
      status = kRaised;
    }
    _exit(status);
  }

  const ChildEnd end = WaitForChild(child, timeLimit);
  if (!end.ended) {
    result.reason = end.reason;
    return result;
  }
  const int status = end.status;
  if (WIFSIGNALED(status)) {
    result.reason = "the check was ended by signal " + std::to_string(WTERMSIG(status));
  } else if (WEXITSTATUS(status) == kRaised) {
    result.reason = "the check raised an exception";
  } else if (WEXITSTATUS(status) != kPassed) {
    result.reason = "the check answered false";
  } else {
    result.passed = true;
  }
  return result;
}

ChildEnd WaitForChild(pid_t child, std::chrono::milliseconds timeLimit) {
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  for (;;) {
    const pid_t done = waitpid(child, &end.status, WNOHANG);
    if (done == child) {
      end.ended = true;
      return end;
    }
    if (done < 0 && errno != EINTR) {
      end.reason = "lost the child process";
      return end;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      while (waitpid(child, &end.status, 0) < 0 && errno == EINTR) {
      }
      end.timedOut = true;
      end.reason = "the check did not end in time";
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace testing_support
