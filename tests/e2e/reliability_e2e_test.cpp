// The real program under conditions real users meet: hostile Temp trees, metadata tools that
// misbehave, and registries that are crowded or damaged. Each test says what it tries and what must
// hold; all of them run the built program in a sandbox home and answer its dialogs on its input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/font_registry.h"
#include "platform/font_registry_testing.h"
#include "platform/registry_file.h"
#include "tests/support/child_end.h"
#include "tests/support/child_process.h"
#include "tests/support/font_writer.h"
#include "tests/support/sandbox_home.h"
#include "tests/support/scoped_env.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing_support::ChildResult;
using testing_support::SandboxHome;
using testing_support::ScopedEnv;

// "Run", then "Quit" in the result dialog.
constexpr const char* kRunThenQuit = "1\n1\n";

const std::string kDeactivated = "These font files have been deactivated.";
const std::string kNothingFound = "There were no activated font files in the Temp folder.";
const std::string kLogOut = "Log out if the test-installed fonts are still activated.";
const std::string kUnhandled = "was not handled. The application must quit.";

std::set<std::string> SessionFonts() {
  std::set<std::string> paths;
  for (const auto& entry : platform::RegisteredFonts(platform::FontScope::Session)) paths.insert(entry.path);
  return paths;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expects each process to be gone (or dead and waiting to be reaped by whoever inherited it),
// giving the system a moment to clear them away. Answers whether they all went.
bool ExpectGone(const std::vector<pid_t>& processes) {
  const bool allGone = testing_support::AllGone(processes);
  for (const pid_t pid : processes) EXPECT_TRUE(testing_support::Gone(pid)) << pid;
  return allGone;
}

// Gives a signal its default disposition in this process for the lifetime of the object, so that
// a child started meanwhile does not inherit it ignored.
class ScopedSignalDefault {
 public:
  explicit ScopedSignalDefault(int signalNumber) : signal_(signalNumber) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal_, &byDefault, &saved_);
  }
  ~ScopedSignalDefault() { sigaction(signal_, &saved_, nullptr); }
  ScopedSignalDefault(const ScopedSignalDefault&) = delete;
  ScopedSignalDefault& operator=(const ScopedSignalDefault&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

// Writes an executable shell script.
fs::path WriteScript(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  return path;
}

// Writes a font with a PostScript name of its own at `path` (in the Temp folder or below it) and
// returns the path.
fs::path ServedFontFile(const fs::path& path) {
  static int serial = 0;
  const std::string name = "Reliability" + std::to_string(++serial);
  return testing_support::WriteTrueTypeFont(path, name, name + "-Regular");
}

// Runs test-install with `arguments`, given time enough for hundreds of fonts in a slow build.
ChildResult RunTestInstall(const std::vector<std::string>& arguments) {
  testing_support::ChildOptions options;
  options.arguments = arguments;
  options.timeLimit = std::chrono::seconds(60);
  return testing_support::RunChild(testing_support::BinFolder() / "test-install", options);
}

// Test-installs `fonts` (already in the Temp folder) for the session in one call.
void TestInstall(const std::vector<fs::path>& fonts) {
  std::vector<std::string> arguments;
  for (const auto& font : fonts) arguments.push_back(font.string());
  const ChildResult installed = RunTestInstall(arguments);
  ASSERT_EQ(installed.exitStatus, 0) << installed.standardError;
}

// The success report as the terminal shows it: the names (the last found first) one per line, an
// empty line and the log-out advice, then the one Quit button.
std::string SuccessReport(const std::vector<std::string>& namesLastFoundFirst) {
  std::string report = kDeactivated + "\n";
  for (const auto& name : namesLastFoundFirst) report += name + "\n";
  return report + "\n" + kLogOut + "\n  1) Quit\n";
}

void ExpectDeactivated(const ChildResult& run, const std::vector<std::string>& namesLastFoundFirst) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_THAT(run.standardOutput, HasSubstr(SuccessReport(namesLastFoundFirst)));
  EXPECT_EQ(run.standardError, "");
}

void ExpectNothingFound(const ChildResult& run) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_THAT(run.standardOutput, HasSubstr(kNothingFound + "\n" + kLogOut + "\n  1) Quit\n"));
}

// The default handling of an exception: its one-button dialog, and exit status 1.
void ExpectFailureReported(const ChildResult& run, const std::string& className, const std::string& named) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput << run.standardError;
  EXPECT_THAT(run.standardOutput, HasSubstr("An exception of class " + className + " " + kUnhandled + "\n"));
  EXPECT_THAT(run.standardOutput, HasSubstr(named));
  EXPECT_THAT(run.standardOutput, Not(HasSubstr(kDeactivated)));
  EXPECT_THAT(run.standardOutput, Not(HasSubstr(kNothingFound)));
}

// The ways a careless user or another program can leave the session registry or its folder.
enum Damage { kTruncated, kGarbage, kFifo, kEndlessDevice, kOversized, kLinkedFallback, kOpenFolder };

// Damages the registry file at `registry`, whole and valid before, in the way `damage` names (all
// but a linked fallback folder, which stands in place of the registry's folder).
void Spoil(const fs::path& registry, Damage damage) {
  const std::string whole = ReadFile(registry);
  if (damage != kOpenFolder) fs::remove(registry);
  switch (damage) {
    case kTruncated: std::ofstream(registry, std::ios::binary) << whole.substr(0, whole.size() / 2); break;
    case kGarbage: std::ofstream(registry, std::ios::binary) << std::string("\0\xff\xfe garbage\n", 12); break;
    case kFifo: ASSERT_EQ(mkfifo(registry.c_str(), 0600), 0); break;
    case kEndlessDevice: fs::create_symlink("/dev/zero", registry); break;
    case kOversized:
      std::ofstream(registry, std::ios::binary) << whole;
      fs::resize_file(registry, platform::kLargestRegistry + 1);
      break;
    case kOpenFolder: ASSERT_EQ(chmod(registry.parent_path().c_str(), 0777), 0); break;
    case kLinkedFallback: break;
  }
}

TEST(Reliability, HostileFileNamesAreDeactivatedAndReportedAndNothingInThemRuns) {
  // Tried: served fonts whose names hold shell syntax, quotes, a line end, a leading dash and bytes
  // that are not UTF-8. Must hold: each reaches mdls as one argument (else it would not be found
  // activated), each is unregistered and reported by its name, nothing written in a name runs, a
  // byte that is not UTF-8 is shown as U+FFFD, and a control character other than the line feed
  // reaches the terminal only escaped, so that no name drives it.
  SandboxHome sandbox;
  // The program runs in the test's folder: a name that ran as a command would leave its marker
  // there (or in the shell's folder, which is the same).
  const fs::path markers = fs::current_path();
  const std::vector<std::string> markerNames = {"tfd-marker-subst", "tfd-marker-tick", "tfd-marker-semi",
                                                "tfd-marker-and",   "tfd-marker-out",  "tfd-marker-dir"};
  for (const auto& marker : markerNames) fs::remove(markers / marker);
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"quote'single.ttf", "quote'single.ttf"},
      {"quote\"double.ttf", "quote\"double.ttf"},
      {"$(touch tfd-marker-subst).ttf", "$(touch tfd-marker-subst).ttf"},
      {"`touch tfd-marker-tick`.otf", "`touch tfd-marker-tick`.otf"},
      {"semi;touch tfd-marker-semi;.ttf", "semi;touch tfd-marker-semi;.ttf"},
      {"and&&touch tfd-marker-and|>tfd-marker-out.ttf", "and&&touch tfd-marker-and|>tfd-marker-out.ttf"},
      {"$HOME ${PATH} *?[a].ttf", "$HOME ${PATH} *?[a].ttf"},
      {"back\\slash\ttab.ttf", "back\\slash\\x09tab.ttf"},
      {"\x1B]0;owned\x07\x1B[2J x.ttf", "\\x1B]0;owned\\x07\\x1B[2J x.ttf"},
      {"c1-\xC2\x9B"
       "2J del\x7F cr\r.otf",
       "c1-\\x9B"
       "2J del\\x7F cr\\x0D.otf"},
      {"new\nline.ttf", "new\nline.ttf"},
      {"-leading-dash.ttf", "-leading-dash.ttf"},
      {"--.otf", "--.otf"},
      {"latin1-caf\xE9.ttf", "latin1-caf\uFFFD.ttf"},
      {"stray\x80\xFF\xC3.otf", "stray\uFFFD\uFFFD\uFFFD.otf"},
      {"utf8-\xC3\xA9\xE2\x82\xAC.ttf", "utf8-\u00E9\u20AC.ttf"},
      // A hostile folder on the way: only the file's own name is reported.
      {"dir $(touch tfd-marker-dir)\n\xFF/inner.ttf", "inner.ttf"},
  };
  std::vector<fs::path> fonts;
  for (const auto& c : cases) fonts.push_back(ServedFontFile(sandbox.glyphsTemp() / c.name));
  ASSERT_NO_FATAL_FAILURE(TestInstall(fonts));
  ASSERT_EQ(SessionFonts().size(), cases.size());

  const ChildResult run = sandbox.RunDeactivator(kRunThenQuit);

  // Found in byte order of the names (a folder's font where the folder's name stands), reported
  // the last found first.
  std::vector<Case> sorted = cases;
  std::sort(sorted.begin(), sorted.end(), [](const Case& a, const Case& b) { return a.name > b.name; });
  std::vector<std::string> shown;
  for (const auto& c : sorted) shown.push_back(c.shown);
  ExpectDeactivated(run, shown);
  for (const char* control : {"\x1B", "\x07", "\t", "\r", "\x7F", "\xC2\x9B"}) {
    EXPECT_THAT(run.standardOutput, Not(HasSubstr(control)));
  }
  EXPECT_EQ(SessionFonts(), std::set<std::string>());
  for (const auto& marker : markerNames) {
    EXPECT_FALSE(fs::exists(markers / marker)) << marker;
    EXPECT_FALSE(fs::exists(sandbox.glyphsTemp() / marker)) << marker;
  }
}

TEST(Reliability, TenThousandFilesAndAThousandMetadataRunsLeaveTheProgramsDescriptorsAsTheyWere) {
  // Tried: a Temp folder of 10,000 files in 100 sub-folders, of which 1,000 are candidates (each
  // costs one mdls process) and 100 are served fonts. Must hold: the 100 are deactivated and
  // reported, and the program's count of open descriptors, taken by mdls at each of the 1,000
  // runs, is the same at the last run as after the first lookups.
  SandboxHome sandbox;
  constexpr int kFolders = 100, kEmptyCandidates = 9, kNotes = 90;
  std::vector<fs::path> fonts;
  std::vector<std::string> namesLastFoundFirst;
  for (int f = 0; f < kFolders; ++f) {
    char folderName[16], fontName[16];
    std::snprintf(folderName, sizeof folderName, "batch-%02d", f);
    std::snprintf(fontName, sizeof fontName, "font-%02d.ttf", f);
    const fs::path folder = sandbox.glyphsTemp() / folderName;
    fonts.push_back(ServedFontFile(folder / fontName));
    namesLastFoundFirst.insert(namesLastFoundFirst.begin(), fontName);
    // Candidates by name that hold no font, and files that are no candidates at all.
    for (int i = 0; i < kEmptyCandidates; ++i) std::ofstream(folder / ("empty-" + std::to_string(i) + ".ttf"));
    for (int i = 0; i < kNotes; ++i) std::ofstream(folder / ("note-" + std::to_string(i) + ".txt"));
  }
  ASSERT_NO_FATAL_FAILURE(TestInstall(fonts));

  // An mdls first on PATH that writes down how many descriptors the program holds, then hands
  // over to the real tool. The program is the nearest ancestor of that name (the shell between
  // may or may not be there). Right after starting a command the program briefly still holds the
  // pipe's other end and its input; once it holds the descriptor that tells it of the command's
  // end (its information names a Pid), it has closed them and only waits, so the count is taken
  // then.
  const fs::path log = sandbox.dir().path() / "descriptors.log";
  const fs::path fakes = sandbox.dir().path() / "fake-bin";
  WriteScript(fakes / "mdls",
              "p=$PPID\n"
              "for step in 1 2 3; do\n"
              "  read -r _ name _ parent _ < /proc/$p/stat\n"
              "  case \"$name\" in '(test-font-'*) break ;; esac\n"
              "  p=$parent\n"
              "done\n"
              "try=0\n"
              "while [ $try -lt 100000 ]; do\n"
              "  for info in /proc/$p/fdinfo/*; do\n"
              "    while IFS= read -r line; do\n"
              "      case \"$line\" in Pid:*) break 3 ;; esac\n"
              "    done < \"$info\"\n"
              "  done\n"
              "  try=$((try + 1))\n"
              "done\n"
              "n=0\n"
              "for fd in /proc/$p/fd/*; do n=$((n + 1)); done\n"
              "echo \"$name $n\" >> '" +
                  log.string() +
                  "'\n"
                  // The files that hold no font get what the real tool would print
                  // for them, without the cost of starting it.
                  "case \"$1\" in */empty-*.ttf) printf 'kMDItemFSName = \"%s\"\\nkMDItemFSSize = 0\\n' "
                  "\"${1##*/}\"; exit 0 ;; esac\n"
                  "exec '" +
                  (testing_support::BinFolder() / "mdls").string() + "' \"$@\"\n");
  ScopedEnv path("PATH", fakes.string() + ":" + getenv("PATH"));

  const auto start = std::chrono::steady_clock::now();
  const ChildResult run = sandbox.RunDeactivator(kRunThenQuit);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  RecordProperty("run_ms", static_cast<int>(took.count()));
  std::cout << "10,000 files, 1,000 candidates: the run took " << took.count() << " ms\n";

  ExpectDeactivated(run, namesLastFoundFirst);
  EXPECT_EQ(SessionFonts(), std::set<std::string>());

  std::vector<std::string> counts;
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) counts.push_back(line);
  ASSERT_EQ(counts.size(), static_cast<size_t>(kFolders * (1 + kEmptyCandidates)));
  for (const auto& count : counts) EXPECT_THAT(count, testing::StartsWith("(test-font-")) << count;
  // Every run sees the same count, the first (before any font lookup) as much as the last.
  for (size_t i = 1; i < counts.size(); ++i) ASSERT_EQ(counts[i], counts[0]) << "run " << i;
}

TEST(Reliability, FoldersNestedTwoHundredDeepAreWalkedToTheBottom) {
  // Tried: served fonts at the top, in the middle and at the bottom of 200 nested folders. Must
  // hold: all three are deactivated and reported in the walk's order, depth first.
  SandboxHome sandbox;
  fs::path folder = sandbox.glyphsTemp();
  std::vector<fs::path> fonts = {ServedFontFile(folder / "top.ttf")};
  for (int depth = 1; depth <= 200; ++depth) {
    char name[16];
    std::snprintf(name, sizeof name, "level-%03d", depth);
    folder /= name;
    if (depth == 100) fonts.push_back(ServedFontFile(folder / "middle.ttf"));
  }
  fonts.push_back(ServedFontFile(folder / "bottom.ttf"));
  ASSERT_NO_FATAL_FAILURE(TestInstall(fonts));

  const ChildResult run = sandbox.RunDeactivator(kRunThenQuit);

  // Each folder lists "level-..." before the font beside it, so the bottom is found first.
  ExpectDeactivated(run, {"top.ttf", "middle.ttf", "bottom.ttf"});
  EXPECT_EQ(SessionFonts(), std::set<std::string>());
}

TEST(Reliability, AliasCyclesAndDanglingAliasesEndTheWalkAndAreNoFonts) {
  // Tried: aliases that lead back to Temp and to their own folder, aliases that lead nowhere (to a
  // missing file, to a missing folder, to each other), beside two served fonts. Must hold: the run
  // ends, each served font is found and deactivated once, and the aliases count as no font.
  SandboxHome sandbox;
  const fs::path temp = sandbox.glyphsTemp();
  const std::vector<fs::path> fonts = {ServedFontFile(temp / "a" / "font-a.ttf"), ServedFontFile(temp / "z-font.ttf")};
  ASSERT_NO_FATAL_FAILURE(TestInstall(fonts));
  fs::create_directory_symlink("..", temp / "a" / "back-to-temp");
  fs::create_directory_symlink(".", temp / "a" / "itself");
  fs::create_directory_symlink(temp, temp / "a" / "absolute-temp");
  fs::create_symlink("missing.ttf", temp / "dangling.ttf");
  fs::create_directory_symlink("nowhere/", temp / "dangling-folder");
  fs::create_symlink("loop-2.otf", temp / "loop-1.otf");
  fs::create_symlink("loop-1.otf", temp / "loop-2.otf");

  const ChildResult run = sandbox.RunDeactivator(kRunThenQuit, std::nullopt, std::chrono::seconds(30));

  ExpectDeactivated(run, {"z-font.ttf", "font-a.ttf"});
  EXPECT_EQ(SessionFonts(), std::set<std::string>());
}

TEST(Reliability, AnUnreadableSubFolderEndsTheRunWithTheDefaultHandlingAndRemovesNothing) {
  // Tried: as a user who is not root, a Temp folder with a served font, then a sub-folder the user
  // may not read (with a served font in it), then another served font. Must hold: the run ends with
  // the default handling's one-button dialog naming the folder and exit status 1 (never a crash,
  // never a report of success), and no font is unregistered.
  SandboxHome sandbox;
  const fs::path temp = sandbox.glyphsTemp();
  const fs::path locked = temp / "locked";
  const std::vector<fs::path> fonts = {ServedFontFile(temp / "a-font.ttf"), ServedFontFile(locked / "inside.ttf"),
                                       ServedFontFile(temp / "z-font.ttf")};
  ASSERT_NO_FATAL_FAILURE(TestInstall(fonts));
  const auto registered = SessionFonts();
  ASSERT_EQ(registered.size(), 3u);

  // When the tests run as root, the sandbox goes to the user who will run the program.
  if (geteuid() == 0) sandbox.GiveTo(65534, 65534);
  chmod(locked.c_str(), 0);

  const fs::path outputFile = sandbox.dir().path() / "run.out";
  const auto result = testing_support::RunUnprivileged(
      [&] {
        const ChildResult run = sandbox.RunDeactivator(kRunThenQuit, std::nullopt, std::chrono::seconds(30));
        std::ofstream(outputFile, std::ios::binary)
            << (run.timedOut ? "timed out" : std::to_string(run.exitStatus)) << "\n"
            << run.standardOutput;
        return true;
      },
      std::chrono::seconds(40));
  if (geteuid() == 0) sandbox.GiveTo(geteuid(), getegid());
  if (!result.ran) GTEST_SKIP() << result.reason;
  ASSERT_TRUE(result.passed) << result.reason;

  const std::string output = ReadFile(outputFile);
  EXPECT_THAT(output, testing::StartsWith("1\n")) << output;
  EXPECT_THAT(output, HasSubstr("An exception of class IOException " + kUnhandled + "\n")) << output;
  EXPECT_THAT(output, HasSubstr(locked.string()));
  EXPECT_THAT(output, HasSubstr("  1) Quit\n"));
  EXPECT_THAT(output, Not(HasSubstr(kDeactivated)));
  chmod(locked.c_str(), 0700);
  EXPECT_EQ(SessionFonts(), registered);
}

TEST(Reliability, AMisbehavingMetadataToolNeverHangsOrCrashesTheRun) {
  // Tried: an mdls first on PATH that writes 10 MB before the real listing, binary garbage before
  // it or instead of it, a PostScript name that opens and never ends, is killed by a signal after
  // the listing, or calls a command that does not exist. Must hold: the whole output is read (a
  // listing after 10 MB or after garbage still counts), the run ends, and a tool that failed or
  // gave no name makes the file count as not activated, so the run reports nothing found and the
  // font stays registered. The name that never ends is more than the search will try; it reports
  // that in its RegEx error box and finds no name.
  SandboxHome sandbox;
  const fs::path font = ServedFontFile(sandbox.glyphsTemp() / "served.ttf");
  const std::string realMdls = "'" + (testing_support::BinFolder() / "mdls").string() + "' \"$@\"";

  // Every byte value, zero bytes and bytes that are not UTF-8 among them, and no listing.
  std::string garbage(1 << 20, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + i / 253) & 0xff);
  const fs::path garbageFile = sandbox.dir().path() / "garbage.bin";
  std::ofstream(garbageFile, std::ios::binary) << garbage;
  const std::string catGarbage = "cat '" + garbageFile.string() + "'\n";

  struct Case {
    const char* what;
    std::string script;
    bool activated;
    bool regExError = false;  // the search gives up and says so in a box of its own
  };
  const Case cases[] = {
      {"10 MB before the listing", "head -c 10485760 /dev/zero | tr '\\0' '#'\n" + realMdls + "\n", true},
      {"binary garbage before the listing", catGarbage + realMdls + "\n", true},
      {"binary garbage alone", catGarbage, false},
      {"10 MB of garbage alone", "for i in 1 2 3 4 5 6 7 8 9 10; do " + catGarbage + "done\n", false},
      {"a name that never ends, 10 MB long",
       "printf 'com_apple_ats_name_postscript = (\"'\nhead -c 10485760 /dev/zero | tr '\\0' x\n", false, true},
      {"killed by a signal after the listing", realMdls + "\nkill -KILL $$\n", false},
      {"a command that does not exist", "no-such-metadata-tool-here \"$@\"\n", false},
  };
  const fs::path fakes = sandbox.dir().path() / "fake-bin";
  ScopedEnv path("PATH", fakes.string() + ":" + getenv("PATH"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (SessionFonts().empty()) {
      ASSERT_NO_FATAL_FAILURE(TestInstall({font}));
    }
    WriteScript(fakes / "mdls", c.script);

    // The RegEx error box takes an answer of its own, between "Run" and "Quit".
    const ChildResult run =
        sandbox.RunDeactivator(c.regExError ? "1\n1\n1\n" : kRunThenQuit, std::nullopt, std::chrono::seconds(30));

    EXPECT_EQ(run.standardOutput.find("RegEx error: \n") != std::string::npos, c.regExError) << run.standardOutput;
    if (c.activated) {
      ExpectDeactivated(run, {"served.ttf"});
      EXPECT_EQ(SessionFonts(), std::set<std::string>());
    } else {
      ExpectNothingFound(run);
      EXPECT_EQ(SessionFonts(), std::set<std::string>{font.string()});
    }
  }
}

TEST(Reliability, ASmallCollectionOfOneLongNamedFaceRepeatedKeepsTheRunSmall) {
  // Tried: a 130 KB collection whose 4,000 face offsets all point at one face with a family name
  // of 20,000 characters, test-installed. Listing that face 4,000 times made mdls print 80 MB,
  // which the program held several times over. Must hold: the file is deactivated as any other,
  // and neither the program nor the mdls it ran grew past 100 MB on the way.
  SandboxHome sandbox;
  const testing_support::FontNaming face{std::string(20000, 'F'), "Repeated-Regular", "Regular", "Repeated"};
  const fs::path font = testing_support::WriteFontFile(
      sandbox.glyphsTemp() / "repeated.ttf",
      testing_support::CollectionClaimingFaces(face, 4000, testing_support::OtherFaceOffsets::kFirstFace));
  ASSERT_NO_FATAL_FAILURE(TestInstall({font}));

  const ChildResult run = sandbox.RunDeactivator(kRunThenQuit);

  ExpectDeactivated(run, {"repeated.ttf"});
  EXPECT_EQ(SessionFonts(), std::set<std::string>());
  EXPECT_LT(run.peakMemoryKiB, 100 * 1024);
}

TEST(Reliability, AHangingMetadataToolIsStoppedAtItsTimeOutAndTheRunGoesOn) {
  // Tried: an mdls first on PATH that, for one file, starts a helper and waits for it forever;
  // for the file after it, the real tool. Must hold: the run ends (the framework's Shell gives up
  // after its minute), the tool and its helper are gone, the hung file counts as not activated
  // and stays registered, and the next file is deactivated as usual.
  SandboxHome sandbox;
  const fs::path hangs = ServedFontFile(sandbox.glyphsTemp() / "hangs.ttf");
  const fs::path works = ServedFontFile(sandbox.glyphsTemp() / "works.ttf");
  ASSERT_NO_FATAL_FAILURE(TestInstall({hangs, works}));
  const fs::path pids = sandbox.dir().path() / "hung-pids";
  const fs::path fakes = sandbox.dir().path() / "fake-bin";
  WriteScript(fakes / "mdls",
              "case \"$1\" in\n"
              "  *hangs.ttf) sleep 3600 & echo $$ $! > '" +
                  pids.string() +
                  "'; wait ;;\n"
                  "  *) exec '" +
                  (testing_support::BinFolder() / "mdls").string() +
                  "' \"$@\" ;;\n"
                  "esac\n");
  ScopedEnv path("PATH", fakes.string() + ":" + getenv("PATH"));

  const ChildResult run = sandbox.RunDeactivator(kRunThenQuit, std::nullopt, std::chrono::seconds(150));
  ExpectDeactivated(run, {"works.ttf"});
  EXPECT_EQ(SessionFonts(), std::set<std::string>{hangs.string()});

  // The tool and its helper were killed; give the system a moment to clear them away.
  std::istringstream hung(ReadFile(pids));
  pid_t tool = 0, helper = 0;
  ASSERT_TRUE(hung >> tool >> helper) << "the hanging tool never ran";
  ExpectGone({tool, helper});
}

TEST(Reliability, AStopSignalEndsTheRunningToolWithItsHelperAndThenTheProgramAsItAsks) {
  // Tried: an mdls first on PATH that starts a helper, then sends the program a stop signal and
  // waits for the helper forever. Must hold: the program ends at once, by that signal (status
  // 128 + n to a shell), and the tool and its helper go with it instead of being left behind.
  SandboxHome sandbox;
  fs::create_directories(sandbox.glyphsTemp());
  std::ofstream(sandbox.glyphsTemp() / "hangs.ttf");  // a candidate by its name is enough
  const fs::path pids = sandbox.dir().path() / "hung-pids";
  const fs::path fakes = sandbox.dir().path() / "fake-bin";
  ScopedEnv path("PATH", fakes.string() + ":" + getenv("PATH"));
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    fs::remove(pids);
    // The tool is started directly, so its parent is the program.
    WriteScript(fakes / "mdls", "sleep 3600 & echo $$ $! > '" + pids.string() +
                                    "'\n"
                                    "kill -" +
                                    std::to_string(signalNumber) +
                                    " $PPID\n"
                                    "wait\n");
    // The program meets the signal as a program started from a terminal does, whatever this test
    // process was started with.
    const ScopedSignalDefault byDefault(signalNumber);

    const ChildResult run = sandbox.RunDeactivator(kRunThenQuit, std::nullopt, std::chrono::seconds(30));

    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, signalNumber) << run.exitStatus << run.standardOutput << run.standardError;
    std::istringstream hung(ReadFile(pids));
    pid_t tool = 0, helper = 0;
    ASSERT_TRUE(hung >> tool >> helper) << "the hanging tool never ran";
    // Left behind, they would wait for an hour: the tool leads their group.
    if (!ExpectGone({tool, helper})) kill(-tool, SIGKILL);
  }
}

TEST(Reliability, TheProgramsOwnMetadataToolIsFoundWhereverItIsInstalled) {
  // Tried: the program and its mdls installed in folders whose paths hold a colon (which splits
  // an entry of PATH), blanks and quotes, with no mdls on PATH; and a PATH with an empty entry
  // (the current folder, which holds no mdls either), as `PATH=$PATH:$EXTRA` leaves it. Must hold:
  // the program's own mdls is found beside it, so the served font is found activated and
  // deactivated.
  const struct {
    std::string folderName;
    std::string path;
  } cases[] = {
      {"in:stalled", "/usr/bin:/bin"}, {"in stalled 'here'", "/usr/bin:/bin"},
      {":", "/usr/bin:/bin"},          {"installed", "/usr/bin:/bin:"},
      {"installed", "::/bin"},         {"installed", ":"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folderName + " with PATH " + c.path);
    SandboxHome sandbox;
    ASSERT_NO_FATAL_FAILURE(TestInstall({ServedFontFile(sandbox.glyphsTemp() / "served.ttf")}));
    const fs::path installed = sandbox.dir().path() / c.folderName;
    fs::create_directories(installed);
    for (const char* program : {"test-font-deactivator", "mdls"}) {
      fs::copy_file(testing_support::BinFolder() / program, installed / program);
    }
    // Started from the sandbox's own folder, so that the current folder is known to hold no mdls.
    testing_support::ChildOptions options;
    options.arguments = {"-c", "cd \"$1\" && exec \"$0\"", (installed / "test-font-deactivator").string(),
                         sandbox.dir().path().string()};
    options.environment = {{"PATH", c.path},
                           {"LANGUAGE", std::nullopt},
                           {"LC_ALL", std::nullopt},
                           {"LC_MESSAGES", std::nullopt},
                           {"LANG", std::nullopt}};
    options.standardInput = kRunThenQuit;
    options.timeLimit = std::chrono::seconds(30);

    const ChildResult run = testing_support::RunChild("/bin/sh", options);

    ExpectDeactivated(run, {"served.ttf"});
    EXPECT_EQ(SessionFonts(), std::set<std::string>());
  }
}

TEST(Reliability, AnOutputThatCannotBeWrittenEndsTheRunBeforeItTouchesAnything) {
  // Tried: the program's standard output is a full device, or a pipe whose reader has gone before
  // the program starts, so not even the question can be shown. Must hold: the program is not
  // ended by the broken pipe; nothing is unregistered, the failure is said on the standard error,
  // and the status is 1.
  SandboxHome home;
  const auto font = ServedFontFile(home.glyphsTemp() / "Kept.ttf");
  TestInstall({font});
  const auto before = SessionFonts();
  ASSERT_EQ(before.size(), 1u);
  const fs::path gone = home.dir().path() / "reader-gone";
  const fs::path status = home.dir().path() / "status";
  struct Case {
    const char* what;
    std::string script;  // runs the program, "$0", and exits with its status
  };
  const Case cases[] = {
      {"a full device", "exec \"$0\" >/dev/full"},
      // The reader closes its end and says so; only then is the program started.
      {"a pipe without a reader",
       "{ while [ ! -e \"$1\" ]; do sleep 0.01; done; \"$0\"; echo $? > \"$2\"; } | { exec 0<&-; : > \"$1\"; }\n"
       "exit \"$(cat \"$2\")\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ChildOptions options;
    options.arguments = {"-c", c.script, (testing_support::BinFolder() / "test-font-deactivator").string(),
                         gone.string(), status.string()};
    options.standardInput = kRunThenQuit;
    const ChildResult run = testing_support::RunChild("/bin/sh", options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_THAT(run.standardError, HasSubstr("The terminal's output cannot be written to."));
    EXPECT_EQ(SessionFonts(), before);
  }
}

TEST(Reliability, AHundredThousandAboutAnswersNeedNoMoreMemoryThanAThousand) {
  // Tried: the About item chosen 1,000 and then 100,000 times at the question, then "Don't Run".
  // Must hold: the program keeps nothing for each answer, so its peak memory is the same within a
  // few megabytes (a record of each answer's message sends would add about 19 MB).
  SandboxHome home;
  // Under AddressSanitizer freed memory is held back for a while; here it is to be reused at once.
  const char* sanitizerOptions = getenv("ASAN_OPTIONS");
  ScopedEnv noQuarantine("ASAN_OPTIONS",
                         std::string(sanitizerOptions ? sanitizerOptions : "") + ":quarantine_size_mb=0");
  const fs::path report = home.dir().path() / "peak";
  const auto peakKilobytesAfter = [&](int answers) {
    testing_support::ChildOptions options;
    options.arguments = {report.string(), (testing_support::BinFolder() / "test-font-deactivator").string()};
    options.environment = {
        {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
    for (int i = 0; i < answers; ++i) options.standardInput += "About test-font-deactivator\n";
    options.standardInput += "2\n";
    options.timeLimit = std::chrono::seconds(120);
    const ChildResult run = testing_support::RunChild(testing_support::BinFolder() / "peak-memory", options);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string panel = "\nAbout test-font-deactivator\n  test-font-deactivator\n";
    std::size_t panels = 0;
    for (auto at = run.standardOutput.find(panel); at != std::string::npos; at = run.standardOutput.find(panel, at + 1))
      ++panels;
    EXPECT_EQ(panels, static_cast<std::size_t>(answers));
    return std::stol(ReadFile(report));
  };
  const long few = peakKilobytesAfter(1000);
  const long many = peakKilobytesAfter(100000);
  EXPECT_GT(few, 0);
  EXPECT_LT(many - few, 6 * 1024) << few << " KB after 1,000 answers, " << many << " KB after 100,000";
}

TEST(Reliability, ARegistryThatCannotBeChangedFailsEveryFileAndIsLeftAsItWas) {
  // Tried: seven test-installed fonts, and a session registry that the run can read but not
  // change: a folder has taken its lock file's place, or the run has a file-size limit (ulimit -f)
  // smaller than any new version of it. Must hold: the program is not ended by the limit's signal;
  // every file is tried, each is reported as not deactivated (the last found first) and the
  // status is 0; the reason goes to the standard error, one line a file; the registry is byte for
  // byte as it was, and no unfinished new version of it is left beside it.
  struct Case {
    const char* what;
    std::function<void(const fs::path& registry)> spoil;
    std::string script;  // runs the program, "$0"
    std::string reason;
  };
  const Case cases[] = {
      {"a folder in place of the lock file",
       [](const fs::path& registry) {
         fs::remove(registry.string() + ".lock");
         fs::create_directory(registry.string() + ".lock");
       },
       "exec \"$0\"", "lock file cannot be opened: Is a directory"},
      {"a file-size limit smaller than the registry", [](const fs::path&) {}, "ulimit -f 1 && exec \"$0\"",
       "(the new version) cannot be written: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxHome sandbox;
    std::vector<fs::path> fonts;
    std::string failedNames;
    for (int i = 1; i <= 7; ++i) {
      // Long names make each entry long, so that the registry outgrows the smallest limit even
      // with one entry fewer.
      const std::string name = "Font " + std::to_string(i) + " " + std::string(100, 'x') + ".ttf";
      fonts.push_back(ServedFontFile(sandbox.glyphsTemp() / name));
      failedNames = name + "\n" + failedNames;
    }
    ASSERT_NO_FATAL_FAILURE(TestInstall(fonts));
    const fs::path registry = platform::RegistryFilePath(platform::FontScope::Session);
    c.spoil(registry);
    const std::string contents = ReadFile(registry);
    ASSERT_GT(contents.size(), 2048u);

    testing_support::ChildOptions options;
    options.arguments = {"-c", c.script, (testing_support::BinFolder() / "test-font-deactivator").string()};
    options.environment = {
        {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
    options.standardInput = kRunThenQuit;
    options.timeLimit = std::chrono::seconds(60);
    const ChildResult run = testing_support::RunChild("/bin/sh", options);

    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
    EXPECT_THAT(run.standardOutput,
                HasSubstr("\nThere was a font file that could not be deactivated.\n" + failedNames + "  1) Quit\n"));
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 7) << run.standardError;
    EXPECT_THAT(run.standardError, HasSubstr(c.reason));
    EXPECT_EQ(ReadFile(registry), contents);
    EXPECT_FALSE(fs::exists(registry.string() + ".new"));
  }
}

TEST(Reliability, EightTestInstallsAtOnceLoseNoEntry) {
  // Tried: 8 test-install processes started together, each registering 100 fonts of its own for
  // the session. Must hold: every one ends with success, and the session registry then holds all
  // 800 fonts, each once.
  SandboxHome sandbox;
  constexpr int kProcesses = 8, kFontsEach = 100;
  std::vector<std::vector<std::string>> arguments(kProcesses);
  std::set<std::string> expected;
  for (int p = 0; p < kProcesses; ++p) {
    for (int f = 0; f < kFontsEach; ++f) {
      const std::string name = "p" + std::to_string(p) + "-f" + std::to_string(f) + ".ttf";
      arguments[p].push_back(ServedFontFile(sandbox.dir().path() / "staging" / name).string());
      expected.insert((sandbox.glyphsTemp() / name).string());
    }
  }

  std::vector<ChildResult> results(kProcesses);
  {
    std::vector<std::thread> installs;
    for (int p = 0; p < kProcesses; ++p) {
      installs.emplace_back([&, p] { results[p] = RunTestInstall(arguments[p]); });
    }
    for (auto& install : installs) install.join();
  }
  for (int p = 0; p < kProcesses; ++p) {
    EXPECT_EQ(results[p].exitStatus, 0) << "process " << p << ": " << results[p].standardError;
  }
  const auto entries = platform::RegisteredFonts(platform::FontScope::Session);
  std::set<std::string> registered;
  for (const auto& entry : entries) registered.insert(entry.path);
  EXPECT_EQ(entries.size(), expected.size());
  EXPECT_EQ(registered, expected);
}

TEST(Reliability, SameNameTestInstallsAtOnceLeaveOneWinnerWhoseFileTheRegistryDescribes) {
  // Tried: six test-install processes started together, each with a different font of one file
  // name, in several rounds (the font in the Temp folder is unregistered between them). Must hold:
  // in each round one wins and the others are refused with a reason; the Temp folder holds the
  // winner's font and nothing else, and the registry lists that font; at the end the program finds
  // it activated and deactivates it.
  SandboxHome sandbox;
  constexpr int kProcesses = 6, kRounds = 6;
  std::vector<fs::path> sources;
  for (int p = 0; p < kProcesses; ++p) {
    const std::string name = "SameName" + std::to_string(p);
    sources.push_back(testing_support::WriteTrueTypeFont(sandbox.dir().path() / ("s" + std::to_string(p)) / "same.ttf",
                                                         name, name + "-Regular"));
  }
  const fs::path copy = sandbox.glyphsTemp() / "same.ttf";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<ChildResult> results(kProcesses);
    {
      std::vector<std::thread> installs;
      for (int p = 0; p < kProcesses; ++p) {
        installs.emplace_back([&, p] { results[p] = RunTestInstall({sources[p].string()}); });
      }
      for (auto& install : installs) install.join();
    }
    int winner = -1;
    for (int p = 0; p < kProcesses; ++p) {
      if (results[p].exitStatus == 0) {
        EXPECT_EQ(winner, -1) << "two calls won";
        winner = p;
      } else {
        EXPECT_EQ(results[p].exitStatus, 1);
        EXPECT_THAT(results[p].standardError, HasSubstr(copy.string() + " is registered already"));
      }
    }
    ASSERT_NE(winner, -1) << "no call won";
    EXPECT_EQ(ReadFile(copy), ReadFile(sources[winner]));
    const auto entries = platform::RegisteredFonts(platform::FontScope::Session);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, copy.string());
    EXPECT_EQ(entries[0].postScriptNames, std::vector<std::string>{"SameName" + std::to_string(winner) + "-Regular"});
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(sandbox.glyphsTemp())) names.insert(entry.path().filename());
    EXPECT_EQ(names, std::set<std::string>{"same.ttf"});
    if (round + 1 < kRounds) {
      ASSERT_TRUE(platform::UnregisterFontFile(copy.string(), platform::FontScope::Session).succeeded);
    }
  }
  ExpectDeactivated(sandbox.RunDeactivator(kRunThenQuit), {"same.ttf"});
  EXPECT_EQ(SessionFonts(), std::set<std::string>());
}

TEST(Reliability, AnInstallInPlaceRacingACopyOfItsNameLeavesOneRegistrationThatDescribesTheFile) {
  // Tried: in several rounds, an older font lying in the Temp folder installed where it is for the
  // persistent scope while a newer font of its name is copied there for the session, both started
  // together. Must hold: in each round one wins and the other is refused; the file then has one
  // registration across the two registries, and it names the font the file holds.
  SandboxHome sandbox;
  constexpr int kRounds = 8;
  const fs::path copy = sandbox.glyphsTemp() / "raced.ttf";
  const auto newer = testing_support::WriteTrueTypeFont(sandbox.dir().path() / "src" / "raced.ttf", "RacedNewer",
                                                        "RacedNewer-Regular");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(copy);
    testing_support::WriteTrueTypeFont(copy, "RacedOlder", "RacedOlder-Regular");
    ChildResult inPlace, copied;
    {
      std::thread first([&] { inPlace = RunTestInstall({"--scope", "persistent", copy.string()}); });
      std::thread second([&] { copied = RunTestInstall({newer.string()}); });
      first.join();
      second.join();
    }
    EXPECT_EQ(inPlace.exitStatus + copied.exitStatus, 1) << inPlace.standardError << copied.standardError;
    std::vector<platform::RegisteredFont> entries;
    for (const auto scope : {platform::FontScope::Session, platform::FontScope::Persistent}) {
      for (const auto& entry : platform::RegisteredFonts(scope)) entries.push_back(entry);
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, copy.string());
    const bool holdsNewer = ReadFile(copy) == ReadFile(newer);
    EXPECT_EQ(entries[0].postScriptNames,
              std::vector<std::string>{holdsNewer ? "RacedNewer-Regular" : "RacedOlder-Regular"});
    for (const auto scope : {platform::FontScope::Session, platform::FontScope::Persistent}) {
      platform::UnregisterFontFile(copy.string(), scope);
    }
  }
}

TEST(Reliability, ADamagedOrRefusedRegistryIsReportedNamingItAndIsLeftAsItWas) {
  // Tried: a session registry cut short, one overwritten with garbage, a FIFO in its place, a link
  // in its place to an endless device, a sparse file in its place larger than any registry, (with
  // no runtime folder set) a fallback registry folder that is a symbolic link, and a registry
  // folder in the runtime folder that others may write to. Must hold: the program's run and a
  // test-install each end at once; the run with the default handling's dialog naming the file or
  // folder and exit status 1, never a crash and never a report; test-install with exit status 1
  // and the same name. The registry and its folder are left as they were, so no entry is lost.
  const std::pair<const char*, Damage> cases[] = {
      {"truncated", kTruncated},
      {"garbage", kGarbage},
      {"FIFO", kFifo},
      {"link to /dev/zero", kEndlessDevice},
      {"sparse file over the size", kOversized},
      {"fallback folder is a link", kLinkedFallback},
      {"runtime registry folder open to others", kOpenFolder},
  };
  for (const auto& [what, damage] : cases) {
    SCOPED_TRACE(what);
    SandboxHome sandbox;
    const fs::path a = ServedFontFile(sandbox.glyphsTemp() / "a.ttf");
    const fs::path b = ServedFontFile(sandbox.glyphsTemp() / "b.ttf");
    const fs::path c = ServedFontFile(sandbox.dir().path() / "src" / "c.ttf");

    std::optional<ScopedEnv> noRuntimeFolder;
    fs::path named;
    if (damage == kLinkedFallback) {
      noRuntimeFolder.emplace("XDG_RUNTIME_DIR", std::nullopt);
      named = sandbox.temp() / ("font-registry-" + std::to_string(geteuid()));
      fs::create_directory(sandbox.dir().path() / "elsewhere");
      chmod((sandbox.dir().path() / "elsewhere").c_str(), 0700);
      fs::create_directory_symlink(sandbox.dir().path() / "elsewhere", named);
    } else {
      ASSERT_NO_FATAL_FAILURE(TestInstall({a, b}));
      named = platform::RegistryFilePath(platform::FontScope::Session);
      ASSERT_NO_FATAL_FAILURE(Spoil(named, damage));
      if (damage == kOpenFolder) named = named.parent_path();
    }
    struct stat before;
    ASSERT_EQ(lstat(named.c_str(), &before), 0);
    const std::string contents = S_ISREG(before.st_mode) && damage != kOversized ? ReadFile(named) : "";

    const ChildResult run = sandbox.RunDeactivator(kRunThenQuit);
    const ChildResult install = RunTestInstall({c.string()});

    ExpectFailureReported(run, "FontRegistryException", named.string());
    EXPECT_FALSE(install.timedOut);
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_THAT(install.standardError, HasSubstr(named.string()));
    EXPECT_FALSE(fs::exists(sandbox.glyphsTemp() / "c.ttf"));
    struct stat after;
    ASSERT_EQ(lstat(named.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    if (damage == kLinkedFallback) {
      EXPECT_TRUE(fs::is_empty(sandbox.dir().path() / "elsewhere"));
    }
    if (!contents.empty()) {
      EXPECT_EQ(ReadFile(named), contents);
    }
  }
}

}  // namespace
