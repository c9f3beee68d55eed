#include "framework/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

// Installs `handler` for `signal` without SA_RESTART, so that a write it interrupts returns early,
// and puts the former action back at the end.
class ScopedSignalAction {
 public:
  ScopedSignalAction(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &former_);
  }
  ~ScopedSignalAction() { sigaction(signal_, &former_, nullptr); }

 private:
  int signal_;
  struct sigaction former_;
};

void Ignore(int) {}

TEST(WriteAll, WritesEverythingWhenWritesAreInterruptedOrTakeOnlyPart) {
  // Far more than a pipe holds, read slowly, while the writing thread is interrupted again and
  // again: its writes block, and a signal ends each with part of the data written, or with EINTR
  // before any of it was.
  std::string data(4 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
  ScopedSignalAction interrupting(SIGUSR1, Ignore);

  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t got;
    while ((got = read(readEnd.get(), buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(got));
      if (received.size() % (64 * 4096) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::atomic<bool> done = false;
  const pthread_t writer = pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  const bool written = WriteAll(writeEnd.get(), data);
  done = true;
  interrupter.join();
  writeEnd.Close();
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == data) << "received " << received.size() << " of " << data.size() << " bytes";
}

TEST(WriteAll, AnswersFalseWhenTheDescriptorTakesNothing) {
  ScopedSignalAction noBrokenPipeSignal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FileDescriptor writeEnd(ends[1]);
  close(ends[0]);  // no reader any more
  FileDescriptor readOnly(OpenNull());

  const struct {
    const char* label;
    int fd;
  } cases[] = {
      {"no descriptor", -1}, {"open for reading only", readOnly.get()}, {"a pipe without reader", writeEnd.get()}};
  for (const auto& c : cases) EXPECT_FALSE(WriteAll(c.fd, "text")) << c.label;
  // Nothing to write is written at once, whatever the descriptor.
  EXPECT_TRUE(WriteAll(-1, ""));
}

}  // namespace
}  // namespace fw
