/*
 * Runs a program in a child process with standard input on /dev/null and both outputs on pipes.
 * The parent reads the two pipes together through poll until both reach their end or the time
 * limit passes, then reaps the child and turns its wait status into an exit code. ExecutableFolder
 * reads the running binary's path from /proc.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

ProgramResult RunProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds timeLimit) {
  int outPipe[2], errPipe[2];
  if (arguments.empty() || pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot run a program");
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot run a program");
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    // dup2 clears close-on-exec on descriptors 1 and 2, so the program keeps them while the
    // original pipe ends close at execv.
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Unless the parent closes its write ends, the reads never see end of file and the loop runs to
  // the time limit.
  close(outPipe[1]);
  close(errPipe[1]);

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // duration_cast truncates, so less than a millisecond left counts as zero and ends the wait as
    // a timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed at the time limit by SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::filesystem::path ExecutableFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

}  // namespace testing_support
