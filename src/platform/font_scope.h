#pragma once

#include <cstdint>

namespace platform {

// The font manager's scopes, with CoreText's names and values. A font registered at the process
// scope lasts as long as the process, at the session scope as long as the login session, and at
// the persistent scope until it is unregistered; no font is registered at scope None.
enum CTFontManagerScope : std::int64_t {
  kCTFontManagerScopeNone = 0,
  kCTFontManagerScopeProcess = 1,
  kCTFontManagerScopePersistent = 2,
  kCTFontManagerScopeSession = 3,  // the user's login session
};

// The scopes at which the registries keep a font file: the same values, without None.
enum class FontScope : std::int64_t {
  Process = kCTFontManagerScopeProcess,
  Persistent = kCTFontManagerScopePersistent,
  Session = kCTFontManagerScopeSession,
};

}  // namespace platform
