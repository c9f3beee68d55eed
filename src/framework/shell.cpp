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
#include "framework/os.h"
#include "framework/shell_command.h"

extern char** environ;

namespace fw {
namespace {

using Clock = std::chrono::steady_clock;

// Where the system's tools usually are, for a caller that has no PATH at all.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// Without a way to be told that the child has ended, the wait looks again this often.
constexpr int kPollWithoutPidfdMs = 20;

// The caller's PATH with the executable's folder added at the end, so that a tool of the system
// wins and the program's own helper is found where the system has none. An empty PATH would make
// the shell search the current folder, so it is treated like a missing one.
std::string SearchPath() {
  const char* caller = getenv("PATH");
  std::string path = (caller && *caller) ? caller : kDefaultPath;
  std::string own = ExecutableFolder().string();
  // A folder whose name holds a colon cannot be one entry of PATH; it is left out rather than
  // split into two wrong entries.
  if (!own.empty() && own.find(':') == std::string::npos) path += ":" + own;
  return path;
}

// The caller's environment with PATH replaced by `searchPath`, handed whole to the new process.
std::vector<std::string> ChildEnvironment(const std::string& searchPath) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    if (std::string_view(*entry).starts_with("PATH=")) continue;
    entries.emplace_back(*entry);
  }
  entries.push_back("PATH=" + searchPath);
  return entries;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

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

int WaitBlocking(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 128;
  }
  return status;
}

}  // namespace

void Shell::Execute(const std::string& command) {
  exitCode_ = 0;
  output_.clear();

  // Everything the child needs is made here, before it is started.
  const std::string searchPath = SearchPath();
  const std::vector<std::string> environment = ChildEnvironment(searchPath);
  std::vector<const char*> envp;
  for (const auto& entry : environment) envp.push_back(entry.c_str());
  envp.push_back(nullptr);
  const char* shellArgv[] = {"sh", "-c", command.c_str(), nullptr};

  // A line that is one command of literal words is started directly, as the shell itself would
  // start it after splitting the words: the shell would only add a second process per command,
  // which doubled the cost of a run that starts one command per font file.
  std::optional<std::string> directProgram;
  std::vector<const char*> directArgv;
  const auto words = LiteralCommandWords(command);
  if (words) directProgram = FindExecutable(words->front(), searchPath);
  if (directProgram) {
    for (const auto& word : *words) directArgv.push_back(word.c_str());
    directArgv.push_back(nullptr);
  }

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
  posix_spawn_file_actions_adddup2(&spawn.actions, input.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, writer.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, writer.get(), STDERR_FILENO);
  // Every other descriptor of the caller stays with the caller, whether or not it was opened
  // close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
  // Its own process group, so that a time-out can kill the command with everything it started;
  // the group exists before the command runs. Whatever the caller blocked is no business of the
  // command, and a broken pipe ends it as it would anywhere else.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setpgroup(&spawn.attributes, 0);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);
  posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  int spawnError = -1;
  if (directProgram) {
    spawnError = posix_spawn(&child, directProgram->c_str(), &spawn.actions, &spawn.attributes,
                             const_cast<char* const*>(directArgv.data()), const_cast<char* const*>(envp.data()));
  }
  // Whatever the direct start could not do (a script without an interpreter line, say) is the
  // shell's to do, with its own messages.
  if (spawnError != 0 && !CannotMakeAProcess(spawnError)) {
    spawnError = posix_spawn(&child, "/bin/sh", &spawn.actions, &spawn.attributes,
                             const_cast<char* const*>(shellArgv), const_cast<char* const*>(envp.data()));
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

  // A descriptor that becomes readable when the child ends, so that waiting needs no signal
  // handler; without one, the wait looks at the child now and then.
  FileDescriptor childEnded(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));

  const bool limited = TimeOut > 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? TimeOut : 0);
  bool pipeOpen = true;
  bool ended = false;
  int status = 0;

  // The output is read while the command runs: a command that writes more than the pipe holds
  // would otherwise wait for us forever while we wait for it.
  while (!ended) {
    int waitMs = -1;
    if (limited) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // Too late: the command and everything it started go, and the output read so far stays.
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        status = WaitBlocking(child);
        ended = true;
        break;
      }
      waitMs = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    if (childEnded.get() < 0) waitMs = waitMs < 0 ? kPollWithoutPidfdMs : std::min(waitMs, kPollWithoutPidfdMs);

    pollfd watched[2];
    nfds_t count = 0;
    if (pipeOpen) watched[count++] = {reader.get(), POLLIN, 0};
    if (childEnded.get() >= 0) watched[count++] = {childEnded.get(), POLLIN, 0};
    int ready = poll(watched, count, waitMs);
    if (ready < 0 && errno != EINTR) break;

    if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) pipeOpen = ReadAvailable(reader.get(), output_);

    int done = waitpid(child, &status, WNOHANG);
    if (done == child) ended = true;
    if (done < 0 && errno != EINTR) {
      status = 128;
      ended = true;
    }
  }
  if (!ended) {
    // poll failed in a way it should not: do not leave the command running unseen.
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    status = WaitBlocking(child);
  }

  // What the command wrote before it ended is still in the pipe. A process it left running in
  // the background may hold the pipe open; its later output is not waited for.
  if (pipeOpen) ReadAvailable(reader.get(), output_);
  exitCode_ = ExitCodeOf(status);
}

int Shell::ExitCode() const { return exitCode_; }

std::string Shell::ReadAll() {
  std::string output;
  output.swap(output_);
  return output;
}

}  // namespace fw
