// App::GetAllActivatedTempFonts: the depth-first walk of the Temp folder.

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "framework/background_task.h"
#include "framework/folder_item.h"
#include "framework/text.h"

namespace {

// Only the last four characters of a name are tested; ".otf" first.
bool HasFontExtension(const std::string& name) {
  const std::string ending = fw::Right(name, 4);
  return fw::TextEquals(ending, ".otf") || fw::TextEquals(ending, ".ttf");
}

}  // namespace

void App::GetAllActivatedTempFonts(fw::Ref<fw::FolderItem> item) {
  std::vector<std::string> foldersBeingWalked;
  GetAllActivatedTempFonts(item, foldersBeingWalked);
}

void App::GetAllActivatedTempFonts(fw::Ref<fw::FolderItem> item, std::vector<std::string>& foldersBeingWalked) {
  if (!item->Directory()) {
    TestFontFile(item);
    return;
  }

  // An alias may lead back to a folder that is being walked higher up on this path; walking it
  // again would never end, so it is skipped. The walk may have entered a folder by a path that is
  // not resolved (the item it was given, or a child of it), while an alias always leads to the
  // resolved path; only the resolved paths show that both are the same folder.
  const std::string path = item->ResolvedPath();
  if (std::find(foldersBeingWalked.begin(), foldersBeingWalked.end(), path) != foldersBeingWalked.end()) return;
  foldersBeingWalked.push_back(path);

  for (const fw::Ref<fw::FolderItem>& child : item->Children(true)) {
    if (child->Directory()) {
      GetAllActivatedTempFonts(child, foldersBeingWalked);
    } else {
      TestFontFile(child);
    }
    fw::RuntimeBackgroundTask();
  }
  foldersBeingWalked.pop_back();
}

void App::TestFontFile(fw::Ref<fw::FolderItem> file) {
  if (!HasFontExtension(file->Name())) return;
  if (IsActivated(file)) TheApp()->Fonts.push_back(file);
}
