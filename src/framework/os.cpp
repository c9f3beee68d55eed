/*
 * Small wrappers over the system: the text for an errno value through std::generic_category, the
 * executable's path read once from /proc/self/exe, and absolute paths taken from the current
 * folder or from environment variables. Links are never resolved.
 */
#include "framework/os.h"

#include <stdlib.h>

#include <system_error>

namespace fw {

std::string SystemReason(int errorNumber) { return std::error_code(errorNumber, std::generic_category()).message(); }

std::filesystem::path ExecutablePath() {
  // The static is set once, on the first call; a failed read stays the empty path for the rest of
  // the run.
  static const std::filesystem::path executable = [] {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
  }();
  return executable;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::error_code error;
  const auto current = std::filesystem::current_path(error);
  std::string base = error ? std::string("/") : current.string();
  // The slash is added only when missing. For example, "/home/u" and "a" give "/home/u/a", while
  // the root base "/" is not doubled.
  if (base.empty() || base.back() != '/') base += '/';
  return base + path;
}

std::filesystem::path AbsolutePathVariable(const char* name) {
  const char* value = getenv(name);
  return value && value[0] == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path UserDataFolder() {
  if (auto data = AbsolutePathVariable("XDG_DATA_HOME"); !data.empty()) return data;
  if (auto home = AbsolutePathVariable("HOME"); !home.empty()) return home / ".local" / "share";
  return {};
}

}  // namespace fw
