#include "tests/support/fake_mdls.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/shell_command.h"
#include "tests/support/child_process.h"

namespace testing_support {
namespace {

std::string CurrentPath() {
  const char* path = getenv("PATH");
  return path ? path : "";
}

// What the fake does after recording its arguments: print a fixed listing and exit with a fixed
// status, or hand the run on to the real tool.
std::string Action(const TempDir& dir, const FakeMdls::Behaviour& behaviour) {
  if (behaviour.passOn) return "exec " + fw::ShellQuoted((BinFolder() / "mdls").string()) + " \"$@\"";
  const auto listing = dir.Write("listing.txt", behaviour.listing);
  return "cat " + fw::ShellQuoted(listing.string()) + "\nexit " + std::to_string(behaviour.exitStatus);
}

std::filesystem::path WriteScript(const TempDir& dir, const FakeMdls::Behaviour& behaviour) {
  const auto log = dir.path() / "runs.log";
  // Each run appends its argument count and its arguments, each ended by a NUL byte, which no
  // argument can hold; names with newlines or any other byte come back exactly.
  const std::string script =
      "#!/bin/sh\n"
      "{ printf '%s\\0' \"$#\"; for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done; } >> " +
      fw::ShellQuoted(log.string()) + "\n" + Action(dir, behaviour) + "\n";
  const auto tool = dir.Write("bin/mdls", script);
  if (chmod(tool.c_str(), 0755) != 0) throw std::runtime_error("cannot make the fake mdls executable");
  return log;
}

}  // namespace

FakeMdls::FakeMdls(const Behaviour& behaviour)
    : log_(WriteScript(dir_, behaviour)), path_("PATH", (dir_.path() / "bin").string() + ":" + CurrentPath()) {}

FakeMdls::FakeMdls(const std::string& listing, int exitStatus) : FakeMdls(Behaviour{false, listing, exitStatus}) {}

FakeMdls::FakeMdls() : FakeMdls(Behaviour{true, "", 0}) {}

std::vector<std::vector<std::string>> FakeMdls::Runs() const {
  std::ifstream in(log_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(bytes.substr(start, end - start));
  }
  std::vector<std::vector<std::string>> runs;
  for (std::size_t i = 0; i < fields.size();) {
    const std::size_t count = std::stoul(fields[i++]);
    runs.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(i),
                      fields.begin() + static_cast<std::ptrdiff_t>(std::min(i + count, fields.size())));
    i += count;
  }
  return runs;
}

std::vector<std::string> FakeMdls::Files() const {
  std::vector<std::string> files;
  for (const auto& run : Runs()) {
    files.push_back(run.size() == 1 ? run[0] : "<" + std::to_string(run.size()) + " arguments>");
  }
  return files;
}

}  // namespace testing_support
