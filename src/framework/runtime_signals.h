#pragma once

#include <signal.h>
#include <sys/types.h>

namespace fw {

// How the process meets the signals that would otherwise end it behind the program's back.
//
// - SIGPIPE is ignored: a write to a pipe whose reader has gone fails with EPIPE and takes the
//   program's own path for a failed write, instead of ending the process without a word.
// - SIGXFSZ is ignored for the same reason: a write past the file-size limit (ulimit -f) fails with
//   EFBIG, and the file being written is abandoned as after any failed write.
// - SIGINT, SIGTERM and SIGHUP first end the running command's process group (see
//   SetRunningCommandGroup), then end the process as the signal asks, so that its parent sees it
//   ended by that signal (status 128 + n to a shell). A signal that the process was started with
//   ignored (as nohup does with SIGHUP) stays ignored.
//
// Called once by the process entry, before anything else runs.
void RuntimeInitSignals();

// The process group of the command running now, which a stop signal ends before it ends the
// program; 0 when none runs. The program is single-threaded, so one command runs at a time.
void SetRunningCommandGroup(pid_t group);

// Holds the stop signals back on this thread while it lives, so that a command's group is started
// and recorded, or reaped and forgotten, as one step that a signal cannot fall between. A signal
// that arrives meanwhile is handled when the object goes.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace fw
