/*
 * Creates a uniquely named folder with mkdtemp and removes it recursively on destruction; Write
 * and MakeDir create paths below it, making missing parent folders on the way.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace testing_support {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "tfd-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place in the writable buffer and answers null when it
  // fails.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder in " + parent.string());
  path_ = pattern;
}

TempDir::~TempDir() {
  // Tests may leave folders without permissions behind; give them back so everything goes.
  std::error_code error;
  // The error_code overloads keep the destructor from throwing; an error ends the walk early.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Links are skipped so that chmod does not change a folder outside the sandbox.
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, error);
}

std::filesystem::path TempDir::Write(const std::filesystem::path& relative, const std::string& contents) const {
  auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << contents;
  return target;
}

std::filesystem::path TempDir::MakeDir(const std::filesystem::path& relative) const {
  auto target = path_ / relative;
  std::filesystem::create_directories(target);
  return target;
}

}  // namespace testing_support
