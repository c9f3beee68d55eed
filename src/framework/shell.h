#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Runs one command line with /bin/sh -c and collects its whole output (standard output and
// standard error, in the order written). The program's own folder is added at the end of PATH, so a
// tool of the system wins and the program's own helper is found where the system has none.
class Shell {
 public:
  // Runs `command` and returns when it has ended (or was killed at the time-out).
  void Execute(const std::string& command);
  int ExitCode() const;   // non-zero when the command failed, was killed or timed out
  std::string ReadAll();  // the output of the last Execute; a second call gives the empty text

  // Milliseconds after which a command still running is killed. The default is one minute.
  std::int64_t TimeOut = 60000;

 private:
  int exitCode_ = 0;
  std::string output_;
};

}  // namespace fw
