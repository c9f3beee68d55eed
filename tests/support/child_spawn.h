#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Changes to an environment: a value sets the variable, nothing unsets it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// This process's environment with `changes` made, as the NAME=value entries a child is given.
std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes);

// Everything a child process is started with, made in advance so that starting it is one call to
// posix_spawn and nothing else: the program (run directly, with no shell and no search of PATH),
// its arguments, its environment, the descriptors that become its own and how it starts. A caller
// that times the child's life can so make the plan before its clock starts.
class SpawnPlan {
 public:
  // `arguments` come after the program's own path; `environment` holds NAME=value entries.
  SpawnPlan(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            std::vector<std::string> environment);
  ~SpawnPlan();
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  // The child gets `fd` as its descriptor `target` (STDIN_FILENO, for one). `fd` must still be open
  // when the child is started.
  void Redirect(int fd, int target);

  // The child leads a process group of its own, so that KillGroup ends what it started as well.
  void LeadOwnGroup();

  // The child starts with the default handling of SIGPIPE, whatever this process does with it.
  void DefaultSigpipe();

  // Starts the child and gives its process id. Raises std::runtime_error when it cannot be started.
  pid_t Start() const;

 private:
  void SetFlag(short flag);

  std::filesystem::path program_;
  std::vector<std::string> argumentTexts_;
  std::vector<std::string> environmentTexts_;
  std::vector<char*> argumentPointers_;
  std::vector<char*> environmentPointers_;
  posix_spawn_file_actions_t fileActions_;
  posix_spawnattr_t attributes_;
  short flags_ = 0;
};

}  // namespace testing_support
