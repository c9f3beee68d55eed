#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "framework/file_descriptor.h"
#include "platform/font_registry.h"
#include "platform/font_registry_testing.h"
#include "tests/support/child_end.h"
#include "tests/support/child_process.h"
#include "tests/support/child_spawn.h"
#include "tests/support/font_writer.h"
#include "tests/support/registry_sandbox.h"

namespace {

namespace fs = std::filesystem;
using platform::FontScope;

extern "C" char** environ;

testing_support::ChildResult TestInstall(const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds timeLimit = std::chrono::seconds(10)) {
  testing_support::ChildOptions options;
  options.arguments = arguments;
  options.timeLimit = timeLimit;
  return testing_support::RunChild(testing_support::BinFolder() / "test-install", options);
}

// Runs test-install from a shell that runs `setup` first (a umask, a limit, a redirection).
testing_support::ChildResult TestInstallAfter(const std::string& setup, const std::vector<std::string>& arguments) {
  testing_support::ChildOptions options;
  options.arguments = {"-c", setup + "\nexec \"$0\" \"$@\"", (testing_support::BinFolder() / "test-install").string()};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return testing_support::RunChild("/bin/sh", options);
}

FontScope ScopeNamed(const std::string& name) { return name == "session" ? FontScope::Session : FontScope::Persistent; }

std::vector<std::string> RegisteredPaths(FontScope scope) {
  std::vector<std::string> paths;
  for (const auto& entry : platform::RegisteredFonts(scope)) paths.push_back(entry.path);
  return paths;
}

TEST(TestInstall, CopiesIntoTempAndRegistersForTheSession) {
  testing_support::RegistrySandbox sandbox;
  const auto outside = sandbox.Font("src/Out side.ttf", "Out", "Out-Regular");
  const auto inside = sandbox.Font("data/Glyphs 3/Temp/sub/In.otf", "In", "In-Regular");
  const auto result = TestInstall({outside.string(), inside.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");

  const auto copy = sandbox.glyphsTemp() / "Out side.ttf";
  EXPECT_EQ(result.standardOutput, copy.string() + "\n" + inside.string() + "\n");
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(fs::file_size(copy), fs::file_size(outside));
  EXPECT_FALSE(fs::exists(sandbox.glyphsTemp() / "In.otf"));  // already inside: not copied
  EXPECT_EQ(RegisteredPaths(FontScope::Session), (std::vector<std::string>{copy.string(), inside.string()}));
  EXPECT_TRUE(RegisteredPaths(FontScope::Persistent).empty());
}

TEST(TestInstall, RegistersPersistentlyWhenAsked) {
  testing_support::RegistrySandbox sandbox;
  const auto font = sandbox.Font("src/a.ttf", "A", "A-Regular");
  const auto result = TestInstall({"--scope", "persistent", font.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(RegisteredPaths(FontScope::Persistent),
            std::vector<std::string>{(sandbox.glyphsTemp() / "a.ttf").string()});
  EXPECT_TRUE(RegisteredPaths(FontScope::Session).empty());
}

TEST(TestInstall, ReportsEachFailedFileAndGoesOn) {
  testing_support::RegistrySandbox sandbox;
  const auto good = sandbox.Font("src/good.ttf", "Good", "Good-Regular");
  const auto text = sandbox.dir().Write("src/text.ttf", "not a font\n");
  const auto missing = sandbox.dir().path() / "src" / "missing.ttf";
  // A name that would set the terminal's title and ring its bell is shown, not obeyed.
  const auto drivesTerminal = sandbox.dir().path() / "src" / "\x1b]0;owned\x07.ttf";
  const auto result = TestInstall({missing.string(), text.string(), drivesTerminal.string(), good.string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, (sandbox.glyphsTemp() / "good.ttf").string() + "\n");
  EXPECT_NE(result.standardError.find(missing.string() + ": could not find"), std::string::npos)
      << result.standardError;
  EXPECT_NE(result.standardError.find("src/\\x1B]0;owned\\x07.ttf: could not find"), std::string::npos)
      << result.standardError;
  EXPECT_EQ(result.standardError.find_first_of("\x1b\x07"), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find(text.string() + ": "), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find("no readable font"), std::string::npos) << result.standardError;
  EXPECT_EQ(RegisteredPaths(FontScope::Session).size(), 1u);

  // Installing the same file again finds it registered already.
  const auto again = TestInstall({good.string()});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.standardError.find("is registered already"), std::string::npos) << again.standardError;
}

// A registered font in the Temp folder is never overwritten: not by a new version of the same name,
// and not by a second file of the same name in one call. The font first installed stays what is
// registered and what the file holds.
TEST(TestInstall, NeverReplacesAFontThatIsRegisteredOrTakenInTheSameCall) {
  testing_support::RegistrySandbox sandbox;
  const auto first = sandbox.Font("a/F.ttf", "First", "First-Regular");
  const auto second = sandbox.Font("b/F.ttf", "Second", "Second-Regular");
  const auto copy = sandbox.glyphsTemp() / "F.ttf";

  const auto together = TestInstall({first.string(), second.string()});
  EXPECT_EQ(together.exitStatus, 1);
  EXPECT_EQ(together.standardOutput, copy.string() + "\n");
  EXPECT_NE(together.standardError.find(second.string() + ": another file of this call"), std::string::npos)
      << together.standardError;

  for (const std::string scope : {"session", "persistent"}) {
    const auto later = TestInstall({"--scope", scope, second.string()});
    EXPECT_EQ(later.exitStatus, 1) << scope;
    EXPECT_NE(later.standardError.find("is registered already"), std::string::npos) << later.standardError;
  }
  EXPECT_EQ(fs::file_size(copy), fs::file_size(first));
  const auto registered = platform::RegisteredFonts(FontScope::Session);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].postScriptNames, std::vector<std::string>{"First-Regular"});
  EXPECT_TRUE(platform::RegisteredFonts(FontScope::Persistent).empty());

  // Once it is unregistered, a new version may take its place.
  ASSERT_TRUE(platform::UnregisterFontFile(copy.string(), FontScope::Session).succeeded);
  const auto replaced = TestInstall({second.string()});
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.standardError;
  EXPECT_EQ(platform::RegisteredFonts(FontScope::Session).at(0).postScriptNames,
            std::vector<std::string>{"Second-Regular"});
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the Temp folder, hidden ones included.
std::set<std::string> TempNames(const testing_support::RegistrySandbox& sandbox) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(sandbox.glyphsTemp())) names.insert(entry.path().filename().string());
  return names;
}

// Tried: at the copy's name in the Temp folder, a link to a file of the user's elsewhere, and a
// link to a name elsewhere that does not exist yet. Must hold: the link itself is replaced by the
// copy, which is registered; the user's file is unchanged and no file appears elsewhere.
TEST(TestInstall, ALinkAtTheCopysNameIsReplacedAndItsTargetNeverWritten) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    testing_support::RegistrySandbox sandbox;
    const auto font = sandbox.Font("src/x.ttf", "X", "X-Regular");
    const auto target = sandbox.dir().path() / "docs" / "x.ttf";
    fs::create_directories(target.parent_path());
    if (!dangling) sandbox.dir().Write("docs/x.ttf", "the user's own document\n");
    fs::create_directories(sandbox.glyphsTemp());
    const auto copy = sandbox.glyphsTemp() / "x.ttf";
    fs::create_symlink(target, copy);

    const auto result = TestInstall({font.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, copy.string() + "\n");
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(ReadText(copy), ReadText(font));
    if (dangling) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(ReadText(target), "the user's own document\n");
    }
    EXPECT_EQ(RegisteredPaths(FontScope::Session), std::vector<std::string>{copy.string()});
    EXPECT_EQ(TempNames(sandbox), std::set<std::string>{"x.ttf"});
  }
}

// Tried: a file that is no font, copied to a new name and to the name of a file already in the
// Temp folder; one already in the Temp folder; and a font whose registration cannot be written
// (the registry's next version has a folder in its way). Must hold: each is refused with its
// reason, no copy stays behind, and what was in the Temp folder before stays as it was.
TEST(TestInstall, ARefusedFileLeavesNoCopyAndWhatWasInTempStays) {
  testing_support::RegistrySandbox sandbox;
  const auto notes = sandbox.dir().Write("src/notes.ttf", "not a font\n");
  const auto other = sandbox.dir().Write("src/other.ttf", "not a font either\n");
  const auto before = sandbox.dir().Write("data/Glyphs 3/Temp/other.ttf", "was here before\n");
  const auto inside = sandbox.dir().Write("data/Glyphs 3/Temp/inside.ttf", "in Temp, no font\n");
  const auto result = TestInstall({notes.string(), other.string(), inside.string()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  for (const auto& file : {notes, other, inside}) {
    EXPECT_NE(result.standardError.find(file.string() + ": the file"), std::string::npos) << result.standardError;
  }
  EXPECT_EQ(TempNames(sandbox), (std::set<std::string>{"inside.ttf", "other.ttf"}));
  EXPECT_EQ(ReadText(before), "was here before\n");

  // Neither registry can be written: the next version of each has a folder in its way. A font of
  // the name of an older file in the Temp folder must leave that file as it was.
  const auto font = sandbox.Font("src/font.ttf", "F", "F-Regular");
  const auto draft = sandbox.Font("src/Draft.otf", "Draft", "Draft-Regular");
  const auto olderDraft = sandbox.dir().Write("data/Glyphs 3/Temp/Draft.otf", "an older draft, not registered\n");
  for (const auto& registryFolder : {sandbox.runtime() / "font-registry", sandbox.data() / "font-registry"}) {
    fs::create_directories(registryFolder / "fonts.registry.new" / "in the way");
    fs::permissions(registryFolder, fs::perms::owner_all, fs::perm_options::replace);
  }
  for (const std::string scope : {"session", "persistent"}) {
    SCOPED_TRACE(scope);
    const auto unwritten = TestInstall({"--scope", scope, font.string(), draft.string()});
    EXPECT_EQ(unwritten.exitStatus, 1);
    EXPECT_EQ(unwritten.standardOutput, "");
    EXPECT_NE(unwritten.standardError.find(font.string() + ": The font registry"), std::string::npos)
        << unwritten.standardError;
    EXPECT_NE(unwritten.standardError.find(draft.string() + ": The font registry"), std::string::npos)
        << unwritten.standardError;
    EXPECT_NE(unwritten.standardError.find("fonts.registry.new"), std::string::npos) << unwritten.standardError;
    EXPECT_EQ(TempNames(sandbox), (std::set<std::string>{"Draft.otf", "inside.ttf", "other.ttf"}));
    EXPECT_EQ(ReadText(olderDraft), "an older draft, not registered\n");
  }
  EXPECT_TRUE(RegisteredPaths(FontScope::Session).empty());
  EXPECT_TRUE(RegisteredPaths(FontScope::Persistent).empty());
}

// Tried: a pipe named like a font outside the Temp folder and in it, and a link named like a font
// to an endless device. Must hold: each is refused at once with its reason; nothing is written
// into the Temp folder and nothing is registered.
TEST(TestInstall, AnythingButARegularFileIsRefusedAtOnce) {
  testing_support::RegistrySandbox sandbox;
  const auto pipeOutside = sandbox.dir().path() / "src" / "Pipe.ttf";
  const auto pipeInside = sandbox.glyphsTemp() / "Pipe.ttf";
  const auto noise = sandbox.dir().path() / "src" / "Noise.otf";
  fs::create_directories(sandbox.glyphsTemp());
  fs::create_directories(pipeOutside.parent_path());
  ASSERT_EQ(mkfifo(pipeOutside.c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(pipeInside.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", noise);
  for (const auto& source : {pipeOutside, pipeInside, noise}) {
    SCOPED_TRACE(source);
    const auto result = TestInstall({source.string()}, std::chrono::seconds(3));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError.find(source.string() + ": is not a regular file"), std::string::npos)
        << result.standardError;
    EXPECT_EQ(TempNames(sandbox), std::set<std::string>{"Pipe.ttf"});
  }
  EXPECT_TRUE(RegisteredPaths(FontScope::Session).empty());
}

// Tried: a font installed for one scope, then installed where it lies for the other. Must hold:
// the second is refused, so the file keeps its one registration.
TEST(TestInstall, AFileRegisteredInOneScopeIsNotRegisteredInTheOther) {
  const std::pair<std::string, std::string> cases[] = {{"session", "persistent"}, {"persistent", "session"}};
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(first + " then " + second);
    testing_support::RegistrySandbox sandbox;
    const auto font = sandbox.Font("src/A.ttf", "A", "A-Regular");
    const auto copy = sandbox.glyphsTemp() / "A.ttf";
    ASSERT_EQ(TestInstall({"--scope", first, font.string()}).exitStatus, 0);
    const auto again = TestInstall({"--scope", second, copy.string()});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_NE(again.standardError.find(copy.string() + " is registered already"), std::string::npos)
        << again.standardError;
    EXPECT_EQ(RegisteredPaths(ScopeNamed(first)), std::vector<std::string>{copy.string()});
    EXPECT_TRUE(RegisteredPaths(ScopeNamed(second)).empty());
  }
}

// Tried: a registered copy removed from the Temp folder, then a new font of its name installed, in
// the same scope and in the other. Must hold: the entry of the file that is gone keeps nothing
// out; the new font is installed and is the one entry for that name in either registry.
TEST(TestInstall, AnEntryWhoseFileIsGoneDoesNotBlockItsName) {
  const std::pair<std::string, std::string> cases[] = {
      {"session", "session"}, {"session", "persistent"}, {"persistent", "session"}};
  for (const auto& [gone, fresh] : cases) {
    SCOPED_TRACE(gone + " entry gone, installed for " + fresh);
    testing_support::RegistrySandbox sandbox;
    const auto older = sandbox.Font("v1/S.ttf", "Older", "Older-Regular");
    const auto newer = sandbox.Font("v2/S.ttf", "Newer", "Newer-Regular");
    const auto copy = sandbox.glyphsTemp() / "S.ttf";
    ASSERT_EQ(TestInstall({"--scope", gone, older.string()}).exitStatus, 0);
    fs::remove(copy);

    const auto result = TestInstall({"--scope", fresh, newer.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(ReadText(copy) == ReadText(newer)) << "the copy does not hold the newer font";
    const auto entries = platform::RegisteredFonts(ScopeNamed(fresh));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, copy.string());
    EXPECT_EQ(entries[0].postScriptNames, std::vector<std::string>{"Newer-Regular"});
    if (gone != fresh) {
      EXPECT_TRUE(platform::RegisteredFonts(ScopeNamed(gone)).empty());
    }
  }
}

// Starts test-install copying `source` into `temp` and kills it as soon as a hidden file appears
// there; answers whether that file was left behind (the copy may have ended before the kill).
bool KillWhileItCopies(const fs::path& source, const fs::path& temp) {
  testing_support::SpawnPlan plan(testing_support::BinFolder() / "test-install", {source.string()},
                                  testing_support::EnvironmentWith({}));
  const fw::FileDescriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
  plan.Redirect(nowhere.get(), STDOUT_FILENO);
  plan.Redirect(nowhere.get(), STDERR_FILENO);
  plan.LeadOwnGroup();
  const pid_t child = plan.Start();
  const auto hidden = [&] {
    std::error_code error;
    for (fs::directory_iterator entry(temp, error), end; !error && entry != end; entry.increment(error)) {
      if (entry->path().filename().string().front() == '.') return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!hidden()) {
    if (testing_support::ReapIfEnded(child)) return false;
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  testing_support::KillGroup(child);
  testing_support::Reap(child);
  return hidden();
}

// Tried: a test-install killed while it copies a large file into the Temp folder, then one that
// installs a font whose name is 255 bytes long, the longest a file system takes. Must hold: the
// hidden copy of the killed one does not outlive the next; the long name installs.
TEST(TestInstall, AKilledCopyIsRemovedByTheNextCallAndTheLongestNameInstalls) {
  testing_support::RegistrySandbox sandbox;
  const auto large = sandbox.dir().Write("src/Large.ttf");
  fs::resize_file(large, 64u << 20);
  fs::create_directories(sandbox.glyphsTemp());
  bool leftBehind = false;
  for (int attempt = 0; attempt < 10 && !leftBehind; ++attempt)
    leftBehind = KillWhileItCopies(large, sandbox.glyphsTemp());
  ASSERT_TRUE(leftBehind) << "no test-install was killed while it copied";

  const std::string longName = std::string(251, 'L') + ".ttf";
  const auto font = sandbox.Font("src/" + longName, "Long", "Long-Regular");
  const auto result = TestInstall({font.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(TempNames(sandbox), std::set<std::string>{longName});
  EXPECT_EQ(RegisteredPaths(FontScope::Session), std::vector<std::string>{(sandbox.glyphsTemp() / longName).string()});
}

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Tried: sources with the set-user-ID, set-group-ID, sticky and world-write bits, copied under
// several umasks. Must hold: the copy has the source's permission bits less the umask and none of
// the three special bits, as a copy that keeps no attributes has.
TEST(TestInstall, ACopysModeIsTheSourcesLessTheUmaskWithoutSpecialBits) {
  struct Case {
    mode_t source;
    std::string umask;
    mode_t copy;
  };
  const Case cases[] = {
      {04777, "077", 0700}, {02775, "002", 0775}, {01666, "027", 0640}, {0644, "022", 0644}, {0604, "000", 0604}};
  testing_support::RegistrySandbox sandbox;
  for (const auto& c : cases) {
    SCOPED_TRACE(Octal(c.source) + " under umask " + c.umask);
    const std::string name = "Mode" + Octal(c.source);
    const auto font = sandbox.Font("src/" + name + ".ttf", name, name + "-Regular");
    ASSERT_EQ(chmod(font.c_str(), c.source), 0);
    const auto result = TestInstallAfter("umask " + c.umask, {font.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    struct stat copied;
    ASSERT_EQ(stat((sandbox.glyphsTemp() / (name + ".ttf")).c_str(), &copied), 0);
    EXPECT_EQ(Octal(copied.st_mode & 07777), Octal(c.copy));
  }
}

// Tried: the list of installed files sent to a full device and to a closed output; a copy larger
// than the file size limit. Must hold: status 1 with the reason each time; the fonts whose list was
// lost are installed all the same; the copy too large leaves nothing in the Temp folder.
TEST(TestInstall, AnOutputThatCannotBeWrittenAndACopyTooLargeEndWithStatusOne) {
  testing_support::RegistrySandbox sandbox;
  for (const std::string output : {"full", "closed"}) {
    SCOPED_TRACE(output);
    const auto font = sandbox.Font("src/" + output + ".ttf", output, output + "-Regular");
    const auto result = TestInstallAfter(output == "full" ? "exec >/dev/full" : "exec >&-", {font.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("the list of installed files cannot be written"), std::string::npos)
        << result.standardError;
    EXPECT_TRUE(fs::exists(sandbox.glyphsTemp() / (output + ".ttf")));
  }
  const auto large = sandbox.dir().Write("src/Large.ttf", std::string(1u << 20, 'x'));
  const auto tooLarge = TestInstallAfter("ulimit -f 64", {large.string()});
  EXPECT_EQ(tooLarge.exitStatus, 1) << "ended by signal " << tooLarge.signal;
  EXPECT_NE(tooLarge.standardError.find(large.string() + ": cannot be copied into"), std::string::npos)
      << tooLarge.standardError;
  EXPECT_EQ(TempNames(sandbox), (std::set<std::string>{"closed.ttf", "full.ttf"}));
  EXPECT_EQ(RegisteredPaths(FontScope::Session).size(), 2u);
}

TEST(TestInstall, AWrongCallIsRefused) {
  testing_support::RegistrySandbox sandbox;
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--scope"}, {"--scope", "process", "a.ttf"}, {"--scope", "session"}}) {
    const auto result = TestInstall(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("usage: test-install"), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
  }
}

}  // namespace
