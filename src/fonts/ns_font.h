#pragma once

#include <cstdint>

#include "framework/ref.h"

namespace fw {
class FolderItem;
}

// The program's link to the system font manager.
namespace NSFont {

// The font manager's scopes, with its own values; Activate hands them on unchanged.
enum CTFontManagerScope : std::int64_t {
  kCTFontManagerScopeNone = 0,
  kCTFontManagerScopeProcess = 1,
  kCTFontManagerScopePersistent = 2,
  kCTFontManagerScopeSession = 3,  // the user's login session
};

// Registers (activate true) or unregisters (activate false) the fonts of `file` at `scope`, and
// answers whether the font manager reported success. False without asking the font manager when
// `file` is Nil, does not exist, or its path makes no URL.
bool Activate(fw::Ref<fw::FolderItem> file, CTFontManagerScope scope, bool activate);

}  // namespace NSFont
