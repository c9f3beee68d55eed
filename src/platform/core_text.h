#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/cf_string.h"
#include "platform/font_scope.h"

namespace platform {

// The CoreFoundation and CoreText calls the program makes to register and unregister font files,
// with the platform's signatures in spirit. Registration is kept by the registries of
// font_registry.h.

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

// Every call above, in order, with its arguments, for the tests to see what the program asked.
struct CoreTextCall {
  std::string function;             // the call's name
  std::string path;                 // the path it was given or that its URL stands for
  bool hasPath = false;             // false for a NULL string or URL
  bool allocatorGiven = false;      // CFURLCreateWithFileSystemPath: a non-NULL allocator
  long pathStyle = 0;               // CFURLCreateWithFileSystemPath
  bool isDirectory = false;         // CFURLCreateWithFileSystemPath
  std::int64_t scope = 0;           // the two font manager calls
  bool errorPointerGiven = false;   // the two font manager calls: a non-NULL `error`
  bool succeeded = false;           // a URL was made, or the font manager answered true
  std::int64_t liveStrings = 0;     // the CFStrings not yet released when the call was made
};

std::vector<CoreTextCall> RecordedCoreTextCalls();
void ClearRecordedCoreTextCalls();

// URLs made and released since the process started; the tests compare them before and after.
std::int64_t CreatedURLCount();
std::int64_t ReleasedURLCount();

}  // namespace platform
