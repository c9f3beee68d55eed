#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// What one timed run of a process gave. `exitStatus` is -1 when a signal or the time limit ended
// it.
struct TimedRun {
  int exitStatus = -1;
  bool timedOut = false;
  std::string output;  // standard output and standard error, in the order written
  std::chrono::nanoseconds elapsed{0};
};

// Runs `program` with `arguments` (after its own path) and `environment`, started directly with
// posix_spawn (no shell), with `input` on its standard input (/dev/null when empty). Its whole
// output is read while it runs, and the call returns once it has ended and been reaped. The time
// measured runs from just before the spawn to just after the reaping, so it holds the process's
// whole life and nothing of the caller's preparation. A process still running after `timeLimit`
// is killed. Raises std::runtime_error when the process cannot be started.
TimedRun RunTimed(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& input,
                  std::chrono::milliseconds timeLimit);

}  // namespace bench
