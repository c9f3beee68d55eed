#include "bench/timed_process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "framework/file_descriptor.h"
#include "tests/support/child_end.h"
#include "tests/support/child_spawn.h"
#include "tests/support/pipe_io.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// The standard input of the child: /dev/null, or a pipe that already holds the whole input and
// has no writer left, so that nothing needs to be written while the child is being timed.
fw::FileDescriptor OpenInput(const std::string& input) {
  if (input.empty()) {
    fw::FileDescriptor devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (devNull.get() < 0) Fail("/dev/null", errno);
    return devNull;
  }
  fw::FileDescriptor reader, writer;
  testing_support::MakePipe(reader, writer);
  // Every pipe holds at least PIPE_BUF bytes, so a short input cannot block here.
  if (input.size() > PIPE_BUF) throw std::runtime_error("the input of a timed run is too long for its pipe");
  if (write(writer.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size())) Fail("write", errno);
  // The reading end is handed over; the writing end is closed here.
  return reader;
}

// Collects the child's output until it ends, or kills it once `deadline` has passed. It is told
// when the child ends through a descriptor of the process, so that the wait neither polls nor
// sleeps. The child is reaped by the caller.
void WaitForEnd(pid_t pid, int reader, Clock::time_point deadline, TimedRun& run) {
  fw::FileDescriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (ended.get() < 0) {
    const int reason = errno;
    testing_support::KillGroup(pid);
    testing_support::Reap(pid);
    Fail("pidfd_open", reason);
  }

  bool pipeOpen = true;
  bool childEnded = false;
  while (!childEnded) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      testing_support::KillGroup(pid);
      run.timedOut = true;
      break;
    }
    pollfd watched[2] = {{ended.get(), POLLIN, 0}, {reader, POLLIN, 0}};
    const int ready = poll(watched, pipeOpen ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) Fail("poll", errno);
    if (pipeOpen && (watched[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      pipeOpen = testing_support::ReadAvailable(reader, run.output);
    }
    if (watched[0].revents & POLLIN) childEnded = true;
  }
  // Whatever the child wrote before it ended is in the pipe now.
  if (pipeOpen) testing_support::ReadAvailable(reader, run.output);
}

}  // namespace

TimedRun RunTimed(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& input,
                  std::chrono::milliseconds timeLimit) {
  // Everything the spawn needs is made before the clock starts. The child is started as it comes,
  // in this process's group and with its signal handling, so that the timed start holds the spawn
  // and nothing more.
  testing_support::SpawnPlan plan(program, arguments, environment);
  fw::FileDescriptor stdinEnd = OpenInput(input);
  fw::FileDescriptor reader, writer;
  testing_support::MakePipe(reader, writer);
  plan.Redirect(stdinEnd.get(), STDIN_FILENO);
  plan.Redirect(writer.get(), STDOUT_FILENO);
  plan.Redirect(writer.get(), STDERR_FILENO);

  TimedRun run;
  const auto start = Clock::now();
  const pid_t pid = plan.Start();
  writer.Close();
  stdinEnd.Close();
  testing_support::SetNonBlocking(reader.get());

  WaitForEnd(pid, reader.get(), start + timeLimit, run);
  const auto status = testing_support::Reap(pid);
  if (!status) Fail("waitpid", errno);
  run.elapsed = Clock::now() - start;
  if (!run.timedOut && WIFEXITED(*status)) run.exitStatus = WEXITSTATUS(*status);
  return run;
}

}  // namespace bench
