#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/child_end.h"
#include "tests/support/forked_check.h"
#include "tests/support/forked_child.h"

namespace testing_support {
namespace {

TEST(ChildProcess, FeedsInputCapturesBothOutputsAndTheStatus) {
  ChildOptions options;
  options.arguments = {"-c", "cat; echo \"to stderr $GREETING${GONE-unset}\" >&2; exit 3"};
  options.environment = {{"GREETING", "hello"}, {"GONE", std::nullopt}};
  options.standardInput = "line one\nline two\n";
  auto result = RunChild("/bin/sh", options);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput, "line one\nline two\n");
  EXPECT_EQ(result.standardError, "to stderr hellounset\n");
}

TEST(ChildProcess, AChildThatOutstaysItsTimeIsKilled) {
  ChildOptions options;
  options.arguments = {"-c", "echo started; exec sleep 30"};
  options.timeLimit = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  auto result = RunChild("/bin/sh", options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.exitStatus, -1);
  EXPECT_EQ(result.standardOutput, "started\n");
}

TEST(ChildProcess, AChildThatReadsNothingDoesNotHarmTheTest) {
  ChildOptions options;
  options.arguments = {"-c", "exit 0"};
  options.standardInput = std::string(1 << 20, 'x');  // more than a pipe holds
  EXPECT_EQ(RunChild("/bin/sh", options).exitStatus, 0);
  EXPECT_THROW(RunChild("/nonexistent/program"), std::runtime_error);
}

TEST(ChildProcess, MeasuresThePeakMemoryOfTheChildAndOfWhatItWaitedFor) {
  // A shell holds a command's output in memory: 40 MB more than a shell that does nothing, in the
  // shell itself or in a shell it starts and waits for (the `true` after it keeps the first shell
  // from becoming the second).
  ChildOptions idle;
  idle.arguments = {"-c", "exit 0"};
  const long idlePeak = RunChild("/bin/sh", idle).peakMemoryKiB;
  EXPECT_GT(idlePeak, 0);
  const std::pair<const char*, const char*> cases[] = {
      {"the child itself", "x=$(head -c 40000000 /dev/zero | tr -c a a); echo ${#x}"},
      {"a child of the child", "/bin/sh -c 'x=$(head -c 40000000 /dev/zero | tr -c a a); echo ${#x}'; true"},
  };
  for (const auto& [label, script] : cases) {
    ChildOptions options;
    options.arguments = {"-c", script};
    const auto result = RunChild("/bin/sh", options);
    EXPECT_EQ(result.standardOutput, "40000000\n") << label;
    EXPECT_GT(result.peakMemoryKiB, idlePeak + 35000) << label;
  }
}

// What a child started, killed when the child's time is up: without its group it would live on,
// holding whatever it holds, after the test.
TEST(ChildProcess, AChildThatOutstaysItsTimeIsKilledWithWhatItStarted) {
  ChildOptions options;
  options.arguments = {"-c", "sleep 30 & echo $!; wait"};
  options.timeLimit = std::chrono::milliseconds(300);
  const auto result = RunChild("/bin/sh", options);
  EXPECT_TRUE(result.timedOut);
  const pid_t started = std::atoi(result.standardOutput.c_str());
  ASSERT_GT(started, 0) << result.standardOutput;
  EXPECT_TRUE(AllGone({started})) << started;

  // The same for a forked function, which tells its helper's id through a pipe.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = ForkChild([&] {
    const pid_t helper = fork();
    // Should the kill miss it, the helper still ends on its own, so as not to hold the test's output.
    if (helper == 0) {
      sleep(30);
      _exit(0);
    }
    if (write(ends[1], &helper, sizeof helper) != sizeof helper) return 1;
    pause();
    return 0;
  });
  close(ends[1]);
  ASSERT_GT(child, 0);
  pid_t helper = 0;
  const bool told = read(ends[0], &helper, sizeof helper) == sizeof helper;
  close(ends[0]);
  const ChildEnd end = WaitForChild(child, std::chrono::milliseconds(300));
  EXPECT_TRUE(end.timedOut);
  EXPECT_FALSE(end.ended);
  ASSERT_TRUE(told && helper > 0);
  EXPECT_TRUE(AllGone({helper})) << helper;
}

// A forked check passes only when it answers true in time; every other end says what happened.
TEST(ChildProcess, AForkedCheckTellsHowItEnded) {
  const struct {
    const char* what;
    std::function<bool()> check;
    bool passed;
    std::string reason;
  } cases[] = {
      {"true", [] { return true; }, true, ""},
      {"false", [] { return false; }, false, "the check answered false"},
      {"raises", []() -> bool { throw std::runtime_error("no"); }, false, "the check raised an exception"},
      {"is killed", []() -> bool { return raise(SIGTERM) != 0; }, false,
       "the check was ended by signal " + std::to_string(SIGTERM)},
      {"hangs",
       []() -> bool {
         for (;;) pause();
       },
       false, "did not end in time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const auto result = RunForked(c.check, std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.passed, c.passed);
    if (c.reason.empty()) {
      EXPECT_EQ(result.reason, "");
    } else {
      EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    }
  }
}

// A child held by ScopedChild does not outlive it: it is killed and reaped, not left as a zombie.
TEST(ChildProcess, AScopedChildIsStoppedAtTheEndOfItsScope) {
  pid_t forever = 0;
  {
    ScopedChild child(ForkChild([]() -> int {
      for (;;) pause();
    }));
    forever = child.pid();
    ASSERT_GT(forever, 0);
    EXPECT_FALSE(Gone(forever));
  }
  EXPECT_TRUE(Gone(forever));
  EXPECT_FALSE(ReapIfEnded(forever).has_value()) << "the child was left to be reaped";
}

}  // namespace
}  // namespace testing_support
