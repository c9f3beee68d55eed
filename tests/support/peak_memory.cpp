// peak-memory REPORT PROGRAM [ARGUMENT...]: runs PROGRAM with the arguments, with this process's
// standard streams and environment, and once it has ended writes the most memory it held at once
// (its peak resident set, in kilobytes) to the file REPORT; then exits with the program's status.
//
// The tests start a program through it instead of directly: the system counts into a new process's
// peak the memory of the process that started it, and a test process holds far more than this.

#include <sys/wait.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/child_end.h"
#include "tests/support/child_spawn.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak-memory REPORT PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  pid_t child = -1;
  try {
    const testing_support::SpawnPlan plan(argv[2], std::vector<std::string>(argv + 3, argv + argc),
                                          testing_support::EnvironmentWith({}));
    child = plan.Start();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "peak-memory: %s\n", failure.what());
    return 2;
  }
  long peakKilobytes = 0;
  const auto status = testing_support::Reap(child, &peakKilobytes);
  if (!status) {
    std::perror("peak-memory: wait");
    return 2;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (!report || std::fprintf(report, "%ld\n", peakKilobytes) < 0 || std::fclose(report) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}
