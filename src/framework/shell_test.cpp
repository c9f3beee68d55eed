#include "framework/shell.h"

#include <errno.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fw {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Every command in these tests is bounded: a hang shows as a failure after this long, not as a
// test run that never ends.
constexpr std::int64_t kBoundMs = 20000;

struct Result {
  int exitCode;
  std::string output;
  std::chrono::milliseconds took;
};

Result RunCommand(const std::string& command, std::int64_t timeOut = kBoundMs) {
  Shell shell;
  shell.TimeOut = timeOut;
  const auto start = std::chrono::steady_clock::now();
  shell.Execute(command);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return {shell.ExitCode(), shell.ReadAll(), took};
}

std::string ExecutableFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

size_t OpenDescriptorCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(Shell, ExitCodeIsTheCommandsStatusAndASignalGivesOneHundredTwentyEightPlusItsNumber) {
  struct Case {
    const char* command;
    int exitCode;
  };
  for (const Case& c : {Case{"true", 0}, Case{"exit 3", 3}, Case{"false", 1}, Case{"kill -TERM $$", 128 + SIGTERM},
                        Case{"kill -KILL $$", 128 + SIGKILL}, Case{"no-such-command-for-this-test", 127},
                        Case{"sh -c 'exit 255'", 255}}) {
    EXPECT_EQ(RunCommand(c.command).exitCode, c.exitCode) << c.command;
  }
  // A command line longer than the system passes to a program: the shell itself cannot be run,
  // which ends like a command the shell cannot run, not as an error of the caller.
  const auto tooLong = RunCommand("echo " + std::string(256 * 1024, 'x'));
  EXPECT_EQ(tooLong.exitCode, 127);
  EXPECT_EQ(tooLong.output, "");
  EXPECT_TRUE(NoChildLeft());
}

TEST(Shell, OutputHoldsStandardOutputAndErrorInTheOrderWrittenAndReadAllGivesItOnce) {
  Shell shell;
  shell.TimeOut = kBoundMs;
  shell.Execute("printf 'out1 '; printf 'err1 ' >&2; printf 'out2 '; no-such-command-for-this-test");
  EXPECT_EQ(shell.ExitCode(), 127);
  const std::string output = shell.ReadAll();
  EXPECT_THAT(output, testing::StartsWith("out1 err1 out2 "));
  EXPECT_THAT(output, testing::HasSubstr("no-such-command-for-this-test"));  // the shell's complaint
  EXPECT_EQ(shell.ReadAll(), "");

  // A new run replaces the output of the one before.
  shell.Execute("printf second");
  EXPECT_EQ(shell.ReadAll(), "second");
  shell.Execute("true");
  EXPECT_EQ(shell.ReadAll(), "");
}

TEST(Shell, LargeAndBinaryOutputIsReadWhole) {
  TempDir temp;
  // Ten megabytes with every byte value, zero bytes and invalid UTF-8 included.
  std::string data(10 * 1024 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  const auto file = temp.Write("data.bin", data);

  auto result = RunCommand("cat '" + file.string() + "'; printf tail >&2");
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.output.size(), data.size() + 4);
  EXPECT_TRUE(result.output.compare(0, data.size(), data) == 0);
  EXPECT_EQ(result.output.substr(data.size()), "tail");

  // Written to both streams at once, more than a pipe holds.
  result = RunCommand("head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, std::string(6000000, '\0'));
}

TEST(Shell, TimeOutKillsTheCommandAndWhatItStartedAndKeepsTheOutputSoFar) {
  // The command reports its process group's background job, then hangs. The time-out leaves the
  // shell time enough to print, even on a busy machine.
  auto result = RunCommand("sleep 30 & echo $!; echo before; wait", 2000);
  EXPECT_EQ(result.exitCode, 128 + SIGKILL);
  EXPECT_LT(result.took, std::chrono::seconds(10));
  std::istringstream lines(result.output);
  pid_t background = 0;
  std::string before;
  lines >> background >> before;
  EXPECT_EQ(before, "before");
  ASSERT_GT(background, 0);

  // The background sleep went with the rest of its group: gone, or dead and waiting to be reaped.
  std::string state = "gone";
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(background) + "/stat");
    std::string statLine;
    if (!std::getline(stat, statLine)) break;
    state = statLine.substr(statLine.rfind(')') + 2, 1);
    if (state == "Z") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THAT(state, testing::AnyOf("gone", "Z"));
  EXPECT_TRUE(NoChildLeft());
}

TEST(Shell, DefaultTimeOutIsOneMinuteAndZeroMeansNoLimit) {
  EXPECT_EQ(Shell().TimeOut, 60000);
  auto result = RunCommand("sleep 0.2; echo done", 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "done\n");
}

TEST(Shell, ReturnsWhenTheCommandEndsEvenIfSomethingItStartedStillHoldsTheOutput) {
  auto result = RunCommand("(sleep 5; echo late) & echo early");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "early\n");
  EXPECT_LT(result.took, std::chrono::seconds(4));
}

TEST(Shell, TheExecutablesFolderIsSearchedAfterPathWithoutBeingWrittenIntoIt) {
  const std::string own = ExecutableFolder();
  ASSERT_TRUE(fs::exists(own + "/framework_test"));
  // This test executable, found beside itself, lists this one test.
  const std::string listMe =
      "framework_test --gtest_list_tests "
      "'--gtest_filter=Shell.TheExecutablesFolderIsSearchedAfterPathWithoutBeingWrittenIntoIt'";
  const std::string listed = "Shell.\n  TheExecutablesFolderIsSearchedAfterPathWithoutBeingWrittenIntoIt\n";

  TempDir temp;
  const auto fake = temp.Write("framework_test", "#!/bin/sh\necho fake \"$@\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  const std::string systemPath = "/usr/bin:/bin";

  {
    ScopedEnv path("PATH", systemPath);
    EXPECT_EQ(RunCommand("echo \"$PATH\"").output, systemPath + "\n");
    // A name only beside the executable is found there when the line is started directly; the
    // shell, which searches PATH alone, does not find it.
    EXPECT_THAT(RunCommand(listMe).output, testing::EndsWith(listed));
    EXPECT_EQ(RunCommand("command -v framework_test || echo none").output, "none\n");
    EXPECT_EQ(RunCommand("no-such-tool-anywhere-for-this-test").exitCode, 127);
  }
  {
    ScopedEnv path("PATH", temp.path().string() + ":" + systemPath);
    EXPECT_EQ(RunCommand("framework_test a b").output, "fake a b\n");
  }
  // A PATH with an empty entry (the current folder, which does not hold this executable here) is
  // searched to its end, and the executable's folder after it; a missing or empty one is replaced.
  const struct {
    std::optional<std::string> path;
    std::string commandsPath;
  } paths[] = {
      {std::nullopt, "/usr/local/bin:/usr/bin:/bin"},
      {"", "/usr/local/bin:/usr/bin:/bin"},
      {systemPath + ":", systemPath + ":"},
      {"::/bin", "::/bin"},
      {":", ":"},
  };
  ASSERT_FALSE(fs::exists("framework_test"));
  for (const auto& p : paths) {
    ScopedEnv path("PATH", p.path);
    EXPECT_EQ(RunCommand("echo \"$PATH\"").output, p.commandsPath + "\n");
    EXPECT_THAT(RunCommand(listMe).output, testing::EndsWith(listed)) << p.commandsPath;
  }
}

// The caller ignores a broken pipe and a file grown past the size limit; a command ends by either
// as it would anywhere else.
TEST(Shell, TheCommandGetsTheDefaultHandlingOfTheSignalsThatTheCallerIgnores) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const std::pair<int, const char*> cases[] = {{SIGPIPE, "kill -PIPE $$; exit 3"}, {SIGXFSZ, "kill -XFSZ $$; exit 3"}};
  for (const auto& [signalNumber, command] : cases) {
    SCOPED_TRACE(command);
    struct sigaction old {};
    ASSERT_EQ(sigaction(signalNumber, &ignore, &old), 0);
    const auto signalled = RunCommand(command);
    const auto writer = RunCommand("yes | head -c 3; echo");
    sigaction(signalNumber, &old, nullptr);
    EXPECT_EQ(signalled.exitCode, 128 + signalNumber);
    EXPECT_EQ(writer.exitCode, 0);
    EXPECT_EQ(writer.output, "y\ny\n");
  }
}

TEST(Shell, ALineOfLiteralWordsIsStartedDirectlyAndAnyOtherByTheShell) {
  // A known PATH: the shell's words for a missing command depend on what it finds on the way.
  ScopedEnv path("PATH", "/usr/bin:/bin");
  TempDir temp;
  // A script without an interpreter line cannot be started directly; the shell runs it itself.
  const auto script = temp.Write("plain script", "echo ran \"$1\"\n");
  chmod(script.c_str(), 0755);
  const std::string me = std::to_string(getpid());
  const struct {
    std::string command;
    int exitCode;
    std::string output;
  } cases[] = {
      // Started directly, the command's parent is this process; through the shell, the shell.
      {"/bin/sh -c 'echo $PPID'", 0, me + "\n"},
      {"/bin/sh -c 'echo $PPID'; true", 0, ""},
      {"'" + script.string() + "' 'a b'", 0, "ran a b\n"},
      {"no-such-tool-anywhere x", 127, "sh: 1: no-such-tool-anywhere: not found\n"},
      {"echo 'a  b'", 0, "a  b\n"},
  };
  for (const auto& c : cases) {
    auto result = RunCommand(c.command);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.command;
    if (c.output.empty()) {
      EXPECT_NE(result.output, me + "\n") << c.command;
    } else {
      EXPECT_EQ(result.output, c.output) << c.command;
    }
  }
}

TEST(Shell, TheCommandGetsNoDescriptorOfTheCallerAndNoInput) {
  // Opened without close-on-exec, as a careless library might.
  const int extra = open("/dev/null", O_RDONLY);
  int pipeEnds[2];
  ASSERT_GE(extra, 0);
  ASSERT_EQ(pipe(pipeEnds), 0);

  // `ls` lists the descriptors of the shell that runs it.
  auto result = RunCommand("ls /proc/$$/fd; cat; echo read-nothing");
  EXPECT_EQ(result.output, "0\n1\n2\nread-nothing\n");

  close(extra);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(Shell, AThousandRunsLeaveNoDescriptorAndNoChildBehind) {
  const size_t before = OpenDescriptorCount();
  for (int i = 0; i < 1000; ++i) {
    Shell shell;
    shell.TimeOut = kBoundMs;
    shell.Execute(i % 2 ? "echo x" : "exit 4");
    ASSERT_EQ(shell.ExitCode(), i % 2 ? 0 : 4);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_TRUE(NoChildLeft());
}

TEST(Shell, SignalsThatInterruptTheWaitDoNotDisturbIt) {
  // A handler without SA_RESTART, fired every millisecond, interrupts every system call of the
  // wait with EINTR.
  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGALRM, &action, &old), 0);
  itimerval every{{0, 1000}, {0, 1000}};
  itimerval stop{};
  setitimer(ITIMER_REAL, &every, nullptr);

  auto result = RunCommand("sleep 0.3; head -c 200000 /dev/zero | tr '\\0' x; exit 5");

  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.output, std::string(200000, 'x'));
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace fw
