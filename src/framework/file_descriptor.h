#pragma once

#include <unistd.h>

namespace fw {

// A file descriptor that closes itself, so that no path out of a function leaks one. It holds -1
// when it holds nothing. It is written wholly in this header so that mdls, which is linked with
// only its own few sources, can use it without the framework's library.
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

}  // namespace fw
