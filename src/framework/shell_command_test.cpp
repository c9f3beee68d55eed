#include "framework/shell_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "tests/support/child_process.h"
#include "tests/support/forked_check.h"
#include "tests/support/temp_dir.h"

namespace fw {
namespace {

using Words = std::vector<std::string>;

// Runs `printf '%s' <quoted text>` through the real POSIX shell, in `folder`, and gives what it printed.
std::optional<std::string> PrintThroughShell(const std::filesystem::path& folder, const std::string& text) {
  testing_support::ChildOptions options;
  options.arguments = {"-c", "cd " + ShellQuoted(folder.string()) + " && printf '%s' " + ShellQuoted(text)};
  const auto run = testing_support::RunChild("/bin/sh", options);
  if (run.exitStatus != 0) return std::nullopt;
  return run.standardOutput;
}

TEST(ShellQuoted, StandsAsOneWordWhateverBytesTheTextHolds) {
  testing_support::TempDir temp;
  const auto folder = temp.MakeDir("work dir");
  const std::vector<std::string> hostile = {
      "plain.otf",
      "a b.otf",
      "it's.otf",
      "''",
      "'$(touch pwned-1)'",
      "$(touch pwned-2)",
      "`touch pwned-3`",
      "x; touch pwned-4",
      "a && touch pwned-5",
      "\"quoted\".ttf",
      "line\nbreak.otf",
      "ends with newline\n",
      "-n",
      "--help",
      "\xff\xfe invalid.otf",
      "$HOME",
      "back\\slash",
      "*",
      "a|b>c<d",
      "tab\there",
      "!event",
      "~user",
      "#hash",
      "{a,b}",
      "\\'",
  };
  for (const auto& name : hostile) {
    const std::string path = (folder / name).string();
    auto printed = PrintThroughShell(folder, path);
    ASSERT_TRUE(printed.has_value()) << "the shell failed for: " << name;
    EXPECT_EQ(*printed, path) << "name: " << name;
    // The program reads such a word back as the shell does, and starts the command without one.
    EXPECT_EQ(LiteralCommandWords("mdls " + ShellQuoted(path)), (Words{"mdls", path})) << "name: " << name;
  }
  // Nothing in the names ran: the shell's folder holds nothing new.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(ShellQuoted("/a'b"), "'/a'\\''b'");
  EXPECT_EQ(ShellQuoted(""), "''");
}

TEST(LiteralCommandWords, SplitsOnlyLinesTheShellWouldRunAsOneCommandOfLiteralWords) {
  const struct {
    std::string line;
    std::optional<Words> words;
  } cases[] = {
      {"mdls '/a/b c.ttf'", Words{"mdls", "/a/b c.ttf"}},
      {"mdls '/it'\\''s.ttf'", Words{"mdls", "/it's.ttf"}},  // the quoting of a path with a quote
      {"  tool\t-x  a,b:c@d%e+f ", Words{"tool", "-x", "a,b:c@d%e+f"}},
      {"mdls '$(touch x) `y` \"z\" ; | & * ~ # \n'", Words{"mdls", "$(touch x) `y` \"z\" ; | & * ~ # \n"}},
      {"mdls ''", Words{"mdls", ""}},
      {"mdls a\\ b", Words{"mdls", "a b"}},
      {"/usr/bin/env", Words{"/usr/bin/env"}},
      // Anything more of the shell's language goes to the shell.
      {"mdls $HOME", std::nullopt},
      {"mdls \"a\"", std::nullopt},
      {"mdls a; rm b", std::nullopt},
      {"mdls a | cat", std::nullopt},
      {"mdls a > out", std::nullopt},
      {"mdls *.ttf", std::nullopt},
      {"mdls ~/a", std::nullopt},
      {"mdls a # note", std::nullopt},
      {"mdls a\nmdls b", std::nullopt},
      {"mdls `x`", std::nullopt},
      {"LANG=C mdls a", std::nullopt},
      {"mdls 'unclosed", std::nullopt},
      {"mdls a\\", std::nullopt},
      {"mdls a\\\nb", std::nullopt},
      {"'mdls' a", std::nullopt},
      {"echo a", std::nullopt},
      {"printf a", std::nullopt},
      {"exec mdls", std::nullopt},
      {"if", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LiteralCommandWords(c.line), c.words) << c.line;
}

TEST(FindExecutable, TakesTheFirstExecutableFileOnThePathAndLeavesTheRestToTheShell) {
  testing_support::TempDir temp;
  const auto first = temp.MakeDir("first");
  const auto second = temp.MakeDir("second");
  temp.Write("first/tool", "#!/bin/sh\n");  // not executable: skipped
  temp.MakeDir("first/dir/tool");
  temp.Write("second/tool", "#!/bin/sh\n");
  chmod((second / "tool").c_str(), 0755);
  const std::string both = first.string() + ":" + second.string();

  EXPECT_EQ(FindExecutable("tool", both), (second / "tool").string());
  EXPECT_EQ(FindExecutable("tool", first.string()), std::nullopt);
  EXPECT_EQ(FindExecutable("missing", both), std::nullopt);
  EXPECT_EQ(FindExecutable((second / "tool").string(), ""), (second / "tool").string());
  EXPECT_EQ(FindExecutable((first / "tool").string(), both), std::nullopt);

  // A last folder is searched after PATH, whatever characters its path holds.
  const auto own = temp.MakeDir("own: folder");
  temp.Write("own: folder/tool", "#!/bin/sh\n");
  chmod((own / "tool").c_str(), 0755);
  EXPECT_EQ(FindExecutable("tool", first.string(), own.string()), (own / "tool").string());
  EXPECT_EQ(FindExecutable("tool", both, own.string()), (second / "tool").string());
  EXPECT_EQ(FindExecutable("missing", both, own.string()), std::nullopt);
}

// The search is made in a child process that works in `here`, so that the current folder is known
// without moving this test process.
testing_support::ForkedCheckResult FoundFrom(const std::filesystem::path& here, const std::function<bool()>& check) {
  return testing_support::RunForked([&] { return chdir(here.c_str()) == 0 && check(); }, std::chrono::seconds(10));
}

TEST(FindExecutable, AnEmptyEntryOfThePathIsTheCurrentFolderInItsPlaceAndTheSearchGoesOn) {
  testing_support::TempDir temp;
  const auto here = temp.MakeDir("here");
  const std::string elsewhere = temp.MakeDir("elsewhere").string();
  const std::string own = temp.MakeDir("own").string();
  auto install = [&](const std::string& relative) { chmod(temp.Write(relative, "#!/bin/sh\n").c_str(), 0755); };
  install("here/tool");
  install("elsewhere/tool");
  install("elsewhere/far");
  install("own/mine");
  const struct {
    std::string path;
    std::string command;
    std::optional<std::string> found;
  } cases[] = {
      {":" + elsewhere, "tool", "./tool"},
      {elsewhere + ":", "tool", elsewhere + "/tool"},
      {elsewhere + "::" + elsewhere, "tool", elsewhere + "/tool"},
      {"", "tool", "./tool"},
      // Not in the current folder: the entries after it, then the last folder, are searched.
      {":" + elsewhere, "far", elsewhere + "/far"},
      {"::" + elsewhere, "far", elsewhere + "/far"},
      {elsewhere + ":", "mine", own + "/mine"},
      {"::" + elsewhere, "mine", own + "/mine"},
      {":", "mine", own + "/mine"},
      {"", "mine", own + "/mine"},
      {":", "missing", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = FoundFrom(here, [&] { return FindExecutable(c.command, c.path, own) == c.found; });
    EXPECT_TRUE(result.passed) << "PATH \"" << c.path << "\", " << c.command << ": " << result.reason;
  }
}

TEST(FindExecutableRemembered, SearchesAgainForAnotherPathAMissingCommandAndAFileNoLongerExecutable) {
  testing_support::TempDir temp;
  const std::string first = temp.MakeDir("first").string();
  const std::string second = temp.MakeDir("second").string();
  const std::string own = temp.MakeDir("own").string();
  auto install = [&](const std::string& folder) {
    const auto tool = temp.Write(std::filesystem::path(folder).filename() / "tool", "#!/bin/sh\n");
    chmod(tool.c_str(), 0755);
    return tool.string();
  };
  const std::string both = first + ":" + second;

  // A command not found is not remembered: it is found once it is there.
  EXPECT_EQ(FindExecutableRemembered("tool", both, own), std::nullopt);
  const std::string inSecond = install(second);
  EXPECT_EQ(FindExecutableRemembered("tool", both, own), inSecond);

  // A tool put first on PATH wins, as PATH changed; under the PATH of the first search the file
  // found then is taken again, as a shell takes the location it remembered.
  const std::string inFirst = install(first);
  EXPECT_EQ(FindExecutableRemembered("tool", first + ":" + both, own), inFirst);
  EXPECT_EQ(FindExecutableRemembered("tool", both, own), inSecond);

  // A remembered file that is no longer executable, or gone, is searched for again, the own
  // folder last.
  chmod(inSecond.c_str(), 0644);
  EXPECT_EQ(FindExecutableRemembered("tool", both, own), inFirst);
  std::filesystem::remove(inFirst);
  EXPECT_EQ(FindExecutableRemembered("tool", both, own), std::nullopt);
  const std::string inOwn = install(own);
  EXPECT_EQ(FindExecutableRemembered("tool", both, own), inOwn);

  // Through an empty entry the answer depends on the current folder, so it is not taken again in
  // another one.
  const std::string withCurrent = ":" + both;
  const auto here = temp.MakeDir("here");
  install(here.string());
  const auto result = FoundFrom(own, [&] {
    return FindExecutableRemembered("tool", withCurrent, own) == "./tool" && chdir(first.c_str()) == 0 &&
           FindExecutableRemembered("tool", withCurrent, own) == inOwn && chdir(here.c_str()) == 0 &&
           FindExecutableRemembered("tool", withCurrent, own) == "./tool";
  });
  EXPECT_TRUE(result.passed) << result.reason;
}

}  // namespace
}  // namespace fw
