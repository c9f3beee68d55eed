#include "test_install.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "framework/exceptions.h"
#include "framework/file_descriptor.h"
#include "framework/folder_item.h"
#include "framework/os.h"
#include "platform/font_registry.h"
#include "platform/glyphs_temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: test-install [--scope session|persistent] FILE...\n";

// The editor's Temp folder with its links resolved, as the program reaches it when it scans, so
// that the registered paths are the very paths the scan finds even when "Glyphs 3" or "Temp" is a
// link to a folder elsewhere.
std::optional<fs::path> TempFolder() {
  auto data = fw::SpecialFolder::ApplicationData();
  if (!data) return std::nullopt;
  const fs::path temp = platform::GlyphsTempFolder(data->NativePath());
  std::error_code error;
  const auto resolved = fs::weakly_canonical(temp, error);
  return error ? temp : resolved;
}

// The path of `file` inside `temp` when the file lies there, as the Temp folder's path plus the
// part below it; nothing when it lies elsewhere.
std::optional<fs::path> InsideTemp(const fs::path& file, const fs::path& temp) {
  std::error_code error;
  const auto realFile = fs::canonical(file, error);
  if (error) return std::nullopt;
  const auto realTemp = fs::canonical(temp, error);
  if (error) return std::nullopt;
  const auto below = realFile.lexically_relative(realTemp);
  if (below.empty() || below == "." || *below.begin() == "..") return std::nullopt;
  return temp / below;
}

bool CopyContents(int from, int to) {
  char buffer[65536];
  while (true) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      done += put;
    }
  }
}

// Copies `source` to a new file in `folder` under a hidden name of its own, with the source's
// permissions, and answers its path; nothing, with the reason in `why`, when it cannot. The file
// is created anew (a name that exists, a link included, is never opened), and its name neither
// ends in a font's extension nor is taken by another copy made at the same time.
std::optional<fs::path> StageCopy(const fs::path& source, const fs::path& folder, std::string& why) {
  fw::FileDescriptor from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status;
  if (from.get() < 0 || fstat(from.get(), &status) != 0) {
    why = "cannot be read: " + fw::SystemReason(errno);
    return std::nullopt;
  }
  std::string name = (folder / ("." + source.filename().string() + ".XXXXXX")).string();
  fw::FileDescriptor to(mkostemp(name.data(), O_CLOEXEC));
  if (to.get() < 0) {
    why = "cannot be copied into " + folder.string() + ": " + fw::SystemReason(errno);
    return std::nullopt;
  }
  if (!CopyContents(from.get(), to.get()) || fchmod(to.get(), status.st_mode & 07777) != 0) {
    why = "cannot be copied into " + folder.string() + ": " + fw::SystemReason(errno);
    unlink(name.c_str());
    return std::nullopt;
  }
  return fs::path(name);
}

// Copies `file` into the Temp folder as `copy` and registers it there, in one step under the
// registry's lock (see platform::InstallFontFile); whatever does not end registered is removed
// again, so that a refused file leaves nothing behind. Answers the reason when it failed.
std::optional<std::string> CopyAndRegister(const fs::path& file, const fs::path& copy, platform::FontScope scope) {
  std::error_code error;
  fs::create_directories(copy.parent_path(), error);
  if (error) return "cannot be copied to " + copy.string() + ": " + error.message();
  std::string why;
  const auto staged = StageCopy(file, copy.parent_path(), why);
  if (!staged) return why;
  std::optional<std::string> failure;
  try {
    const auto outcome = platform::InstallFontFile(staged->string(), copy.string(), scope);
    if (!outcome.succeeded) failure = outcome.reason;
  } catch (const fw::RuntimeException& registryError) {
    failure = registryError.Message();
  }
  if (failure) unlink(staged->c_str());
  return failure;
}

// Registers a file that lies in the Temp folder already, where it is; answers the reason when it failed.
std::optional<std::string> RegisterInPlace(const fs::path& path, platform::FontScope scope) {
  try {
    const auto outcome = platform::RegisterFontFile(path.string(), scope);
    if (!outcome.succeeded) return outcome.reason;
  } catch (const fw::RuntimeException& registryError) {
    return registryError.Message();
  }
  return std::nullopt;
}

// What a call asks for: the scope and the files.
struct Request {
  platform::FontScope scope = platform::FontScope::Session;
  std::vector<std::string> files;
};

// The request the arguments make; nothing, after the usage went to `err`, when they make none.
std::optional<Request> ParseArguments(const std::vector<std::string>& arguments, std::ostream& err) {
  Request request;
  auto& files = request.files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--scope" && files.empty()) {
      if (i + 1 == arguments.size()) {
        err << kUsage;
        return std::nullopt;
      }
      const std::string& value = arguments[++i];
      if (value == "session") {
        request.scope = platform::FontScope::Session;
      } else if (value == "persistent") {
        request.scope = platform::FontScope::Persistent;
      } else {
        err << "test-install: unknown scope \"" << value << "\"\n" << kUsage;
        return std::nullopt;
      }
    } else if (argument == "--" && files.empty()) {
      files.insert(files.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    } else {
      files.push_back(argument);
    }
  }
  if (files.empty()) {
    err << kUsage;
    return std::nullopt;
  }
  return request;
}

}  // namespace

int RunTestInstall(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const auto request = ParseArguments(arguments, err);
  if (!request) return 1;
  const auto scope = request->scope;
  const auto temp = TempFolder();
  if (!temp) {
    err << "test-install: there is no application data folder (neither XDG_DATA_HOME nor HOME is set)\n";
    return 1;
  }

  bool allSucceeded = true;
  // Each file is copied into the Temp folder when it lies elsewhere, and registered from there,
  // before the next. A file in the Temp folder is never replaced while it is registered, nor by
  // two files of one call.
  std::set<fs::path> taken;
  for (const auto& file : request->files) {
    std::optional<std::string> failure;
    fs::path installed;
    std::error_code error;
    const auto status = fs::status(file, error);
    if (!fs::exists(status)) {
      failure = "could not find the file";
    } else if (fs::is_directory(status)) {
      failure = "is a folder, not a font file";
    } else if (auto inside = InsideTemp(file, *temp)) {
      installed = *inside;
      failure = RegisterInPlace(installed, scope);
    } else {
      installed = *temp / fs::path(file).filename();
      failure = taken.count(installed) ? "another file of this call is installed as " + installed.string() + " already"
                                       : CopyAndRegister(file, installed, scope);
    }
    if (failure) {
      err << "test-install: " << file << ": " << *failure << "\n";
      allSucceeded = false;
      continue;
    }
    taken.insert(installed);
    out << installed.string() << "\n";
  }
  return allSucceeded ? 0 : 1;
}
