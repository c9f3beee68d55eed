#include "staged_copy.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>

#include "framework/os.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".test-install-";
constexpr std::string_view kUniquePart = "XXXXXX";

bool CopyContents(int from, int to) {
  char buffer[65536];
  while (true) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      done += put;
    }
  }
}

int Lock(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Opens the file at `path` for reading when it is a regular file. Anything else is left closed:
// opening a device can set it to work, and no copy is anything but a regular file.
fw::FileDescriptor OpenIfRegular(const fs::path& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return fw::FileDescriptor();
  return fw::FileDescriptor(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

bool IsStagingName(const std::string& name) {
  return name.size() == kPrefix.size() + kUniquePart.size() && name.starts_with(kPrefix);
}

// Removes the staged copy at `path` unless a test-install at work holds it.
void RemoveIfAbandoned(const fs::path& path) {
  fw::FileDescriptor file = OpenIfRegular(path);
  struct stat opened, named;
  if (file.get() < 0 || fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
  if (Lock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  // The name may have been given to another file since this one was opened.
  if (lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return;
  unlink(path.c_str());
}

std::string CannotCopy(const fs::path& folder, int error) {
  return "cannot be copied into " + folder.string() + ": " + fw::SystemReason(error);
}

}  // namespace

StagedCopy::~StagedCopy() {
  if (!path_.empty()) unlink(path_.c_str());
}

// A sweep may remove the new name between its creation and its locking, while no lock is on it
// yet; the file then has no name any more, and another one is made.
std::optional<std::string> StagedCopy::Create(const fs::path& folder) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = (folder / (std::string(kPrefix) + std::string(kUniquePart))).string();
    fw::FileDescriptor file(mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) return CannotCopy(folder, errno);
    struct stat status;
    if (Lock(file.get(), LOCK_EX) != 0 || fstat(file.get(), &status) != 0) {
      const int error = errno;
      unlink(name.c_str());
      return CannotCopy(folder, error);
    }
    if (status.st_nlink == 0) continue;
    file_ = std::move(file);
    path_ = name;
    return std::nullopt;
  }
  return "cannot be copied into " + folder.string() + ": its staged copy was removed again and again";
}

std::optional<std::string> StagedCopy::Make(int source, mode_t mode, const fs::path& folder) {
  if (auto failed = Create(folder)) return failed;
  if (!CopyContents(source, file_.get()) || fchmod(file_.get(), mode) != 0) return CannotCopy(folder, errno);
  return std::nullopt;
}

fw::FileDescriptor HoldWhileReplaced(const fs::path& path) {
  fw::FileDescriptor file = OpenIfRegular(path);
  // A file another test-install holds already is kept from the sweeps by that hold.
  if (file.get() >= 0) Lock(file.get(), LOCK_SH | LOCK_NB);
  return file;
}

void RemoveAbandonedCopies(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (IsStagingName(entry->path().filename().string())) RemoveIfAbandoned(entry->path());
  }
}
