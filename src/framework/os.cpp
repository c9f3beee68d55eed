#include "framework/os.h"

#include <system_error>

namespace fw {

std::string SystemReason(int errorNumber) {
  return std::error_code(errorNumber, std::generic_category()).message();
}

std::filesystem::path ExecutableFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
  }();
  return folder;
}

}  // namespace fw
