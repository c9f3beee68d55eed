#include "framework/folder_item.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "framework/exceptions.h"
#include "framework/os.h"
#include "framework/shell_command.h"

namespace fw {
namespace {

// Items are always absolute paths: a relative path is taken from the current folder once, at
// creation, so the item keeps meaning the same place when the current folder changes later.
// Trailing slashes are dropped so that Name() is the last component and children join cleanly.
std::string ItemPath(const std::string& nativePath) {
  std::string path = AbsolutePath(nativePath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The item a symbolic link leads to, with every link on the way followed. A link that leads
// nowhere (dangling, or a loop of links) cannot be resolved and stays the link itself, so the
// caller still gets an item it can name and that reports it does not exist.
std::string ResolveAlias(const std::string& path) {
  if (!IsSymbolicLink(path)) return path;
  std::error_code error;
  auto target = std::filesystem::canonical(path, error);
  if (error) return path;
  return target.string();
}

[[noreturn]] void RaiseCannotList(const std::string& path, int error) {
  throw IOException("The folder \"" + path + "\" cannot be listed: " + SystemReason(error) + ".");
}

}  // namespace

FolderItem::FolderItem(std::string nativePath) : path_(ItemPath(nativePath)) {}

Ref<FolderItem> FolderItem::Child(const std::string& name, bool resolveAliases) const {
  // Only a plain name is a child: anything that would lead out of this folder, or that the system
  // could not take as a file name at all, is refused.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return Ref<FolderItem>();
  }
  std::string path = Join(path_, name);
  if (resolveAliases) path = ResolveAlias(path);
  return New<FolderItem>(std::move(path));
}

std::vector<Ref<FolderItem>> FolderItem::Children(bool resolveAliases) const {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path_.c_str()), closedir);
  if (!folder) RaiseCannotList(path_, errno);

  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder.get());
    if (!entry) {
      if (errno != 0) RaiseCannotList(path_, errno);
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(std::move(name));
  }
  // The system lists a folder in no particular order; sorting by the bytes of the names makes
  // every run over the same folder meet the items in the same order.
  std::sort(names.begin(), names.end());

  std::vector<Ref<FolderItem>> children;
  children.reserve(names.size());
  for (const auto& name : names) {
    std::string path = Join(path_, name);
    if (resolveAliases) path = ResolveAlias(path);
    children.push_back(New<FolderItem>(std::move(path)));
  }
  return children;
}

bool FolderItem::Exists() const {
  struct stat info;
  return stat(path_.c_str(), &info) == 0;
}

bool FolderItem::Directory() const {
  struct stat info;
  return stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderItem::Name() const {
  if (path_ == "/") return path_;
  return path_.substr(path_.rfind('/') + 1);
}

std::string FolderItem::NativePath() const { return path_; }

std::string FolderItem::ShellPath() const { return ShellQuoted(path_); }

std::string FolderItem::ResolvedPath() const {
  std::error_code error;
  const auto resolved = std::filesystem::canonical(path_, error);
  return error ? path_ : resolved.string();
}

namespace SpecialFolder {

Ref<FolderItem> ApplicationData() {
  const std::filesystem::path data = UserDataFolder();
  if (data.empty()) return Ref<FolderItem>();
  // The items found below it are compared with paths that others have resolved, so give the
  // folder's path with its links resolved as far as it exists.
  std::error_code error;
  const auto resolved = std::filesystem::weakly_canonical(data, error);
  return New<FolderItem>(error ? data.string() : resolved.string());
}

}  // namespace SpecialFolder

}  // namespace fw
