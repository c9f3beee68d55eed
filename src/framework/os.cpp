#include "framework/os.h"

#include <stdlib.h>

#include <system_error>

namespace fw {

std::string SystemReason(int errorNumber) {
  return std::error_code(errorNumber, std::generic_category()).message();
}

std::filesystem::path ExecutablePath() {
  static const std::filesystem::path executable = [] {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
  }();
  return executable;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::filesystem::path UserDataFolder() {
  const auto absolute = [](const char* value) { return value && value[0] == '/'; };
  if (const char* data = getenv("XDG_DATA_HOME"); absolute(data)) return data;
  if (const char* home = getenv("HOME"); absolute(home)) return std::filesystem::path(home) / ".local" / "share";
  return {};
}

}  // namespace fw
