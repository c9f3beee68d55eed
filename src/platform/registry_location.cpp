#include "platform/registry_location.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "framework/os.h"
#include "platform/registry_file.h"

namespace platform {
namespace {

constexpr const char* kFolderName = "font-registry";

void MakeFolder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw FontRegistryException("The font registry folder \"" + folder.string() +
                                "\" cannot be created: " + fw::SystemReason(errno) + ".");
  }
}

void MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (error) {
    throw FontRegistryException("The folder \"" + folder.parent_path().string() +
                                "\" cannot be created: " + error.message() + ".");
  }
  MakeFolder(folder);
}

// Refuses a session registry folder that another user could have made or could reach:
// registering fonts from a registry someone else controls would let them choose which files this
// user's programs take for fonts. The fallback under the shared temporary folder needs it most, as
// anyone may create names there, but a folder in the runtime folder is held to the same rule.
// `status` is the folder's own, from lstat.
void CheckPrivateFolder(const std::filesystem::path& folder, const struct stat& status, const std::string& advice) {
  auto refuse = [&](const std::string& why) {
    throw FontRegistryException("The font registry folder \"" + folder.string() + "\" is refused: " + why + ". " +
                                advice);
  };
  if (S_ISLNK(status.st_mode)) refuse("it is a symbolic link");
  if (!S_ISDIR(status.st_mode)) refuse("it is not a folder");
  if (status.st_uid != geteuid()) refuse("it belongs to user " + std::to_string(status.st_uid) + ", not to this user");
  if ((status.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    refuse(std::string("its permissions are ") + mode + ", not 0700");
  }
}

}  // namespace

std::filesystem::path SessionRegistryFolder(bool create) {
  const std::filesystem::path runtime = fw::AbsolutePathVariable("XDG_RUNTIME_DIR");
  std::filesystem::path folder;
  std::string advice;
  if (!runtime.empty()) {
    folder = runtime / kFolderName;
    advice = "Remove it; a private one is made in its place.";
  } else {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    // A relative TMPDIR would make the registry depend on the folder each tool was started from, so
    // that a font registered from one folder would be unknown to a run started from another; it is
    // ignored, as relative XDG variables are.
    if (error || !temporary.is_absolute()) temporary = "/tmp";
    folder = temporary / (std::string(kFolderName) + "-" + std::to_string(geteuid()));
    advice = "Remove it, or set XDG_RUNTIME_DIR to the login session's runtime folder.";
  }
  if (create) MakeFolder(folder);
  // Every lookup of a registered font comes here, so the folder is examined once for both
  // questions: whether it exists, and whether it is private.
  struct stat status;
  if (lstat(folder.c_str(), &status) != 0) {
    if (!create && errno == ENOENT) return folder;
    throw FontRegistryException("The font registry folder \"" + folder.string() +
                                "\" cannot be examined: " + fw::SystemReason(errno) + ".");
  }
  CheckPrivateFolder(folder, status, advice);
  return folder;
}

std::filesystem::path PersistentRegistryFolder(bool create) {
  const std::filesystem::path data = fw::UserDataFolder();
  if (data.empty()) {
    throw FontRegistryException(
        "The persistent font registry has no folder: neither XDG_DATA_HOME nor HOME is set to an absolute path.");
  }
  std::filesystem::path folder = data / kFolderName;
  if (create) MakeFolders(folder);
  return folder;
}

}  // namespace platform
