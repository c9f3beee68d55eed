/*
 * Pipe helpers: ends made close-on-exec, and reads that take what is there without waiting.
 */
#include "tests/support/pipe_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace testing_support {

void MakePipe(fw::FileDescriptor& readEnd, fw::FileDescriptor& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  readEnd.Reset(ends[0]);
  writeEnd.Reset(ends[1]);
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool ReadAvailable(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // True when the pipe is drained but still open (EAGAIN); false at end of file, when read gives
    // 0, or on another error; a descriptor not set non-blocking makes read wait.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace testing_support
