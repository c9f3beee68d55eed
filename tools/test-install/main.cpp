#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "test_install.h"

namespace {

// A standard stream that was closed would hand its number to the first file opened, and what is
// meant for the stream would be written into that file. Each closed one is opened on /dev/null
// so that its number stays taken; the list of installed files then counts as not written.
void KeepStandardStreamsTaken() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    if (open("/dev/null", O_RDWR) != fd) continue;
    if (fd == STDOUT_FILENO) std::cout.setstate(std::ios::badbit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A copy that grows past the file size limit is refused by its write, which the copy's failure
  // reports, instead of ending the process before it could remove the partial copy.
  signal(SIGXFSZ, SIG_IGN);
  KeepStandardStreamsTaken();
  return RunTestInstall(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
