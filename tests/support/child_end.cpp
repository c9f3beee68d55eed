/*
 * Ends and reaps test children through wait4, keeping each reaped child's peak memory. WaitUntil
 * polls every 2 ms and kills and reaps the group once its deadline passes, ScopedChild does the
 * same when its scope ends, and Gone and AllGone read /proc for processes that have left.
 */
#include "tests/support/child_end.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

namespace testing_support {

void KillGroup(pid_t child) {
  // kill with a negative id signals the group led by `child`; it fails when no such group exists,
  // and only then is the child signalled alone.
  if (kill(-child, SIGKILL) != 0) kill(child, SIGKILL);
}

namespace {

// waitpid with the child's resource usage, of which the peak memory is kept.
pid_t WaitRecordingPeak(pid_t child, int* status, int options, long* peakMemoryKiB) {
  struct rusage usage {};
  const pid_t done = wait4(child, status, options, &usage);
  if (done == child && peakMemoryKiB) *peakMemoryKiB = usage.ru_maxrss;
  return done;
}

}  // namespace

std::optional<int> Reap(pid_t child, long* peakMemoryKiB) {
  int status = 0;
  while (WaitRecordingPeak(child, &status, 0, peakMemoryKiB) != child) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

std::optional<int> ReapIfEnded(pid_t child, long* peakMemoryKiB) {
  int status = 0;
  pid_t done = 0;
  while ((done = WaitRecordingPeak(child, &status, WNOHANG, peakMemoryKiB)) < 0 && errno == EINTR) {
  }
  if (done != child) return std::nullopt;
  return status;
}

ChildEnd WaitUntil(pid_t child, Deadline deadline) {
  ChildEnd end;
  for (;;) {
    const pid_t done = WaitRecordingPeak(child, &end.status, WNOHANG, &end.peakMemoryKiB);
    if (done == child) {
      end.ended = true;
      return end;
    }
    if (done < 0 && errno != EINTR) {
      end.reason = "lost the child process";
      return end;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      KillGroup(child);
      // After SIGKILL the wait blocks until the child ends; when reaping fails the status is 0.
      end.status = Reap(child, &end.peakMemoryKiB).value_or(0);
      end.timedOut = true;
      end.reason = "the child process did not end in time";
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ChildEnd WaitForChild(pid_t child, std::chrono::milliseconds timeLimit) {
  return WaitUntil(child, std::chrono::steady_clock::now() + timeLimit);
}

void ScopedChild::Stop() {
  // A pid of 0 or below would make kill signal the test's own group or other processes, and the -1
  // set after a Stop keeps the destructor from killing again.
  if (pid_ <= 0) return;
  KillGroup(pid_);
  Reap(pid_);
  pid_ = -1;
}

bool Gone(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The state follows the command's name, which ends at the last parenthesis.
  const auto close = text.rfind(')');
  // For "42 (a) b) Z 1 ...", rfind finds the ")" just before " Z ", so a name holding parentheses
  // is passed over; no text means the file could not be read, the process having gone.
  return text.empty() || (close != std::string::npos && text.compare(close + 1, 3, " Z ") == 0);
}

bool AllGone(const std::vector<pid_t>& processes, std::chrono::milliseconds patience) {
  const auto allGone = [&] { return std::all_of(processes.begin(), processes.end(), Gone); };
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!allGone()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace testing_support
