#include "test_install.h"

#include <errno.h>
#include <fcntl.h>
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
#include "framework/shown_text.h"
#include "platform/font_registry.h"
#include "platform/glyphs_temp_folder.h"
#include "staged_copy.h"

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

// The permission bits a new copy of a file with `mode` gets, as a copy without its attributes
// kept has them: the source's less the umask, and never set-user-ID, set-group-ID or sticky.
mode_t CopyMode(mode_t mode) {
  const mode_t mask = umask(0);
  umask(mask);
  return mode & 0777 & ~mask;
}

// Opens `file` for reading without waiting (a pipe would wait for a writer) and answers the reason
// when it cannot be read or is no regular file; its status goes to `status`.
std::optional<std::string> OpenRegularFile(const std::string& file, fw::FileDescriptor& opened, struct stat& status) {
  opened.Reset(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (opened.get() < 0)
    return errno == ENOENT ? "could not find the file" : "cannot be read: " + fw::SystemReason(errno);
  if (fstat(opened.get(), &status) != 0) return "cannot be read: " + fw::SystemReason(errno);
  if (S_ISDIR(status.st_mode)) return "is a folder, not a font file";
  if (!S_ISREG(status.st_mode)) return "is not a regular file, so it is not read";
  return std::nullopt;
}

// Copies the file open at `source` into the Temp folder as `copy` and registers it there, in one
// step under the registries' locks (see platform::InstallFontFile). Whatever is not registered in
// the end is removed again, and a file the copy would have replaced is put back, so that a refused
// file leaves the Temp folder as it was. Answers the reason when it failed.
std::optional<std::string> CopyAndRegister(int source, mode_t mode, const fs::path& copy, platform::FontScope scope) {
  std::error_code error;
  fs::create_directories(copy.parent_path(), error);
  if (error) return "cannot be copied to " + copy.string() + ": " + error.message();
  StagedCopy staged;
  if (auto failed = staged.Make(source, CopyMode(mode), copy.parent_path())) return failed;
  const auto held = HoldWhileReplaced(copy);
  try {
    const auto outcome = platform::InstallFontFile(staged.path().string(), copy.string(), scope);
    if (!outcome.succeeded) return outcome.reason;
  } catch (const fw::RuntimeException& registryError) {
    return registryError.Message();
  }
  return std::nullopt;
}

// Registers a file that lies in the Temp folder already, where it is; answers the reason when it failed.
std::optional<std::string> RegisterInPlace(const fs::path& path, platform::FontScope scope) {
  try {
    const auto outcome = platform::InstallFontFileInPlace(path.string(), scope);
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
        err << fw::ShownText("test-install: unknown scope \"" + value + "\"") << "\n" << kUsage;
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

// Installs one file of a call: copies it into `temp` when it lies elsewhere, and registers it from
// there. A file in the Temp folder is never replaced by two files of one call (`taken`). Answers
// the reason when it failed; the installed path goes to `installed`.
std::optional<std::string> InstallOne(const std::string& file, const fs::path& temp, platform::FontScope scope,
                                      const std::set<fs::path>& taken, fs::path& installed) {
  fw::FileDescriptor source;
  struct stat status;
  if (auto refused = OpenRegularFile(file, source, status)) return refused;
  if (auto inside = InsideTemp(file, temp)) {
    installed = *inside;
    return RegisterInPlace(installed, scope);
  }
  installed = temp / fs::path(file).filename();
  if (taken.count(installed)) return "another file of this call is installed as " + installed.string() + " already";
  return CopyAndRegister(source.get(), status.st_mode, installed, scope);
}

}  // namespace

int RunTestInstall(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const auto request = ParseArguments(arguments, err);
  if (!request) return 1;
  const auto temp = TempFolder();
  if (!temp) {
    err << "test-install: there is no application data folder (neither XDG_DATA_HOME nor HOME is set)\n";
    return 1;
  }
  RemoveAbandonedCopies(*temp);

  bool allSucceeded = true;
  std::set<fs::path> taken;
  for (const auto& file : request->files) {
    fs::path installed;
    if (const auto failure = InstallOne(file, *temp, request->scope, taken, installed)) {
      // A file's name may hold any byte, so it is shown as the program's own terminal shows it.
      err << fw::ShownText("test-install: " + file + ": " + *failure) << "\n";
      allSucceeded = false;
      continue;
    }
    taken.insert(installed);
    out << installed.string() << "\n";
  }
  if (!out.flush()) {
    err << "test-install: the list of installed files cannot be written to the standard output\n";
    return 1;
  }
  return allSucceeded ? 0 : 1;
}
