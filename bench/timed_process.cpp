#include "bench/timed_process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "framework/file_descriptor.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// The standard input of the child: /dev/null, or a pipe that already holds the whole input and
// has no writer left, so that nothing needs to be written while the child is being timed.
int OpenInput(const std::string& input) {
  if (input.empty()) {
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("/dev/null", errno);
    return fd;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2", errno);
  fw::FileDescriptor reader(ends[0]);
  fw::FileDescriptor writer(ends[1]);
  // Every pipe holds at least PIPE_BUF bytes, so a short input cannot block here.
  if (input.size() > PIPE_BUF) throw std::runtime_error("the input of a timed run is too long for its pipe");
  if (write(writer.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size())) Fail("write", errno);
  // The reading end is handed over; the writing end is closed here.
  return reader.Release();
}

// Appends what the pipe holds now. Answers false at its end.
bool Drain(int fd, std::string& output) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Collects the child's output until it ends, or kills it once `deadline` has passed. It is told
// when the child ends through a descriptor of the process, so that the wait neither polls nor
// sleeps. The child is reaped by the caller.
void WaitForEnd(pid_t pid, int reader, Clock::time_point deadline, TimedRun& run) {
  fw::FileDescriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (ended.get() < 0) {
    const int reason = errno;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    Fail("pidfd_open", reason);
  }

  bool pipeOpen = true;
  bool childEnded = false;
  while (!childEnded) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      run.timedOut = true;
      break;
    }
    pollfd watched[2] = {{ended.get(), POLLIN, 0}, {reader, POLLIN, 0}};
    const int ready = poll(watched, pipeOpen ? 2 : 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) Fail("poll", errno);
    if (pipeOpen && (watched[1].revents & (POLLIN | POLLHUP | POLLERR))) pipeOpen = Drain(reader, run.output);
    if (watched[0].revents & POLLIN) childEnded = true;
  }
  // Whatever the child wrote before it ended is in the pipe now.
  if (pipeOpen) Drain(reader, run.output);
}

}  // namespace

TimedRun RunTimed(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& input,
                  std::chrono::milliseconds timeLimit) {
  // Everything the spawn needs is made before the clock starts.
  std::vector<std::string> argumentTexts{program.string()};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = environment;
  auto argv = Pointers(argumentTexts);
  auto envp = Pointers(environmentTexts);

  fw::FileDescriptor stdinEnd(OpenInput(input));
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2", errno);
  fw::FileDescriptor reader(ends[0]);
  fw::FileDescriptor writer(ends[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinEnd.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), STDERR_FILENO);

  TimedRun run;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) Fail("cannot start " + program.string(), error);
  writer.Close();
  stdinEnd.Close();
  fcntl(reader.get(), F_SETFL, fcntl(reader.get(), F_GETFL) | O_NONBLOCK);

  WaitForEnd(pid, reader.get(), start + timeLimit, run);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid", errno);
  }
  run.elapsed = Clock::now() - start;
  if (!run.timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

}  // namespace bench
