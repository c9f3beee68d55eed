#include "framework/shell_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

namespace fw {
namespace {

// Characters that stand for themselves outside quotes wherever they are in a word.
bool IsPlain(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_./+,:@%-").find(c) != std::string_view::npos;
}

// Names the shell would not look up on PATH: its reserved words and its builtins.
bool IsShellsOwn(const std::string& name) {
  static constexpr std::string_view kReservedWords[] = {"!",    "{",  "}",   "case", "do", "done", "elif",  "else",
                                                        "esac", "fi", "for", "if",   "in", "then", "until", "while"};
  static constexpr std::string_view kBuiltins[] = {
      ".",     ":",     "[",      "alias", "bg",     "break",    "cd",      "chdir",   "command", "continue",
      "echo",  "eval",  "exec",   "exit",  "export", "false",    "fg",      "getopts", "hash",    "jobs",
      "kill",  "local", "printf", "pwd",   "read",   "readonly", "return",  "set",     "shift",   "test",
      "times", "trap",  "true",   "type",  "ulimit", "umask",    "unalias", "unset",   "wait"};
  const auto among = [&name](const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  return among(kReservedWords) || among(kBuiltins);
}

// Whether PATH names the current folder somewhere, by an empty entry (the whole of an empty PATH is
// one).
bool HasCurrentFolderEntry(const std::string& searchPath) {
  return searchPath.empty() || searchPath.front() == ':' || searchPath.back() == ':' ||
         searchPath.find("::") != std::string::npos;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::optional<std::vector<std::string>> LiteralCommandWords(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool firstWordQuoted = false;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t end = commandLine.find('\'', i + 1);
      if (end == std::string::npos) return std::nullopt;
      word.append(commandLine, i + 1, end - i - 1);
      if (words.empty()) firstWordQuoted = true;
      inWord = true;
      i = end;
    } else if (c == '\\') {
      if (i + 1 >= commandLine.size() || commandLine[i + 1] == '\n') return std::nullopt;
      word.push_back(commandLine[++i]);
      if (words.empty()) firstWordQuoted = true;
      inWord = true;
    } else if (IsPlain(c)) {
      word.push_back(c);
      inWord = true;
    } else {
      return std::nullopt;
    }
  }
  if (inWord) words.push_back(std::move(word));
  // The command itself must be a plain word that names no part of the shell.
  if (words.empty() || firstWordQuoted || words.front().empty() || IsShellsOwn(words.front())) return std::nullopt;
  return words;
}

std::optional<std::string> FindExecutable(const std::string& command, const std::string& searchPath,
                                          const std::string& lastFolder) {
  if (command.find('/') != std::string::npos) {
    if (IsExecutableFile(command)) return command;
    return std::nullopt;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = searchPath.find(':', start);
    const std::string folder = searchPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry is the current folder, as the shell and execvp read it; the search goes on
    // after it, so that the last folder is still reached.
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + command;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lastFolder.empty()) return std::nullopt;
  const std::string candidate = lastFolder + "/" + command;
  if (IsExecutableFile(candidate)) return candidate;
  return std::nullopt;
}

std::optional<std::string> FindExecutableRemembered(const std::string& command, const std::string& searchPath,
                                                    const std::string& lastFolder) {
  static std::map<std::tuple<std::string, std::string, std::string>, std::string> found;
  // A path is no search: it is checked every time, as FindExecutable does. A search through the
  // current folder gives another answer wherever the process is, so it is not remembered either.
  if (command.find('/') != std::string::npos || HasCurrentFolderEntry(searchPath)) {
    return FindExecutable(command, searchPath, lastFolder);
  }
  const auto key = std::make_tuple(command, searchPath, lastFolder);
  const auto known = found.find(key);
  if (known != found.end() && IsExecutableFile(known->second)) return known->second;
  auto path = FindExecutable(command, searchPath, lastFolder);
  if (path) {
    found.insert_or_assign(key, *path);
  } else {
    found.erase(key);
  }
  return path;
}

}  // namespace fw
