#include "framework/runtime_signals.h"

#include <pthread.h>

#include <atomic>

namespace fw {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler, so it must be lock-free.
std::atomic<pid_t> runningGroup{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kStopSignals) sigaddset(&set, signalNumber);
  return set;
}

// Runs in the signal's context, so it calls only async-signal-safe functions. The signal stays
// blocked while the handler runs: raised again with the default disposition, it ends the process
// as soon as the handler returns.
void EndOnStopSignal(int signalNumber) {
  const pid_t group = runningGroup.load();
  if (group > 0) kill(-group, SIGKILL);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
  raise(signalNumber);
}

bool StartedIgnored(int signalNumber) {
  struct sigaction current {};
  return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void RuntimeInitSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = &EndOnStopSignal;
  // While one stop signal is handled, the others wait: the first one decides how the process ends.
  action.sa_mask = StopSignalSet();
  for (int signalNumber : kStopSignals) {
    if (!StartedIgnored(signalNumber)) sigaction(signalNumber, &action, nullptr);
  }
}

void SetRunningCommandGroup(pid_t group) { runningGroup.store(group); }

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t held = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace fw
