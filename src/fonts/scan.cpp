#include "fonts/scan.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/background_task.h"
#include "framework/folder_item.h"
#include "framework/text.h"

namespace {

// Only the last four characters of a name are tested; ".otf" first.
bool HasFontExtension(const std::string& name) {
  const std::string ending = fw::Right(name, 4);
  return fw::TextEquals(ending, ".otf") || fw::TextEquals(ending, ".ttf");
}

// The name test first: the activation test runs a tool, so only candidates get it.
void TestFontFile(const fw::Ref<fw::FolderItem>& file, std::vector<fw::Ref<fw::FolderItem>>& fonts,
                  const FontFileTest& isActivated) {
  if (!HasFontExtension(file->Name())) return;
  if (isActivated(file)) fonts.push_back(file);
}

// The folders on the way from the walk's starting folder to the folder being listed now, each with
// its listing and how far the walk has come in it. The walk keeps them itself rather than on the
// call stack, so that however deep a tree of aliases goes, only memory bounds the walk.
class FoldersBeingWalked {
 public:
  // Starts walking `folder`, unless it is already being walked higher up on this path: an alias
  // may lead back there, and walking it again would never end. The walk may have entered a folder
  // by a path that is not resolved (the item it was given, or a child of it), while an alias always
  // leads to the resolved path; only the resolved paths show that both are the same folder.
  // Raises what listing the folder raises.
  bool Enter(const fw::Ref<fw::FolderItem>& folder) {
    std::string path = folder->ResolvedPath();
    if (paths_.count(path)) return false;
    std::vector<fw::Ref<fw::FolderItem>> children = folder->Children(true);
    paths_.insert(path);
    levels_.push_back({std::move(path), std::move(children), 0});
    return true;
  }

  bool Empty() const { return levels_.empty(); }

  // The next item of the folder being listed now, or Nil when it has none left; then that folder
  // is done and is left.
  fw::Ref<fw::FolderItem> Next() {
    Level& level = levels_.back();
    if (level.next < level.children.size()) return level.children[level.next++];
    paths_.erase(level.resolvedPath);
    levels_.pop_back();
    return fw::Ref<fw::FolderItem>();
  }

 private:
  struct Level {
    std::string resolvedPath;
    std::vector<fw::Ref<fw::FolderItem>> children;
    std::size_t next;
  };
  std::vector<Level> levels_;
  std::unordered_set<std::string> paths_;  // the resolved paths of levels_, for the cycle test
};

}  // namespace

// Depth first: everything below a sub-folder is handled where that folder stands in the listing.
// The yield point comes after each item of a listing, after a sub-folder's whole walk for a
// sub-folder, and never after the starting folder itself.
void AppendActivatedFontFiles(const fw::Ref<fw::FolderItem>& item, std::vector<fw::Ref<fw::FolderItem>>& fonts,
                              const FontFileTest& isActivated) {
  if (!item->Directory()) {
    TestFontFile(item, fonts, isActivated);
    return;
  }
  FoldersBeingWalked walk;
  walk.Enter(item);
  while (!walk.Empty()) {
    const fw::Ref<fw::FolderItem> child = walk.Next();
    if (!child) {
      // A sub-folder's walk has ended: the pass of its parent's listing that entered it ends too.
      if (!walk.Empty()) fw::RuntimeBackgroundTask();
      continue;
    }
    if (child->Directory()) {
      if (walk.Enter(child)) continue;  // its pass ends when its walk does
    } else {
      TestFontFile(child, fonts, isActivated);
    }
    fw::RuntimeBackgroundTask();
  }
}
