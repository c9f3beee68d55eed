#include "tests/support/unprivileged.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/child_end.h"
#include "tests/support/child_process.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {
constexpr uid_t kNobody = 65534;
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kCannotDrop = 2;

// Copies the program, its tools and its localisations into `folder` and opens it to every user.
void CopyProgramsInto(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                    fs::perms::others_exec;
  fs::permissions(folder, open);
  for (const auto& entry : fs::directory_iterator(BinFolder())) {
    const auto name = entry.path().filename().string();
    const bool wanted = name == "test-font-deactivator" || name == "mdls" || name == "test-install" ||
                        entry.path().extension() == ".po";
    if (!wanted || !entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), folder / name);
    fs::permissions(folder / name, open);
  }
}

// The child's side: takes the copied programs, when there are any, becomes 'nobody' when it runs
// as root, and runs `check`. Answers the status the child exits with.
int CheckAsNobody(const std::function<bool()>& check, const std::optional<TempDir>& programs) {
  if (programs) {
    SetBinFolder(programs->path());
    const char* path = getenv("PATH");
    setenv("PATH", (programs->path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  if (geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return kCannotDrop;
    // Make sure the drop holds: a process that could become root again would still read anything.
    if (setuid(0) == 0) return kCannotDrop;
  }
  bool passed = false;
  try {
    passed = check();
  } catch (...) {
    passed = false;
  }
  return passed ? kPassed : kFailed;
}

}  // namespace

UnprivilegedResult RunUnprivileged(const std::function<bool()>& check, std::chrono::milliseconds timeLimit) {
  UnprivilegedResult result;
  // As root, the programs go to a folder that every user can reach: in /tmp, since the test's own
  // temporary folder may lie in a sandbox closed to others.
  std::optional<TempDir> programs;
  if (geteuid() == 0) {
    programs.emplace("/tmp");
    CopyProgramsInto(programs->path());
  }
  const pid_t child = ForkChild([&] { return CheckAsNobody(check, programs); });
  if (child < 0) {
    result.reason = "cannot start a child process";
    return result;
  }

  const ChildEnd end = WaitForChild(child, timeLimit);
  if (!end.ended) {
    result.ran = end.timedOut;
    result.reason = end.reason;
    return result;
  }
  const int status = end.status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
    result.reason = "cannot drop root privileges to the user 'nobody' (uid 65534)";
    return result;
  }
  result.ran = true;
  result.passed = WIFEXITED(status) && WEXITSTATUS(status) == kPassed;
  if (!result.passed) result.reason = "the check failed as an unprivileged user";
  return result;
}

}  // namespace testing_support
