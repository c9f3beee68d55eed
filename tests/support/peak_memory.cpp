// peak-memory REPORT PROGRAM [ARGUMENT...]: runs PROGRAM with the arguments, with this process's
// standard streams and environment, and once it has ended writes the most memory it held at once
// (its peak resident set, in kilobytes) to the file REPORT; then exits with the program's status.
//
// The tests start a program through it instead of directly: the system counts into a new process's
// peak the memory of the process that started it, and a test process holds far more than this.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak-memory REPORT PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("peak-memory: fork");
    return 2;
  }
  if (pid == 0) {
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno == EINTR) continue;
    std::perror("peak-memory: wait4");
    return 2;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (!report || std::fprintf(report, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(report) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
