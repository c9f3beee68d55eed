#pragma once

#include <cstdint>
#include <string>

#include "framework/cf_string.h"
#include "platform/font_scope.h"

namespace platform {

// The CoreFoundation and CoreText calls the program makes to register and unregister font files,
// with the platform's signatures in spirit. Registration is kept by the registries of
// font_registry.h. Tests see the calls through core_text_testing.h.

struct CFURLData;
using CFURLRef = const CFURLData*;

inline constexpr long kCFURLPOSIXPathStyle = 0;

// A new file URL for the POSIX path in `filePath`, which the caller releases with CFRelease.
// NULL when no URL can be made: a NULL string, an empty or relative path, or a path style other
// than POSIX (the only one a POSIX system has). The path is kept exactly, byte for byte.
CFURLRef CFURLCreateWithFileSystemPath(const void* allocator, fw::CFStringRef filePath, long pathStyle,
                                       bool isDirectory);

// Releases a URL made by CFURLCreateWithFileSystemPath. Releasing anything else (NULL, or a URL
// already released) is a fault of the caller, which the platform would crash on; here it raises
// fw::RuntimeException so that the fault is seen.
void CFRelease(const void* object);

// Register or unregister the fonts of the file the URL names at `scope` (CoreText's values, as
// font_scope.h names them: 1 process, 2 persistent, 3 session). False for a NULL URL, scope 0 or
// an unknown scope, when the registry refuses (see RegisterFontFile and UnregisterFontFile), and
// for every failure of the registry's store: a lock, a read or a write that fails, or a damaged
// registry. They never raise for those; the reason goes to standard error on one line, as the
// platform's log would have it. This stand-in makes no error objects: when `error` is given, it is
// set to NULL.
bool CTFontManagerRegisterFontsForURL(CFURLRef fontURL, std::int64_t scope, void** error);
bool CTFontManagerUnregisterFontsForURL(CFURLRef fontURL, std::int64_t scope, void** error);

// The POSIX path a live URL stands for.
std::string CFURLPath(CFURLRef url);

}  // namespace platform
