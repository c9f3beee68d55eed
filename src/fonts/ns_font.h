#pragma once

#include "framework/ref.h"
#include "platform/font_scope.h"

namespace fw {
class FolderItem;
}

// The program's link to the system font manager.
namespace NSFont {

// The font manager's scopes, the platform's own names and values; Activate hands them on unchanged.
using CTFontManagerScope = platform::CTFontManagerScope;
using enum platform::CTFontManagerScope;

// Registers (activate true) or unregisters (activate false) the fonts of `file` at `scope`, and
// answers whether the font manager reported success. False without asking the font manager when
// `file` is Nil, does not exist, or its path makes no URL. The name, with false meaning unregister,
// is the program's established interface and stays as it is.
bool Activate(fw::Ref<fw::FolderItem> file, CTFontManagerScope scope, bool activate);

}  // namespace NSFont
