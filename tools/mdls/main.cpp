#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tools/mdls/metadata_listing.h"

namespace {

// Writes the whole text to `fd`; answers false when it cannot.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto run = mdls::RunMetadataListing(std::vector<std::string>(argv + 1, argv + argc));
  WriteAll(STDERR_FILENO, run.error);
  // A listing that could not be written whole is a failure, as the reader would see it cut short.
  return WriteAll(STDOUT_FILENO, run.output) ? run.status : 1;
}
