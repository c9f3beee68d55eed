/*
 * Builds the sandbox's folders and points the XDG runtime, XDG data, home and temporary-folder
 * variables into them. Because dir_ is declared before the ScopedEnv members, the folder exists
 * before they are set, and it is removed only after they have put the old values back.
 */
#include "tests/support/registry_sandbox.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "tests/support/font_writer.h"

namespace testing_support {

RegistrySandbox::RegistrySandbox()
    : runtimeEnv_("XDG_RUNTIME_DIR", (dir_.path() / "run").string()),
      dataEnv_("XDG_DATA_HOME", (dir_.path() / "data").string()),
      homeEnv_("HOME", (dir_.path() / "home").string()),
      tempEnv_("TMPDIR", (dir_.path() / "tmp").string()) {
  for (const auto& folder : {runtime(), data(), temp(), dir_.path() / "home"}) {
    std::filesystem::create_directories(folder);
  }
  // XDG_RUNTIME_DIR is expected to be reachable by its owner alone, hence 0700.
  chmod(runtime().c_str(), 0700);
}

void RegistrySandbox::GiveTo(uid_t user, gid_t group) const {
  auto give = [&](const std::filesystem::path& path) {
    if (lchown(path.c_str(), user, group) != 0) {
      throw std::filesystem::filesystem_error("cannot change the owner", path,
                                              std::error_code(errno, std::generic_category()));
    }
  };
  // lchown changes links themselves, and the iterator does not descend through linked folders; the
  // root is given last.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) give(entry.path());
  give(dir_.path());
}

std::filesystem::path RegistrySandbox::Font(const std::filesystem::path& relative, const std::string& family,
                                            const std::string& postScriptName) const {
  return WriteTrueTypeFont(dir_.path() / relative, family, postScriptName);
}

}  // namespace testing_support
