#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "framework/file_descriptor.h"

// The copies test-install stages in the Temp folder before it puts them in place. Each has a
// hidden name of one length, whatever the font's name is, that starts with a prefix of their own
// and ends in no font's extension. The process that made it holds a lock on it (flock) for as
// long as it runs, and the kernel drops that lock when the process dies, so a copy left by a
// killed test-install is told from one still at work, and the next test-install removes it.
class StagedCopy {
 public:
  StagedCopy() = default;
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;
  // Removes whatever is at the copy's name by then: the copy itself, or the file it replaced.
  ~StagedCopy();

  // Copies the regular file open at `source` into `folder` and gives the copy the permission
  // bits `mode` once it is whole; answers the reason when it cannot.
  std::optional<std::string> Make(int source, mode_t mode, const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::optional<std::string> Create(const std::filesystem::path& folder);

  fw::FileDescriptor file_;  // open, and locked for as long as it is
  std::filesystem::path path_;
};

// Keeps the file at `path` from being taken for a leftover while a staged copy is exchanged with
// it and it sits at the copy's name; the file stays held until the answer is destroyed.
fw::FileDescriptor HoldWhileReplaced(const std::filesystem::path& path);

// Removes the copies in `folder` that test-installs which ended before their work was done left.
void RemoveAbandonedCopies(const std::filesystem::path& folder);
