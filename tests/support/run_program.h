#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int exitCode = -1;      // the exit status, or 128 + the signal that ended it
  bool timedOut = false;  // killed at the time limit
  std::string out;        // standard output
  std::string err;        // standard error
};

// Runs `arguments` (the program first, taken as a path) with no standard input, collecting both
// outputs; a program still running at `timeLimit` is killed, so a hang fails the test instead of
// stopping it.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeLimit = std::chrono::seconds(30));

// The folder of the running test executable, where the build puts every executable.
std::filesystem::path ExecutableFolder();

}  // namespace testing_support
