#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/exceptions.h"

namespace platform {

// A registry that cannot be read or changed: damaged, unsafe to use, or refused by the system. The
// message names the file or folder and says what is wrong with it.
class FontRegistryException : public fw::IOException {
 public:
  explicit FontRegistryException(std::string message) : fw::IOException(std::move(message)) {}
  std::string ClassName() const override { return "FontRegistryException"; }
};

// One registered font file.
struct RegisteredFont {
  std::string path;                          // the absolute path it was registered with; the file the lookup gives
  std::string canonicalPath;                 // the file with every link and dot resolved: what identifies it
  std::vector<std::string> postScriptNames;  // of its faces, in face order
  std::uint64_t order = 0;                   // larger is more recent, across every scope and process

  bool operator==(const RegisteredFont&) const = default;
};

// The text of a registry file: a header line with the format's name, its version and the version
// mark of this version of the file, one line per entry with its fields separated by tabs, and a
// trailer with the number of entries, so that a reader can tell a whole file from a truncated or
// foreign one. Every byte of a path or a name that is not printable ASCII (newlines, tabs, invalid
// UTF-8 included), and the backslash itself, is written as an escape, so any path survives the
// trip unchanged.
//
// The mark is random and new at every write, so a process that cached the entries of one version
// knows by the mark alone whether the file still holds that version. The file's device, inode,
// size and modification time cannot tell: on a file system with one-second timestamps, two
// replacements within a second can give all four back.
//
// The entries of such a text; a text that is not a whole registry of this version of the format
// raises FontRegistryException naming `file`. With `mark`, the text's version mark is stored there.
std::vector<RegisteredFont> DecodeRegistry(std::string_view text, const std::string& file, std::string* mark = nullptr);

// What tells one version of a registry file from another: its version mark, with the file's
// device, inode, size and modification time, which tell a file altered in place (damaged, say)
// from the version whose mark it still holds. A version without a mark is never taken for a known
// one.
struct RegistryVersion {
  std::string mark;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNanoseconds = 0;

  bool Known() const { return !mark.empty(); }
  bool operator==(const RegistryVersion&) const = default;
};

// A registry file is refused as damaged beyond this size. A registry holds one line per registered
// file, rarely more than a few hundred bytes, so even a hundred thousand registered fonts with long
// paths stay well below it; a larger file is not ours, and reading it would only use up memory.
inline constexpr std::size_t kLargestRegistry = 64u << 20;

// The entries of a registry as a change sees them: it reads them and adds, removes or replaces
// entries through this object, which keeps each entry's line in the file (when it is given them)
// in step, so that a change encodes only what it adds.
class RegistryEdit {
 public:
  explicit RegistryEdit(std::vector<RegisteredFont>& entries, std::vector<std::string>* lines = nullptr);

  const std::vector<RegisteredFont>& entries() const { return entries_; }
  void Append(RegisteredFont entry);
  void Erase(std::size_t index);
  bool changed() const { return changed_; }

  // What a change did outside the registry and must undo should the changed registry not be
  // written: it is run while the lock is still held, so no other change comes between.
  void OnWriteFailure(std::function<void()> undo);
  void WriteFailed();

 private:
  std::vector<RegisteredFont>& entries_;
  std::vector<std::string>* lines_;
  std::vector<std::function<void()>> undo_;
  bool changed_ = false;
};

// A registry kept in one file, shared by every process of the user. A change takes an exclusive
// lock on a separate lock file beside it, reads the current entries, writes the changed list to
// a new file beside it and renames that over the registry, so concurrent writers lose nothing and
// a writer that dies leaves either the old or the new registry. A reader needs no lock.
//
// With `syncToDisk`, each new version is also forced to the disk before and after the rename, so
// that it survives a power loss. The session's registry does without: it describes only the
// login session, which a power loss ends, and it lives in the session's runtime folder, which is
// normally in memory; forcing every change to the disk would only slow down a run that
// unregisters many fonts one by one.
class RegistryFile {
 public:
  explicit RegistryFile(std::filesystem::path file, bool syncToDisk = true);

  std::filesystem::path LockPath() const;
  std::filesystem::path NewFilePath() const;  // where the next version is written before the rename

  // The entries; none when the file does not exist. A damaged file raises FontRegistryException
  // and is never replaced: the entries in it stay for the user to recover. Anything but a regular
  // file, or one larger than kLargestRegistry, counts as damaged; it is found so without blocking
  // or reading it. With `version`, the version of what was read is stored there.
  std::vector<RegisteredFont> Read(RegistryVersion* version = nullptr) const;
  // The version of the file as it is now, its mark read from the header alone; not Known() when
  // the file does not exist or has no mark.
  RegistryVersion CurrentVersion() const;

  // Runs `change` on the current entries under the lock. When it changed them, the changed
  // entries become the registry; otherwise nothing is written. The folder must exist.
  void Update(const std::function<void(RegistryEdit&)>& change) const;

 private:
  // Writes `text` as the registry's new version, under the lock that Update holds, and answers
  // the new file's identity.
  RegistryVersion Write(const std::string& text) const;

  std::filesystem::path file_;
  bool syncToDisk_;
};

}  // namespace platform
