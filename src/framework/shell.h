#pragma once

#include <cstdint>
#include <string>

namespace fw {

// Runs one command line as /bin/sh -c would and collects its whole output (standard output and
// standard error, in the order written). A line that is one command of literal words is started
// directly, as the shell itself would start it; every other line is handed to /bin/sh. For a line
// started directly, the program's own folder is searched after PATH without being written into it,
// so a tool of the system wins and the program's own helper is found where the system has none,
// whatever characters the folder's path holds; where it was found is remembered while PATH stays
// the same, as a shell does (see FindExecutableRemembered). The command gets the caller's PATH
// unchanged, so a line handed to the shell finds its commands on PATH alone.
//
// While a command runs, its process group is the one that a stop signal ends before it ends the
// program (see RuntimeInitSignals).
class Shell {
 public:
  // Runs `command` and returns when it has ended (or was killed at the time-out). The command
  // reads nothing (its input is /dev/null) and gets none of the caller's descriptors. Raises
  // IOException when it cannot be started at all.
  void Execute(const std::string& command);
  // The command's exit status; 128 plus the signal's number when a signal ended it (137 after
  // the time-out); 127 when the shell found no such command.
  int ExitCode() const;
  std::string ReadAll();  // the output of the last Execute; a second call gives the empty text

  // Milliseconds after which a command still running is killed with everything it started, the
  // output read so far kept. The default is one minute; zero or less waits without limit.
  std::int64_t TimeOut = 60000;

 private:
  int exitCode_ = 0;
  std::string output_;
};

}  // namespace fw
