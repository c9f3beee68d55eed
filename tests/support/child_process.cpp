#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "framework/file_descriptor.h"
#include "framework/os.h"
#include "tests/support/child_end.h"
#include "tests/support/child_spawn.h"
#include "tests/support/pipe_io.h"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

void Record(ChildResult& result, int status, long peakMemoryKiB) {
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peakMemoryKiB = peakMemoryKiB;
}

// The three pipes of a child's standard streams, both ends of each.
struct ChildPipes {
  fw::FileDescriptor inRead, inWrite, outRead, outWrite, errRead, errWrite;
};

// Starts `program` with its standard streams on the pipes, leading a process group of its own, and
// closes the ends the child took.
pid_t Spawn(const std::filesystem::path& program, const ChildOptions& options, ChildPipes& pipes) {
  MakePipe(pipes.inRead, pipes.inWrite);
  MakePipe(pipes.outRead, pipes.outWrite);
  MakePipe(pipes.errRead, pipes.errWrite);

  SpawnPlan plan(program, options.arguments, EnvironmentWith(options.environment));
  plan.Redirect(pipes.inRead.get(), STDIN_FILENO);
  plan.Redirect(pipes.outWrite.get(), STDOUT_FILENO);
  plan.Redirect(pipes.errWrite.get(), STDERR_FILENO);
  plan.LeadOwnGroup();
  plan.DefaultSigpipe();
  const pid_t pid = plan.Start();
  pipes.inRead.Close();
  pipes.outWrite.Close();
  pipes.errWrite.Close();
  return pid;
}

// Reads what the child's output pipe holds now, and closes the pipe at its end.
void ReadOrClose(fw::FileDescriptor& pipe, std::string& into) {
  if (!ReadAvailable(pipe.get(), into)) pipe.Close();
}

// Writes what is left of the child's input that the pipe takes now; closes the pipe once all is
// written or the child can take no more.
void WriteAvailable(fw::FileDescriptor& pipe, const std::string& input, std::size_t& written) {
  const ssize_t n = write(pipe.get(), input.data() + written, input.size() - written);
  if (n > 0) written += static_cast<std::size_t>(n);
  if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) pipe.Close();
}

// Writes the child's input and reads its output until both outputs end, the child ends or the
// deadline passes; the input is closed then. True when the child was reaped, its status recorded.
bool Exchange(pid_t pid, const ChildOptions& options, ChildPipes& pipes, Deadline deadline, ChildResult& result) {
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

    if (inWrite.get() >= 0) WriteAvailable(inWrite, options.standardInput, written);
    if (outRead.get() >= 0) ReadOrClose(outRead, result.standardOutput);
    if (errRead.get() >= 0) ReadOrClose(errRead, result.standardError);

    // A child that has ended is done even when a process it started still holds the pipes open.
    long peakMemoryKiB = 0;
    if (const auto status = ReapIfEnded(pid, &peakMemoryKiB)) {
      reaped = true;
      Record(result, *status, peakMemoryKiB);
      if (outRead.get() >= 0) ReadOrClose(outRead, result.standardOutput);
      if (errRead.get() >= 0) ReadOrClose(errRead, result.standardError);
      break;
    }
  }
  inWrite.Close();
  return reaped;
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
  if (Exchange(pid, options, pipes, deadline, result)) return result;
  // The child closed its outputs but runs on, or its time is up: it is waited for until the
  // deadline and then killed with whatever it started.
  const ChildEnd end = WaitUntil(pid, deadline);
  if (end.timedOut) {
    result.timedOut = true;
    result.exitStatus = -1;
    result.signal = SIGKILL;
    result.peakMemoryKiB = end.peakMemoryKiB;
  } else if (end.ended) {
    Record(result, end.status, end.peakMemoryKiB);
  }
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
