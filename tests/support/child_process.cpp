#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "framework/file_descriptor.h"
#include "framework/os.h"

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

void MakePipe(fw::FileDescriptor& readEnd, fw::FileDescriptor& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) variables[name] = *value;
    else variables.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what the pipe has now. Gives false once the pipe is at its end (or broken).
bool ReadAvailable(fw::FileDescriptor& fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    fd.Close();
    return false;
  }
}

// Reaps the child when it has ended (or waits for its end, with `options` 0) and records how it
// ended. The usage that wait4 gives counts the child's own resident set and the largest of the
// children it waited for. Answers whether the child was reaped.
bool ReapAndRecord(pid_t pid, int options, ChildResult& result) {
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, options, &usage) != pid) return false;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peakMemoryKiB = usage.ru_maxrss;
  return true;
}

// The three pipes of a child's standard streams, both ends of each.
struct ChildPipes {
  fw::FileDescriptor inRead, inWrite, outRead, outWrite, errRead, errWrite;
};

// Starts `program` with its standard streams on the pipes, and closes the ends the child took.
pid_t Spawn(const std::filesystem::path& program, const ChildOptions& options, ChildPipes& pipes) {
  MakePipe(pipes.inRead, pipes.inWrite);
  MakePipe(pipes.outRead, pipes.outWrite);
  MakePipe(pipes.errRead, pipes.errWrite);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes.inRead.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes.outWrite.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipes.errWrite.get(), STDERR_FILENO);
  // The child starts with the default SIGPIPE handling, whatever the test process does with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argumentTexts{program.string()};
  argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
  auto environmentTexts = ChildEnvironment(options.environment);
  auto argv = Pointers(argumentTexts);
  auto envp = Pointers(environmentTexts);

  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(error));
  pipes.inRead.Close();
  pipes.outWrite.Close();
  pipes.errWrite.Close();
  return pid;
}

// Writes the child's input and reads its output until both outputs end, the child ends or the
// deadline passes; the input is closed then. True when the child was reaped, its status recorded.
bool Exchange(pid_t pid, const ChildOptions& options, ChildPipes& pipes, Clock::time_point deadline,
              ChildResult& result) {
  auto& inWrite = pipes.inWrite;
  auto& outRead = pipes.outRead;
  auto& errRead = pipes.errRead;
  SetNonBlocking(inWrite.get());
  SetNonBlocking(outRead.get());
  SetNonBlocking(errRead.get());
  std::size_t written = 0;
  if (options.standardInput.empty()) inWrite.Close();
  bool reaped = false;

  while (Clock::now() < deadline && (outRead.get() >= 0 || errRead.get() >= 0)) {
    std::vector<pollfd> fds;
    if (inWrite.get() >= 0) fds.push_back({inWrite.get(), POLLOUT, 0});
    if (outRead.get() >= 0) fds.push_back({outRead.get(), POLLIN, 0});
    if (errRead.get() >= 0) fds.push_back({errRead.get(), POLLIN, 0});
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, std::min<long long>(remaining, 50))));

    if (inWrite.get() >= 0) {
      ssize_t n = write(inWrite.get(), options.standardInput.data() + written, options.standardInput.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.standardInput.size()) inWrite.Close();
    }
    if (outRead.get() >= 0) ReadAvailable(outRead, result.standardOutput);
    if (errRead.get() >= 0) ReadAvailable(errRead, result.standardError);

    // A child that has ended is done even when a process it started still holds the pipes open.
    if (ReapAndRecord(pid, WNOHANG, result)) {
      reaped = true;
      if (outRead.get() >= 0) ReadAvailable(outRead, result.standardOutput);
      if (errRead.get() >= 0) ReadAvailable(errRead, result.standardError);
      break;
    }
  }
  inWrite.Close();
  return reaped;
}

// Waits for the child to end; once the deadline has passed, kills it.
void Reap(pid_t pid, Clock::time_point deadline, ChildResult& result) {
  for (;;) {
    if (ReapAndRecord(pid, WNOHANG, result)) return;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      ReapAndRecord(pid, 0, result);
      result.timedOut = true;
      result.exitStatus = -1;
      result.signal = SIGKILL;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program, const ChildOptions& options) {
  // A child that exits before reading all its input must not take the test down with SIGPIPE.
  static const bool sigpipeIgnored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)sigpipeIgnored;

  ChildPipes pipes;
  const pid_t pid = Spawn(program, options, pipes);
  ChildResult result;
  const auto deadline = Clock::now() + options.timeLimit;
  if (!Exchange(pid, options, pipes, deadline, result)) Reap(pid, deadline, result);
  return result;
}

namespace {
std::filesystem::path& BinFolderSet() {
  static std::filesystem::path folder;
  return folder;
}
}  // namespace

std::filesystem::path BinFolder() {
  if (!BinFolderSet().empty()) return BinFolderSet();
  return fw::ExecutableFolder();
}

void SetBinFolder(const std::filesystem::path& folder) { BinFolderSet() = folder; }

}  // namespace testing_support
