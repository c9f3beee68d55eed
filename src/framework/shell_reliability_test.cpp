// Shell against a command that hangs in a way the plain time-out test does not show: it leaves a
// helper in a session of its own, out of reach of the kill of the command's process group, and
// that helper keeps the output pipe open.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "framework/shell.h"

namespace fw {
namespace {

TEST(ShellReliability, TimeOutReturnsEvenWhenAHelperOutsideTheCommandsGroupKeepsItsOutputOpen) {
  // Tried: a command that starts a helper in a new session (so the time-out's kill misses it),
  // reports the helper's process id, and then hangs itself. Must hold: Execute returns soon after
  // the time-out with a non-zero exit code and the output written so far, instead of waiting for the
  // end of a pipe that the helper holds for half a minute.
  Shell probe;
  probe.TimeOut = 5000;
  probe.Execute("command -v setsid");
  if (probe.ExitCode() != 0) GTEST_SKIP() << "the system has no setsid to start a helper in a new session";

  Shell shell;
  shell.TimeOut = 2000;  // time enough for the lines to be printed, even on a busy machine
  const auto start = std::chrono::steady_clock::now();
  // Without job control a background job shares the shell's group, so setsid runs the helper
  // itself (no fork) and $! is the helper's id.
  shell.Execute("setsid sleep 30 & echo $!; echo waiting; sleep 30");
  const auto took = std::chrono::steady_clock::now() - start;

  const std::string output = shell.ReadAll();
  ASSERT_FALSE(output.empty());
  const pid_t helper = static_cast<pid_t>(std::stol(output));
  ASSERT_GT(helper, 1) << output;
  const bool helperSurvived = kill(helper, 0) == 0;
  kill(helper, SIGKILL);  // it is no child of ours: the system reaps it

  EXPECT_EQ(shell.ExitCode(), 128 + SIGKILL);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_NE(output.find("\nwaiting\n"), std::string::npos) << output;
  EXPECT_TRUE(helperSurvived) << "the helper did not stand outside the killed group; the test proves nothing";
}

}  // namespace
}  // namespace fw
