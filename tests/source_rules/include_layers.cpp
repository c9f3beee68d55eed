#include "tests/source_rules/include_layers.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace source_rules {
namespace {

namespace fs = std::filesystem;

// The folders of the program itself, each a room of its own below src/.
const std::set<std::string> kProgramFolders = {"app", "ui", "text", "fonts", "regex"};

// How high a part of the tree stands: each may include only what stands at its own height or
// below. Tests and the benchmark stand above everything; the tools stand beside the platform.
enum class Height { Framework = 0, Platform = 1, Program = 2, Outside = 3 };

// Where a file or an included header lives: its height and, for the program, its folder.
struct Place {
  Height height = Height::Outside;
  std::string programFolder;
};

Place PlaceOfFile(const fs::path& relative) {
  auto part = relative.begin();
  if (part == relative.end()) return {};
  const std::string top = part->string();
  if (top == "tools") return {Height::Platform, ""};
  if (top != "src" || ++part == relative.end()) return {};
  const std::string folder = part->string();
  if (folder == "framework") return {Height::Framework, ""};
  if (folder == "platform") return {Height::Platform, ""};
  if (kProgramFolders.count(folder)) return {Height::Program, folder};
  return {};
}

// Includes name headers from src/ ("platform/font_scope.h") or from the root ("tests/..."); a
// name of neither kind is a header beside the including file, at its own height.
std::optional<Place> PlaceOfInclude(const std::string& name) {
  const fs::path included(name);
  if (included.begin() == included.end()) return std::nullopt;
  const std::string top = included.begin()->string();
  if (top == "framework" || top == "platform" || kProgramFolders.count(top)) return PlaceOfFile("src" / included);
  if (top == "src" || top == "tools") return PlaceOfFile(included);
  return std::nullopt;
}

const char* HeightName(Height height) {
  switch (height) {
    case Height::Framework: return "the framework";
    case Height::Platform: return "the platform";
    case Height::Program: return "the program";
    case Height::Outside: return "the tests";
  }
  return "";
}

std::vector<fs::path> SourceFiles(const fs::path& root) {
  std::vector<fs::path> files;
  for (const char* top : {"src", "tools", "tests", "bench", "fuzz"}) {
    std::error_code error;
    if (!fs::is_directory(root / top, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto extension = entry.path().extension();
      if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp" || extension == ".in"))
        files.push_back(entry.path().lexically_relative(root));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One include of one file.
struct Include {
  fs::path file;
  int line = 0;
  std::string name;
};

std::vector<Include> IncludesOf(const fs::path& root, const fs::path& relative) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> includes;
  std::ifstream in(root / relative);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch match;
    if (std::regex_search(text, match, kInclude)) includes.push_back({relative, line, match[1].str()});
  }
  return includes;
}

// Why an include breaks the rule of heights or of app/'s privacy; nothing when it does not.
std::optional<std::string> RuleBroken(const Place& from, const Place& to) {
  if (to.programFolder == "app" && from.programFolder != "app") return "app/ is included only inside src/app";
  if (to.height > from.height)
    return std::string("an include that runs up, from ") + HeightName(from.height) + " to " + HeightName(to.height);
  return std::nullopt;
}

// The includes between program folders, one edge per pair of folders (the first include that
// makes it), so that a cycle can be named by the includes it runs through.
using FolderEdges = std::map<std::string, std::map<std::string, Include>>;

bool FindCycle(const FolderEdges& edges, const std::string& folder, std::vector<std::string>& path,
               std::set<std::string>& done) {
  if (std::find(path.begin(), path.end(), folder) != path.end()) {
    path.push_back(folder);
    return true;
  }
  if (done.count(folder)) return false;
  path.push_back(folder);
  if (auto out = edges.find(folder); out != edges.end()) {
    for (const auto& [next, include] : out->second)
      if (FindCycle(edges, next, path, done)) return true;
  }
  path.pop_back();
  done.insert(folder);
  return false;
}

std::optional<LayerViolation> CycleViolation(const FolderEdges& edges) {
  std::set<std::string> done;
  for (const auto& [folder, out] : edges) {
    std::vector<std::string> path;
    if (!FindCycle(edges, folder, path, done)) continue;
    const auto start = std::find(path.begin(), path.end(), path.back());
    std::string cycle = *start;
    for (auto it = start + 1; it != path.end(); ++it) cycle += " -> " + *it;
    const Include& first = edges.at(*start).at(*(start + 1));
    return LayerViolation{first.file, first.line, "the program folders include each other: " + cycle};
  }
  return std::nullopt;
}

}  // namespace

std::string LayerViolation::Describe() const {
  return file.generic_string() + ":" + std::to_string(line) + ": " + reason;
}

std::vector<LayerViolation> FindLayerViolations(const fs::path& root) {
  std::vector<LayerViolation> violations;
  FolderEdges edges;
  for (const auto& file : SourceFiles(root)) {
    const Place from = PlaceOfFile(file);
    for (const auto& include : IncludesOf(root, file)) {
      const auto to = PlaceOfInclude(include.name);
      if (!to) continue;
      if (auto reason = RuleBroken(from, *to))
        violations.push_back({file, include.line, *reason + ": " + include.name});
      if (!from.programFolder.empty() && !to->programFolder.empty() && from.programFolder != to->programFolder)
        edges[from.programFolder].emplace(to->programFolder, include);
    }
  }
  if (auto cycle = CycleViolation(edges)) violations.push_back(*cycle);
  return violations;
}

}  // namespace source_rules
