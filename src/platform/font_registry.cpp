#include "platform/font_registry.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "framework/os.h"
#include "platform/font_file.h"
#include "platform/font_registry_testing.h"
#include "platform/registry_location.h"

namespace platform {
namespace {

// The registration order stamp: the wall clock in nanoseconds, so that stamps made by different
// processes compare, and never below one this process has already given.
std::uint64_t NextOrder(std::uint64_t atLeast) {
  static std::uint64_t last = 0;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t stamp =
      static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
  last = std::max({stamp, atLeast, last + 1});
  return last;
}

std::uint64_t LargestOrder(const std::vector<RegisteredFont>& entries) {
  std::uint64_t largest = 0;
  for (const auto& entry : entries) largest = std::max(largest, entry.order);
  return largest;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The identity of a file for the registry: its canonical path when it exists, else its absolute
// path, so that a file removed after registering can still be unregistered.
std::string Identity(const std::string& absolute) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(absolute, error);
  return error ? absolute : canonical.string();
}

bool SameFile(const RegisteredFont& entry, const std::string& identity, const std::string& absolute) {
  return entry.canonicalPath == identity || entry.path == absolute;
}

// The registered fonts of one scope indexed by PostScript name, as last read.
struct ScopeIndex {
  std::filesystem::path file;
  RegistryVersion version;  // of what was read
  std::vector<RegisteredFont> entries;
  std::unordered_map<std::string, std::vector<std::size_t>> byName;

  void Rebuild(std::vector<RegisteredFont> fresh) {
    entries = std::move(fresh);
    byName.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (const auto& name : entries[i].postScriptNames) byName[name].push_back(i);
    }
  }

  // Brings the index up to date with the registry file; a file whose version is unchanged is not read
  // again, which keeps a run over thousands of candidates from re-reading the registry for each.
  // Only the header is read to learn the version's mark.
  void Refresh(const std::filesystem::path& registry) {
    RegistryFile current(registry);
    if (registry == file && version.Known() && current.CurrentVersion() == version) return;
    // Until the new version is read whole, none is known.
    version = {};
    Rebuild(current.Read(&version));
    file = registry;
  }

  void Collect(const std::string& name, std::vector<const RegisteredFont*>& found) const {
    auto it = byName.find(name);
    if (it == byName.end()) return;
    for (std::size_t i : it->second) found.push_back(&entries[i]);
  }
};

// The process scope lives in memory, indexed like the others, and goes with the process.
struct ProcessRegistry {
  ScopeIndex index;
};

ProcessRegistry& Process() {
  static ProcessRegistry registry;
  return registry;
}

// Runs `change` on the entries of `scope`: in memory for the process, under the file's lock for
// the others.
void Change(FontScope scope, const std::function<void(RegistryEdit&)>& change) {
  if (scope == FontScope::Process) {
    auto& process = Process();
    RegistryEdit edit(process.index.entries);
    change(edit);
    if (edit.changed()) process.index.Rebuild(std::move(process.index.entries));
    return;
  }
  const bool session = scope == FontScope::Session;
  const auto folder = session ? SessionRegistryFolder(true) : PersistentRegistryFolder(true);
  // The session's registry does not outlive the session, so it is not forced to the disk.
  RegistryFile(folder / kRegistryFileName, !session).Update(change);
}

// Runs `change` on the session's and the persistent registry's entries together, under both
// locks. The session registry's lock is always taken first, so two changes that need both never
// wait for each other's. The persistent registry is written first, then the session's.
void ChangeBoth(const std::function<void(RegistryEdit& session, RegistryEdit& persistent)>& change) {
  Change(FontScope::Session, [&](RegistryEdit& session) {
    Change(FontScope::Persistent, [&](RegistryEdit& persistent) { change(session, persistent); });
  });
}

// Whether `entries` list the file at `path`, by the path it was registered with or the file it
// resolved to.
bool Lists(const std::vector<RegisteredFont>& entries, const std::string& path) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const RegisteredFont& e) { return e.path == path || e.canonicalPath == path; });
}

void EraseListing(RegistryEdit& edit, const std::string& path) {
  for (std::size_t i = edit.entries().size(); i-- > 0;) {
    const auto& entry = edit.entries()[i];
    if (entry.path == path || entry.canonicalPath == path) edit.Erase(i);
  }
}

// Whether nothing at all is at `path`, not even a dangling link.
bool NothingAt(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

// Drops what either registry lists for `absolute` while nothing is there: a file that is gone
// serves no font, so its entries must not keep a new file from that name for good. This is a
// change of its own, made before an installation, so that the installation itself changes one
// registry only and can be undone whole.
void ForgetGoneFile(const std::string& absolute) {
  ChangeBoth([&](RegistryEdit& session, RegistryEdit& persistent) {
    if (!NothingAt(absolute)) return;
    EraseListing(session, absolute);
    EraseListing(persistent, absolute);
  });
}

// How a copy was put at its destination, so that it can be taken back.
enum class Placement { kFailed, kMoved, kExchanged };

// Moves `staged` to `destination`. Whatever is there already, a file or a link (never a folder), is
// exchanged with the copy in one step rather than replaced, so that it can be put back should the
// registry not be written; it is then at `staged`. The reason for a failure goes to `why`.
Placement Place(const std::string& staged, const std::string& destination, std::string& why) {
  struct stat existing;
  const bool occupied = lstat(destination.c_str(), &existing) == 0;
  if (occupied && S_ISDIR(existing.st_mode)) {
    why = destination + " is a folder; it was left as it was";
    return Placement::kFailed;
  }
  const unsigned flags = occupied ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, destination.c_str(), flags) == 0) {
    return occupied ? Placement::kExchanged : Placement::kMoved;
  }
  // A file system that cannot refuse to replace takes a plain rename: nothing was there a moment
  // ago, and every installation holds the session registry's lock.
  if (!occupied && errno == EINVAL && rename(staged.c_str(), destination.c_str()) == 0) return Placement::kMoved;
  why = "cannot be moved to " + destination + ": " + fw::SystemReason(errno);
  return Placement::kFailed;
}

void TakeBack(const std::string& staged, const std::string& destination, Placement placement) {
  if (placement == Placement::kExchanged) {
    renameat2(AT_FDCWD, destination.c_str(), AT_FDCWD, staged.c_str(), RENAME_EXCHANGE);
  } else {
    rename(destination.c_str(), staged.c_str());
  }
}

std::string RegisteredAlready(const std::string& absolute) {
  return absolute + " is registered already; it was left as it was";
}

// The entry for the font file at `absolute` (named `shownAs` in reasons), or why there is none:
// it does not exist, is a folder, or holds no readable font.
RegistrationOutcome ReadEntry(const std::string& absolute, const std::string& shownAs, RegisteredFont& entry) {
  std::error_code error;
  const auto status = std::filesystem::status(absolute, error);
  if (!std::filesystem::exists(status)) return {false, "the file " + Quoted(shownAs) + " does not exist"};
  if (std::filesystem::is_directory(status)) return {false, Quoted(shownAs) + " is a folder, not a font file"};
  const auto faces = ReadFontFile(absolute);
  if (faces.empty()) return {false, "the file " + Quoted(shownAs) + " holds no readable font"};
  entry = {absolute, Identity(absolute), {}, 0};
  for (const auto& face : faces) {
    if (!face.postScript.empty()) entry.postScriptNames.push_back(face.postScript);
  }
  return {true, ""};
}

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string ScopeName(FontScope scope) {
  switch (scope) {
    case FontScope::Process: return "process";
    case FontScope::Persistent: return "persistent";
    case FontScope::Session: return "session";
  }
  return "unknown";
}

RegistrationOutcome RegisterFontFile(const std::string& path, FontScope scope) {
  if (path.empty()) return {false, "no file was given"};
  const std::string absolute = fw::AbsolutePath(path);
  RegisteredFont entry;
  // The file is read before the lock is taken: the lock guards only the registry.
  if (auto refused = ReadEntry(absolute, absolute, entry); !refused.succeeded) return refused;

  RegistrationOutcome outcome{true, ""};
  Change(scope, [&](RegistryEdit& edit) {
    const auto& entries = edit.entries();
    auto same = [&](const RegisteredFont& e) { return e.canonicalPath == entry.canonicalPath; };
    if (std::any_of(entries.begin(), entries.end(), same)) {
      outcome = {false,
                 "the file " + Quoted(absolute) + " is already registered at the " + ScopeName(scope) + " scope"};
      return;
    }
    entry.order = NextOrder(LargestOrder(entries) + 1);
    edit.Append(entry);
  });
  return outcome;
}

RegistrationOutcome InstallFontFile(const std::string& staged, const std::string& destination, FontScope scope) {
  if (scope == FontScope::Process) return {false, "a file is installed only at the session or persistent scope"};
  const std::string absolute = fw::AbsolutePath(destination);
  RegisteredFont entry;
  if (auto refused = ReadEntry(fw::AbsolutePath(staged), absolute, entry); !refused.succeeded) return refused;
  entry.path = absolute;
  ForgetGoneFile(absolute);

  RegistrationOutcome outcome{true, ""};
  // Checks that nothing registered is at the destination, puts the copy there and adds its entry,
  // all while the locks are held.
  ChangeBoth([&](RegistryEdit& session, RegistryEdit& persistent) {
    if (Lists(session.entries(), absolute) || Lists(persistent.entries(), absolute)) {
      outcome = {false, RegisteredAlready(absolute)};
      return;
    }
    const Placement placement = Place(staged, absolute, outcome.reason);
    if (placement == Placement::kFailed) {
      outcome.succeeded = false;
      return;
    }
    auto& edit = scope == FontScope::Session ? session : persistent;
    // Should the registry not be written, the destination gets back what it held.
    edit.OnWriteFailure([&, placement] { TakeBack(staged, absolute, placement); });
    entry.canonicalPath = Identity(absolute);
    entry.order = NextOrder(LargestOrder(edit.entries()) + 1);
    edit.Append(entry);
  });
  return outcome;
}

RegistrationOutcome InstallFontFileInPlace(const std::string& path, FontScope scope) {
  if (scope == FontScope::Process) return {false, "a file is installed only at the session or persistent scope"};
  if (path.empty()) return {false, "no file was given"};
  const std::string absolute = fw::AbsolutePath(path);
  RegistrationOutcome outcome{true, ""};
  ChangeBoth([&](RegistryEdit& session, RegistryEdit& persistent) {
    // The file is read under the locks, so that no installation of its name replaces it between
    // the reading and the registering.
    RegisteredFont entry;
    outcome = ReadEntry(absolute, absolute, entry);
    if (!outcome.succeeded) return;
    for (const auto* registry : {&session, &persistent}) {
      if (Lists(registry->entries(), absolute) || Lists(registry->entries(), entry.canonicalPath)) {
        outcome = {false, RegisteredAlready(absolute)};
        return;
      }
    }
    auto& edit = scope == FontScope::Session ? session : persistent;
    entry.order = NextOrder(LargestOrder(edit.entries()) + 1);
    edit.Append(entry);
  });
  return outcome;
}

RegistrationOutcome UnregisterFontFile(const std::string& path, FontScope scope) {
  if (path.empty()) return {false, "no file was given"};
  const std::string absolute = fw::AbsolutePath(path);
  const std::string identity = Identity(absolute);
  RegistrationOutcome outcome{true, ""};
  Change(scope, [&](RegistryEdit& edit) {
    const auto& entries = edit.entries();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const RegisteredFont& e) { return SameFile(e, identity, absolute); });
    if (it == entries.end()) {
      outcome = {false, "the file " + Quoted(absolute) + " is not registered at the " + ScopeName(scope) + " scope"};
      return;
    }
    edit.Erase(static_cast<std::size_t>(it - entries.begin()));
  });
  return outcome;
}

std::vector<RegisteredFont> RegisteredFonts(FontScope scope) {
  if (scope == FontScope::Process) {
    return Process().index.entries;
  }
  return RegistryFile(RegistryFilePath(scope)).Read();
}

std::filesystem::path RegistryFilePath(FontScope scope) {
  switch (scope) {
    case FontScope::Process: return {};
    case FontScope::Session: return SessionRegistryFolder(false) / kRegistryFileName;
    case FontScope::Persistent: return PersistentRegistryFolder(false) / kRegistryFileName;
  }
  return {};
}

std::optional<RegisteredFont> FindRegisteredFont(const std::string& postScriptName) {
  static ScopeIndex session, persistent;
  session.Refresh(RegistryFilePath(FontScope::Session));
  persistent.Refresh(RegistryFilePath(FontScope::Persistent));

  std::vector<const RegisteredFont*> found;
  session.Collect(postScriptName, found);
  persistent.Collect(postScriptName, found);
  // The process scope is read from memory.
  Process().index.Collect(postScriptName, found);

  std::sort(found.begin(), found.end(),
            [](const RegisteredFont* a, const RegisteredFont* b) { return a->order > b->order; });
  // A registered file that has gone serves nothing any more; the next most recent one may.
  for (const RegisteredFont* entry : found) {
    if (IsRegularFile(entry->path)) return *entry;
  }
  return std::nullopt;
}

}  // namespace platform
