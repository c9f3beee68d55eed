#include "tests/support/forked_child.h"

#include <unistd.h>

namespace testing_support {

pid_t ForkChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    int status = kForkedBodyRaised;
    try {
      status = body();
    } catch (...) {
      status = kForkedBodyRaised;
    }
    _exit(status);
  }
  // Both sides make the group, so that it exists whichever of them runs first: the parent may kill
  // the group before the child has run at all.
  if (child > 0) setpgid(child, child);
  return child;
}

}  // namespace testing_support
