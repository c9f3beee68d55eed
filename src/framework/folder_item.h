#pragma once

#include <string>
#include <vector>

#include "framework/ref.h"

namespace fw {

// A file-system item: a file, a folder, or a path where nothing is. Aliases are symbolic links;
// an item obtained with aliases resolved stands for the item the link leads to, by its canonical
// path (every link on the way followed). A link that leads nowhere (dangling, or a loop of links)
// cannot be resolved and stays the link itself, which then neither exists nor is a folder.
class FolderItem {
 public:
  // A relative path is taken from the current folder; trailing slashes are dropped.
  explicit FolderItem(std::string nativePath);

  // The item called `name` in this folder (it need not exist). With `resolveAliases`, a symbolic
  // link is followed to the item it leads to. Nil when `name` is empty or not a plain name.
  Ref<FolderItem> Child(const std::string& name, bool resolveAliases) const;

  // The folder's items, sorted by name (byte order), each symbolic link followed when
  // `resolveAliases`. Raises IOException, naming the folder and the system's reason, when the
  // folder cannot be listed (missing, not a folder, no read permission).
  std::vector<Ref<FolderItem>> Children(bool resolveAliases) const;

  bool Exists() const;
  bool Directory() const;          // true for a folder (following symbolic links)
  std::string Name() const;        // the last path component, extension included
  std::string NativePath() const;  // the absolute POSIX path
  std::string ShellPath() const;   // NativePath quoted as one argument for the POSIX shell
  // NativePath with every symbolic link on the way followed: two items stand for the same file
  // exactly when their resolved paths are equal. NativePath itself when it cannot be resolved.
  std::string ResolvedPath() const;

 private:
  std::string path_;
};

// Folders the system defines for the user.
namespace SpecialFolder {
// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share; Nil when neither can be had.
// Its links are resolved as far as it exists, so that paths found below it compare equal to
// resolved paths of the same files.
Ref<FolderItem> ApplicationData();
}  // namespace SpecialFolder

}  // namespace fw
