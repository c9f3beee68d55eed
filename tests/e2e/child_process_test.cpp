#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace testing_support
