#include "framework/shell.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "framework/exceptions.h"
#include "framework/file_descriptor.h"
#include "framework/os.h"
#include "framework/runtime_signals.h"
#include "framework/shell_command.h"

extern char** environ;

namespace fw {
namespace {

using Clock = std::chrono::steady_clock;

// Where the system's tools usually are, for a caller that has no PATH at all.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// Without a way to be told that the child has ended, the wait looks again this often.
constexpr int kPollWithoutPidfdMs = 20;

// How long a command may run before its output is read while it runs (see WaitForCommand).
constexpr int kEndBeforeReadingMs = 10;

// The caller's PATH, which the command gets unchanged; nothing when it has none. An empty PATH
// would make the shell search the current folder, so it is treated like a missing one.
const char* CallersPath() {
  const char* caller = getenv("PATH");
  return (caller && *caller) ? caller : nullptr;
}

// The caller's environment with PATH set to `searchPath`, for a caller that has no PATH to hand on.
std::vector<std::string> ChildEnvironment(const std::string& searchPath) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    if (std::string_view(*entry).starts_with("PATH=")) continue;
    entries.emplace_back(*entry);
  }
  entries.push_back("PATH=" + searchPath);
  return entries;
}

// The exit code for a wait status; 128 for a child that was lost without one.
int ExitCodeOf(std::optional<int> status) {
  if (status && WIFEXITED(*status)) return WEXITSTATUS(*status);
  if (status && WIFSIGNALED(*status)) return 128 + WTERMSIG(*status);
  return 128;
}

// The spawn's own failure: the system could not make a process at all. Every other failure of the
// spawn is one of running /bin/sh in the new process, which a shell reports as status 127.
bool CannotMakeAProcess(int error) { return error == EAGAIN || error == ENOMEM || error == ENOSYS; }

// Releases the spawn's settings however Execute leaves.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Reads what the pipe holds now into `output`. Answers false once the pipe has no writer left.
bool ReadAvailable(int fd, std::string& output) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;  // a broken pipe gives nothing more
  }
}

// Reaps the child once it has ended (with WNOHANG, only if it has), and forgets its group in the
// same step, so that a stop signal never ends a group whose number may since have been reused.
// Gives true when the child is done with: reaped (its wait status in `status`) or lost.
bool Reap(pid_t child, int options, std::optional<int>& status) {
  StopSignalsHeld held;
  int waitStatus = 0;
  pid_t done;
  while ((done = waitpid(child, &waitStatus, options)) < 0 && errno == EINTR) {
  }
  if (done == 0) return false;
  status = done == child ? std::optional<int>(waitStatus) : std::nullopt;
  SetRunningCommandGroup(0);
  return true;
}

// Kills the command and everything it started, and reaps it.
std::optional<int> KillAndReap(pid_t child) {
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  std::optional<int> status;
  Reap(child, 0, status);
  return status;
}

// What the new process runs: the program that a line of literal words names, started directly as
// the shell itself would start it after splitting the words, or else /bin/sh with the line. The
// shell would only add a second process per command, which doubled the cost of a run that starts
// one command per font file. Everything the child needs is made here, before it is started.
class Launch {
 public:
  explicit Launch(const std::string& command) : shellArgv_{"sh", "-c", command.c_str(), nullptr} {
    const char* callersPath = CallersPath();
    const std::string searchPath = callersPath ? callersPath : kDefaultPath;
    // The caller's own environment is handed on as it is, unless it lacks the PATH to search.
    if (!callersPath) {
      environment_ = ChildEnvironment(searchPath);
      for (const auto& entry : environment_) envp_.push_back(entry.c_str());
      envp_.push_back(nullptr);
    }
    // The program's own folder is searched after PATH without being written into it, so that its
    // own helper is found whatever characters the folder's path holds.
    if (auto words = LiteralCommandWords(command)) {
      words_ = std::move(*words);
      directProgram_ = FindExecutableRemembered(words_.front(), searchPath, ExecutableFolder().string());
    }
    for (const auto& word : words_) directArgv_.push_back(word.c_str());
    directArgv_.push_back(nullptr);
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Starts the process; gives posix_spawn's error, 0 when it started.
  int Start(pid_t& child, const SpawnSettings& spawn) const {
    int error = -1;
    if (directProgram_) error = Spawn(child, directProgram_->c_str(), directArgv_.data(), spawn);
    // Whatever the direct start could not do (a script without an interpreter line, say) is the
    // shell's to do, with its own messages.
    if (error != 0 && !CannotMakeAProcess(error)) error = Spawn(child, "/bin/sh", shellArgv_, spawn);
    return error;
  }

 private:
  int Spawn(pid_t& child, const char* program, const char* const* argv, const SpawnSettings& spawn) const {
    char* const* envp = envp_.empty() ? environ : const_cast<char* const*>(envp_.data());
    return posix_spawn(&child, program, &spawn.actions, &spawn.attributes, const_cast<char* const*>(argv), envp);
  }

  std::vector<std::string> environment_;
  std::vector<const char*> envp_;
  std::vector<std::string> words_;
  std::vector<const char*> directArgv_;
  std::optional<std::string> directProgram_;
  const char* shellArgv_[4];
};

// The command reads /dev/null and writes into `output`, and gets none of the caller's other
// descriptors. Its own process group, so that a time-out or a stop signal can kill the command
// with everything it started; the group exists before the command runs. Whatever the caller
// blocked is no business of the command, and a broken pipe or a file grown past the size limit ends
// it as it would anywhere else, although the caller ignores SIGPIPE and SIGXFSZ (the handlers the
// caller installed go back to the default at the start in any case).
void Configure(SpawnSettings& spawn, int input, int output) {
  posix_spawn_file_actions_adddup2(&spawn.actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, output, STDERR_FILENO);
  // Every other descriptor of the caller stays with the caller, whether or not it was opened
  // close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setpgroup(&spawn.attributes, 0);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Reads the command's output while it runs (a command that writes more than the pipe holds would
// otherwise wait for us forever while we wait for it) until it ends, or kills it at the time-out.
// Gives its wait status, or nothing when it was lost.
std::optional<int> WaitForCommand(pid_t child, int reader, std::int64_t timeOut, std::string& output) {
  // A descriptor that becomes readable when the child ends, so that waiting needs no signal
  // handler; without one, the wait looks at the child now and then.
  FileDescriptor childEnded(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  const bool limited = timeOut > 0;
  const auto started = Clock::now();
  const auto deadline = started + std::chrono::milliseconds(limited ? timeOut : 0);
  // A command that ends soon is waited for without reading its output on the way, which is read
  // once it has ended: a run starts one short command per font file, and each then wakes the wait
  // once instead of once for its output and again for its end. A command that fills the pipe in
  // that time waits for us that long, once. Without the child's descriptor the pipe is read at once.
  const auto readFrom = started + std::chrono::milliseconds(childEnded.get() < 0 ? 0 : kEndBeforeReadingMs);
  bool pipeOpen = true;
  for (;;) {
    const auto now = Clock::now();
    int waitMs = -1;
    if (limited) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // Too late: the command and everything it started go, and the output read so far stays.
      if (left <= 0) return KillAndReap(child);
      waitMs = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    if (childEnded.get() < 0) waitMs = waitMs < 0 ? kPollWithoutPidfdMs : std::min(waitMs, kPollWithoutPidfdMs);
    const bool reading = pipeOpen && now >= readFrom;
    if (pipeOpen && !reading) {
      const int untilReading = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(readFrom - now).count());
      waitMs = waitMs < 0 ? untilReading : std::min(waitMs, untilReading);
    }

    pollfd watched[2];
    nfds_t count = 0;
    if (childEnded.get() >= 0) watched[count++] = {childEnded.get(), POLLIN, 0};
    if (reading) watched[count++] = {reader, POLLIN, 0};
    // poll failed in a way it should not: do not leave the command running unseen.
    if (poll(watched, count, waitMs) < 0 && errno != EINTR) return KillAndReap(child);

    if (reading && (watched[count - 1].revents & (POLLIN | POLLHUP | POLLERR)))
      pipeOpen = ReadAvailable(reader, output);
    // The descriptor for the child's end says whether it has ended; a child that has not is not
    // asked, which spares a wait and the signal mask's changes each time it writes.
    if (childEnded.get() >= 0 && !(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    std::optional<int> status;
    if (Reap(child, WNOHANG, status)) return status;
  }
}

}  // namespace

void Shell::Execute(const std::string& command) {
  exitCode_ = 0;
  output_.clear();

  const Launch launch(command);
  FileDescriptor input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (input.get() < 0) throw IOException("The command could not be started: /dev/null: " + SystemReason(errno) + ".");
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw IOException("The command could not be started: " + SystemReason(errno) + ".");
  FileDescriptor reader(ends[0]);
  FileDescriptor writer(ends[1]);

  // The child is started with posix_spawn, which shares this process's memory until the exec
  // instead of copying it as fork does: a run starts one command per font file, and copying the
  // program each time cost more than the program's own work on the file.
  SpawnSettings spawn;
  Configure(spawn, input.get(), writer.get());
  pid_t child = 0;
  int spawnError = 0;
  {
    // A stop signal that comes now is handled once the group is recorded, so it ends the group.
    StopSignalsHeld held;
    spawnError = launch.Start(child, spawn);
    if (spawnError == 0) SetRunningCommandGroup(child);
  }
  if (spawnError != 0) {
    if (CannotMakeAProcess(spawnError)) {
      throw IOException("The command could not be started: " + SystemReason(spawnError) + ".");
    }
    // The new process could not become the shell; it has already been reaped.
    exitCode_ = 127;
    return;
  }
  writer.Close();
  input.Close();
  fcntl(reader.get(), F_SETFL, fcntl(reader.get(), F_GETFL) | O_NONBLOCK);

  const std::optional<int> status = WaitForCommand(child, reader.get(), TimeOut, output_);
  // What the command wrote before it ended is still in the pipe. A process it left running in
  // the background may hold the pipe open; its later output is not waited for.
  ReadAvailable(reader.get(), output_);
  exitCode_ = ExitCodeOf(status);
}

int Shell::ExitCode() const { return exitCode_; }

std::string Shell::ReadAll() {
  std::string output;
  output.swap(output_);
  return output;
}

}  // namespace fw
