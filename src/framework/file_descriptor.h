#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace fw {

// Everything in this header is written here wholly so that mdls, which is linked with only its own
// few sources, can use it without the framework's library.

// A file descriptor that closes itself, so that no path out of a function leaks one. It holds -1
// when it holds nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }

  // Gives the descriptor up without closing it: the caller owns it now.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes what it holds and takes `fd` in its place.
  void Reset(int fd) {
    if (fd_ >= 0 && fd_ != fd) close(fd_);
    fd_ = fd;
  }

  void Close() { Reset(-1); }

 private:
  int fd_;
};

// Writes the whole of `data` to `fd`, however many writes that takes: a write may take only part
// of it (a pipe, a signal that arrives midway), and one interrupted before it wrote anything is
// made again. Answers false when a write fails or writes nothing; how much was written by then is
// unknown to the caller.
inline bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace fw
