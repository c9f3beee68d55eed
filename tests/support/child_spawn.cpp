/*
 * Prepares one posix_spawn call and starts it. SpawnPlan owns the argument and environment texts
 * with their null-ended pointer arrays, and also the file actions and attributes, which Redirect,
 * LeadOwnGroup and DefaultSigpipe fill before Start. EnvironmentWith builds the environment from
 * the test's own with changes applied.
 */
#include "tests/support/child_spawn.h"

#include <signal.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

// Pointers to `texts` ended by a null pointer, as posix_spawn takes its arguments and environment.
// They stay valid while `texts` is left as it is.
std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Entries without '=' are dropped and a later entry of the same name wins; the result comes out
// sorted by name.
std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

SpawnPlan::SpawnPlan(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::vector<std::string> environment)
    : program_(program), environmentTexts_(std::move(environment)) {
  argumentTexts_.push_back(program.string());
  argumentTexts_.insert(argumentTexts_.end(), arguments.begin(), arguments.end());
  // The pointer arrays are built only after the texts are complete, as adding to a vector may move
  // its strings.
  argumentPointers_ = NullTerminated(argumentTexts_);
  environmentPointers_ = NullTerminated(environmentTexts_);
  posix_spawn_file_actions_init(&fileActions_);
  posix_spawnattr_init(&attributes_);
}

SpawnPlan::~SpawnPlan() {
  posix_spawn_file_actions_destroy(&fileActions_);
  posix_spawnattr_destroy(&attributes_);
}

void SpawnPlan::Redirect(int fd, int target) { posix_spawn_file_actions_adddup2(&fileActions_, fd, target); }

void SpawnPlan::LeadOwnGroup() {
  // A group id of 0 makes the child lead a group named by its own pid, which KillGroup can then
  // signal whole.
  posix_spawnattr_setpgroup(&attributes_, 0);
  SetFlag(POSIX_SPAWN_SETPGROUP);
}

void SpawnPlan::DefaultSigpipe() {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes_, &defaults);
  SetFlag(POSIX_SPAWN_SETSIGDEF);
}

void SpawnPlan::SetFlag(short flag) {
  // setflags replaces the whole set, so flags are gathered in flags_; without this, DefaultSigpipe
  // after LeadOwnGroup would drop the group flag.
  flags_ = static_cast<short>(flags_ | flag);
  posix_spawnattr_setflags(&attributes_, flags_);
}

pid_t SpawnPlan::Start() const {
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program_.c_str(), &fileActions_, &attributes_, argumentPointers_.data(),
                                environmentPointers_.data());
  if (error != 0) throw std::runtime_error("cannot start " + program_.string() + ": " + std::strerror(error));
  return pid;
}

}  // namespace testing_support
