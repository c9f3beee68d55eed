#include "framework/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

namespace fw {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenNull() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(FileDescriptor, ClosesWhatItHoldsExactlyOnceWhateverWayItIsLeft) {
  const int first = OpenNull();
  { FileDescriptor held(first); }
  EXPECT_FALSE(IsOpen(first)) << "going out of scope closes it";

  const int second = OpenNull();
  const int third = OpenNull();
  FileDescriptor held(second);
  held.Reset(third);
  EXPECT_FALSE(IsOpen(second)) << "Reset closes the one it held";
  EXPECT_TRUE(IsOpen(third));
  held.Reset(third);
  EXPECT_TRUE(IsOpen(third)) << "Reset with the one it holds keeps it open";

  FileDescriptor moved(std::move(held));
  EXPECT_EQ(held.get(), -1);
  EXPECT_EQ(moved.get(), third);
  moved.Close();
  EXPECT_FALSE(IsOpen(third));
  EXPECT_EQ(moved.get(), -1);
}

TEST(FileDescriptor, ReleaseHandsItOnOpen) {
  const int fd = OpenNull();
  int released = -1;
  {
    FileDescriptor held(fd);
    released = held.Release();
    EXPECT_EQ(held.get(), -1);
  }
  EXPECT_EQ(released, fd);
  EXPECT_TRUE(IsOpen(fd));
  close(fd);
}

}  // namespace
}  // namespace fw
