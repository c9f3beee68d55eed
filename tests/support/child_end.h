#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

using Deadline = std::chrono::steady_clock::time_point;

// Kills `child` with everything in its process group. A child that leads no group of its own is
// killed alone. `child` must not have been reaped yet, so that its id names no other process.
void KillGroup(pid_t child);

// Waits for `child` to end and reaps it. Gives its wait status, or nothing when it is not this
// process's child (any more). With `peakMemoryKiB`, the largest resident set of the child, or of a
// process it waited for, is stored there (in KiB).
std::optional<int> Reap(pid_t child, long* peakMemoryKiB = nullptr);

// Reaps `child` when it has ended, without waiting: gives its wait status then, and nothing while
// it still runs. `peakMemoryKiB` as for Reap.
std::optional<int> ReapIfEnded(pid_t child, long* peakMemoryKiB = nullptr);

// How a child process ended: `ended` with its wait `status`, or not (killed at its deadline, with
// the status of that end, or lost), with `reason` saying which.
struct ChildEnd {
  bool ended = false;
  bool timedOut = false;
  int status = 0;
  long peakMemoryKiB = 0;  // as Reap gives it, once the child was reaped
  std::string reason;
};

// Waits until `child` has ended or `deadline` has passed; then kills it with its group. Either way
// the child is reaped when this returns.
ChildEnd WaitUntil(pid_t child, Deadline deadline);

// The same, with the deadline `timeLimit` from now.
ChildEnd WaitForChild(pid_t child, std::chrono::milliseconds timeLimit);

// A child process that does not outlive the scope: unless it was stopped before, it is killed with
// its group and reaped when this object goes.
class ScopedChild {
 public:
  explicit ScopedChild(pid_t pid) : pid_(pid) {}
  ~ScopedChild() { Stop(); }
  ScopedChild(const ScopedChild&) = delete;
  ScopedChild& operator=(const ScopedChild&) = delete;

  pid_t pid() const { return pid_; }

  // Kills the child with its group and reaps it, now.
  void Stop();

 private:
  pid_t pid_;
};

// Whether each of `processes` has gone, or is dead and waits to be reaped by whoever inherited it,
// within `patience`: the system takes a moment to clear killed processes away.
bool AllGone(const std::vector<pid_t>& processes, std::chrono::milliseconds patience = std::chrono::seconds(5));

// Whether `process` has gone, or is dead and waits to be reaped, now.
bool Gone(pid_t process);

}  // namespace testing_support
