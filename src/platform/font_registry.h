#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/font_scope.h"
#include "platform/registry_file.h"

namespace platform {

// "process", "persistent" or "session", for messages.
std::string ScopeName(FontScope scope);

// The answer of a registration or an unregistration: CoreText gives only the Boolean, the tools
// and the tests also want the reason.
struct RegistrationOutcome {
  bool succeeded = false;
  std::string reason;  // why it did not succeed; empty when it did
};

// Registers the fonts of the file at `path` at `scope`. It does not succeed for a file that does
// not exist, a folder, a file with no readable font, and a file already registered at that scope
// (compared by canonical path). A registry that cannot be used raises FontRegistryException.
RegistrationOutcome RegisterFontFile(const std::string& path, FontScope scope);

// Installs and registers a font file in one step, as an installer that puts a copy in place does:
// the font file `staged` (a copy the caller made for this, beside `destination`) is put at
// `destination` and registered there at `scope` (session or persistent). A file or link at
// `destination` (never a link's target) is not destroyed but exchanged with the copy: it is then
// at `staged`. This happens under both registries' locks, the session's first, which every
// installation takes, so that of several installations to one name the first wins and the
// others find it registered. It does not succeed when `staged` holds no readable font, or
// `destination` is a folder or is registered at the session or persistent scope already (that
// file is then left as it was). Entries whose file is gone, though, keep no new file from their
// name: they are dropped first. When it does not succeed, or raises, `destination` holds what it
// held before. Whatever is at `staged` afterwards, the copy or the file it replaced, is for the
// caller to remove.
RegistrationOutcome InstallFontFile(const std::string& staged, const std::string& destination, FontScope scope);

// Registers the font file at `path` where it is, at `scope` (session or persistent), as an
// installation does, so that one file has at most one registration: it does not succeed for a
// file registered at the session or persistent scope already, nor for one with no readable font.
// The file is read under the same locks, taken in the same order, as InstallFontFile takes.
RegistrationOutcome InstallFontFileInPlace(const std::string& path, FontScope scope);

// Unregisters the file at `path` from `scope`; it does not succeed for a file not registered at
// that scope. A file that no longer exists is matched by the path it was registered with.
RegistrationOutcome UnregisterFontFile(const std::string& path, FontScope scope);

// The fonts registered at `scope`, in the order they were registered.
std::vector<RegisteredFont> RegisteredFonts(FontScope scope);

// The file of the session or persistent registry (nothing is created); the process scope has no
// file and gives an empty path.
std::filesystem::path RegistryFilePath(FontScope scope);

// The registered font file that serves `postScriptName` now: among the entries of every scope
// that list that exact name and whose file still exists, the most recently registered. The
// session and persistent registries are read again only when their file has changed.
std::optional<RegisteredFont> FindRegisteredFont(const std::string& postScriptName);

}  // namespace platform
