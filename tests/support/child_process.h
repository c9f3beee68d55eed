#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// How to run a child process: its arguments (after the program's own path), the changes to the
// test's environment (a value sets the variable, nothing unsets it), the text it reads on standard
// input (closed after the text), and how long it may run before it is killed.
struct ChildOptions {
  std::vector<std::string> arguments;
  std::map<std::string, std::optional<std::string>> environment;
  std::string standardInput;
  std::chrono::milliseconds timeLimit{10000};
};

// What came of it. `exitStatus` is the status the process exited with, or -1 when it was ended by
// a signal (`signal` says which) or by the time limit (`timedOut`). `peakMemoryKiB` is the largest
// resident set, in KiB, of the process or of any process it started and waited for; until the
// child starts its program it shares the test's memory, so the test's own resident set counts too.
struct ChildResult {
  int exitStatus = -1;
  int signal = 0;
  bool timedOut = false;
  long peakMemoryKiB = 0;
  std::string standardOutput;
  std::string standardError;
};

// Runs `program` and waits until it has ended or its time is up; then it is killed. Raises
// std::runtime_error when the process cannot be started.
ChildResult RunChild(const std::filesystem::path& program, const ChildOptions& options = {});

// The folder of the running test executable, where the program and its tools are built, unless
// SetBinFolder has named another for this process.
std::filesystem::path BinFolder();
void SetBinFolder(const std::filesystem::path& folder);

}  // namespace testing_support
