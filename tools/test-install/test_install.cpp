#include "test_install.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "framework/exceptions.h"
#include "framework/folder_item.h"
#include "platform/font_registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: test-install [--scope session|persistent] FILE...\n";

// The editor's Temp folder with its links resolved, as the program reaches it when it scans, so
// that the registered paths are the very paths the scan finds even when "Glyphs 3" or "Temp" is a
// link to a folder elsewhere.
std::optional<fs::path> TempFolder() {
  auto data = fw::SpecialFolder::ApplicationData();
  if (!data) return std::nullopt;
  const fs::path temp = fs::path(data->NativePath()) / "Glyphs 3" / "Temp";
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

// The files registered at the scopes a process can leave behind, by canonical path: replacing one
// of them would change a font the system serves under the names it was registered with.
std::set<std::string> RegisteredFiles() {
  std::set<std::string> files;
  for (const auto scope : {platform::FontScope::Session, platform::FontScope::Persistent}) {
    for (const auto& entry : platform::RegisteredFonts(scope)) files.insert(entry.canonicalPath);
  }
  return files;
}

bool IsIn(const std::set<std::string>& files, const fs::path& path) {
  std::error_code error;
  const auto real = fs::canonical(path, error);
  return !error && files.count(real.string()) > 0;
}

}  // namespace

int RunTestInstall(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  platform::FontScope scope = platform::FontScope::Session;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--scope" && files.empty()) {
      if (i + 1 == arguments.size()) {
        err << kUsage;
        return 1;
      }
      const std::string& value = arguments[++i];
      if (value == "session") {
        scope = platform::FontScope::Session;
      } else if (value == "persistent") {
        scope = platform::FontScope::Persistent;
      } else {
        err << "test-install: unknown scope \"" << value << "\"\n" << kUsage;
        return 1;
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
    return 1;
  }
  const auto temp = TempFolder();
  if (!temp) {
    err << "test-install: there is no application data folder (neither XDG_DATA_HOME nor HOME is set)\n";
    return 1;
  }

  bool allSucceeded = true;
  auto fail = [&](const std::string& file, const std::string& reason) {
    err << "test-install: " << file << ": " << reason << "\n";
    allSucceeded = false;
  };

  // First every file is put into the Temp folder, then every file is registered from there. A file
  // in the Temp folder is never replaced while it is registered, nor by two files of one call.
  std::vector<std::pair<std::string, fs::path>> installed;
  std::set<fs::path> taken;
  // Read once: this call registers nothing before every file is in place.
  std::optional<std::set<std::string>> registered;
  for (const auto& file : files) {
    std::error_code error;
    const auto status = fs::status(file, error);
    if (!fs::exists(status)) {
      fail(file, "could not find the file");
      continue;
    }
    if (fs::is_directory(status)) {
      fail(file, "is a folder, not a font file");
      continue;
    }
    if (auto inside = InsideTemp(file, *temp)) {
      taken.insert(*inside);
      installed.emplace_back(file, *inside);
      continue;
    }
    const fs::path copy = *temp / fs::path(file).filename();
    if (taken.count(copy)) {
      fail(file, "another file of this call is installed as " + copy.string() + " already");
      continue;
    }
    try {
      if (!registered) registered = RegisteredFiles();
      if (IsIn(*registered, copy)) {
        fail(file, copy.string() + " is registered already; it was left as it was");
        continue;
      }
    } catch (const fw::RuntimeException& registryError) {
      fail(file, registryError.Message());
      continue;
    }
    fs::create_directories(*temp, error);
    if (!error) fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
    if (error) {
      fail(file, "cannot be copied to " + copy.string() + ": " + error.message());
      continue;
    }
    taken.insert(copy);
    installed.emplace_back(file, copy);
  }
  for (const auto& [file, path] : installed) {
    try {
      const auto outcome = platform::RegisterFontFile(path.string(), scope);
      if (outcome.succeeded) {
        out << path.string() << "\n";
      } else {
        fail(file, outcome.reason);
      }
    } catch (const fw::RuntimeException& error) {
      fail(file, error.Message());
    }
  }
  return allSucceeded ? 0 : 1;
}
