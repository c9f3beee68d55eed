#pragma once

#include <sys/types.h>

#include <functional>

namespace testing_support {

// The exit status of a forked child whose body raised an exception instead of answering.
constexpr int kForkedBodyRaised = 125;

// Runs `body` in a forked child process that leads a process group of its own (so that KillGroup
// ends what it started as well) and exits with the status `body` answers, or with
// kForkedBodyRaised. The child leaves at once, without running this process's exit handlers or
// flushing its buffers, which belong to the parent. Gives the child's process id, or -1 when no
// child could be started. `body` must not use test assertions (they would be recorded in the child).
pid_t ForkChild(const std::function<int()>& body);

}  // namespace testing_support
