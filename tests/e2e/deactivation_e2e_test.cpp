// The whole road as the user travels it: fonts test-installed with the real test-install into a
// sandbox home, the real program asked on its standard input, and afterwards the texts it showed,
// its exit status and the fonts still registered for the session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font_registry.h"
#include "platform/font_registry_testing.h"
#include "tests/support/font_writer.h"
#include "tests/support/sandbox_home.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using platform::FontScope;
using testing::HasSubstr;
using testing_support::ChildResult;
using testing_support::SandboxHome;

const std::string kProgramName = "test-font-deactivator";
// The prompt and the end of its line. The answers come from a pipe, which echoes nothing, so the
// terminal ends the prompt's line itself once the answer is read (or the input has ended), and the
// output always ends with a line end.
const std::string kDialogPromptLine =
    "Answer with a button's number or caption, or choose a menu item by its text or shortcut: \n";
const std::string kMenuBar = "Menu bar:\n  File\n    About " + kProgramName + "\n    Quit    Cmd+Q\n";
const std::string kAdvice = "Log out if the test-installed fonts are still activated.";

// A dialog as the terminal shows it: an empty line, the message, the explanation (when there is
// one), the numbered buttons, and the prompt's line.
std::string Dialog(const std::string& message, const std::string& explanation,
                   const std::vector<std::string>& buttons) {
  std::string shown = "\n" + message + "\n";
  if (!explanation.empty()) shown += explanation + "\n";
  for (std::size_t i = 0; i < buttons.size(); ++i) shown += "  " + std::to_string(i + 1) + ") " + buttons[i] + "\n";
  return shown + kDialogPromptLine;
}

const std::string kQuestion =
    Dialog("Deactivate the test-installed fonts with Glyphs 3.", "", {"Run", "Don\u2019t Run"});

std::string ResultDialog(const std::string& message, const std::string& explanation) {
  return Dialog(message, explanation, {"Quit"});
}

// What the terminal shows for a run that is answered "Run" and then "Quit": the menu bar, the
// question and the one result.
std::string RunTranscript(const std::string& message, const std::string& explanation) {
  return kMenuBar + kQuestion + ResultDialog(message, explanation);
}

// The files registered at `scope`, by the canonical path that identifies each, sorted.
std::vector<std::string> Registered(FontScope scope) {
  std::vector<std::string> paths;
  for (const auto& font : platform::RegisteredFonts(scope)) paths.push_back(font.canonicalPath);
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> Canonical(std::vector<fs::path> files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(fs::canonical(file).string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Puts a generated font into the Temp folder (at `relative` below it) and test-installs it there.
fs::path Install(const SandboxHome& home, const fs::path& relative, const std::string& postScriptName,
                 const std::string& scope = "session") {
  const fs::path file = home.glyphsTemp() / relative;
  testing_support::WriteTrueTypeFont(file, postScriptName + " Family", postScriptName);
  const auto installed = home.TestInstall({"--scope", scope, file.string()});
  EXPECT_EQ(installed.exitStatus, 0) << installed.standardError;
  return file;
}

void ExpectEnded(const ChildResult& result, int status) {
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, status) << result.standardOutput << result.standardError;
  EXPECT_EQ(result.standardError, "");
}

// Any answer but "Run" ends the program at once: nothing is looked up or unregistered, and the
// question is the only dialog.
TEST(Deactivation, AnythingButRunQuitsAndLeavesEveryFontRegistered) {
  SandboxHome home;
  const auto fonts = {Install(home, "One.ttf", "DeclineOne"), Install(home, "sub/Two.otf", "DeclineTwo")};
  struct Case {
    std::string input;
    std::string transcript;
  };
  const Case cases[] = {
      {"2\n", kMenuBar + kQuestion},
      {"don't run\n", kMenuBar + kQuestion},
      {"2", kMenuBar + kQuestion},  // the last answer needs no line end
      {"", kMenuBar + kQuestion},   // the end of the input closes the dialog with no button
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input: " + c.input);
    const auto result = home.RunDeactivator(c.input);
    ExpectEnded(result, 0);
    EXPECT_EQ(result.standardOutput, c.transcript);
    EXPECT_EQ(Registered(FontScope::Session), Canonical(fonts));
  }
}

// The four outcomes of a run and what each leaves registered.
TEST(Deactivation, EachTempFolderGivesItsOneOutcome) {
  struct Case {
    std::string name;
    // Prepares the sandbox; gives the files that must still be registered for the session after
    // the run.
    std::function<std::vector<fs::path>(const SandboxHome&)> prepare;
    std::string message;
    std::string explanation;
  };
  const std::string noTemp = "The Temp folder did not exist.";
  const std::string noneFound = "There were no activated font files in the Temp folder.";
  const std::string deactivated = "These font files have been deactivated.";

  const Case cases[] = {
      {"no Glyphs 3 folder", [](const SandboxHome&) { return std::vector<fs::path>{}; }, noTemp, kAdvice},
      {"a Glyphs 3 folder without Temp",
       [](const SandboxHome& home) {
         fs::create_directories(home.glyphsTemp().parent_path());
         // A font served from beside the Temp folder is not the editor's.
         const auto beside = home.Font("data/Glyphs 3/Beside.ttf", "Beside", "Beside");
         EXPECT_TRUE(platform::RegisterFontFile(beside.string(), FontScope::Session).succeeded);
         return std::vector<fs::path>{beside};
       },
       noTemp, kAdvice},
      {"an empty Temp folder",
       [](const SandboxHome& home) {
         fs::create_directories(home.glyphsTemp());
         return std::vector<fs::path>{};
       },
       noneFound, kAdvice},
      {"fonts in Temp, none of them served",
       [](const SandboxHome& home) {
         // Never registered; named like a font the machine serves from elsewhere; not a font at all.
         home.Font("data/Glyphs 3/Temp/Unserved.ttf", "Unserved", "Unserved");
         home.Font("data/Glyphs 3/Temp/sub/DejaVu.ttf", "DejaVu Sans", "DejaVuSans");
         std::ofstream(home.glyphsTemp() / "notes.ttf") << "not a font\n";
         return std::vector<fs::path>{};
       },
       noneFound, kAdvice},
      {"three served fonts, one in a sub-folder",
       [](const SandboxHome& home) {
         // Found depth-first in the order of their names: Alpha, the folder Beta, Gamma.
         Install(home, "Alpha.ttf", "Alpha");
         Install(home, "Beta/Beta.otf", "Beta");
         Install(home, "Gamma.ttf", "Gamma");
         return std::vector<fs::path>{};
       },
       deactivated, "Gamma.ttf\nBeta.otf\nAlpha.ttf\n\n" + kAdvice},
      {"two served files of the same name in different sub-folders",
       [](const SandboxHome& home) {
         Install(home, "a/Same.ttf", "SameA");
         Install(home, "b/Same.ttf", "SameB");
         return std::vector<fs::path>{};
       },
       deactivated, "Same.ttf\nSame.ttf\n\n" + kAdvice},
      {"Temp is an alias of a folder elsewhere",
       [](const SandboxHome& home) {
         fs::create_directories(home.glyphsTemp().parent_path());
         fs::create_directories(home.glyphsTemp().parent_path().parent_path() / "Elsewhere");
         fs::create_symlink("../Elsewhere", home.glyphsTemp());
         Install(home, "Linked.ttf", "Linked");
         return std::vector<fs::path>{};
       },
       deactivated, "Linked.ttf\n\n" + kAdvice},
      {"Temp is an alias of a served font file",
       [](const SandboxHome& home) {
         const auto file = home.Font("data/Glyphs 3/Solo.ttf", "Solo", "Solo");
         fs::create_symlink("Solo.ttf", home.glyphsTemp());
         // test-install cannot copy into a Temp that is a file, so the file is registered directly.
         EXPECT_TRUE(platform::RegisterFontFile(file.string(), FontScope::Session).succeeded);
         return std::vector<fs::path>{};
       },
       deactivated, "Solo.ttf\n\n" + kAdvice},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SandboxHome home;
    const auto stillRegistered = c.prepare(home);
    const auto result = home.RunDeactivator("1\n1\n");
    ExpectEnded(result, 0);
    EXPECT_EQ(result.standardOutput, RunTranscript(c.message, c.explanation));
    EXPECT_EQ(Registered(FontScope::Session), Canonical(stillRegistered));
  }
}

TEST(Deactivation, ASecondRunFindsNothingLeft) {
  SandboxHome home;
  Install(home, "Alpha.ttf", "Alpha");
  Install(home, "sub/Beta.otf", "Beta");
  const auto first = home.RunDeactivator("1\n1\n");
  ExpectEnded(first, 0);
  EXPECT_THAT(first.standardOutput, HasSubstr("These font files have been deactivated."));

  const auto second = home.RunDeactivator("1\n1\n");
  ExpectEnded(second, 0);
  EXPECT_EQ(second.standardOutput, RunTranscript("There were no activated font files in the Temp folder.", kAdvice));
}

// A file that is served but not registered for the session cannot be deactivated: only the files
// that failed are reported, the last found first, one a line; the files around them are
// unregistered all the same.
TEST(Deactivation, OnlyTheFailuresAreReportedAndTheOthersAreStillUnregistered) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fonts;  // file below Temp, scope; found in this order
    std::string failedNames;
  };
  const Case cases[] = {
      {"one of three fails",
       {{"Alpha.ttf", "session"}, {"sub/Kept.ttf", "persistent"}, {"Zulu.otf", "session"}},
       "Kept.ttf"},
      {"two of four fail",
       {{"Alpha.ttf", "persistent"}, {"Bravo.ttf", "session"}, {"sub/Kept.otf", "persistent"}, {"Zulu.otf", "session"}},
       "Kept.otf\nAlpha.ttf"},
      {"all fail", {{"Alpha.ttf", "persistent"}, {"Bravo.otf", "persistent"}}, "Bravo.otf\nAlpha.ttf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SandboxHome home;
    std::vector<fs::path> persistent;
    int serial = 0;
    for (const auto& [relative, scope] : c.fonts) {
      const auto file = Install(home, relative, "Failing" + std::to_string(++serial), scope);
      if (scope == "persistent") persistent.push_back(file);
    }
    const auto result = home.RunDeactivator("1\n1\n");
    ExpectEnded(result, 0);
    EXPECT_EQ(result.standardOutput,
              RunTranscript("There was a font file that could not be deactivated.", c.failedNames));
    EXPECT_EQ(Registered(FontScope::Session), std::vector<std::string>{});
    EXPECT_EQ(Registered(FontScope::Persistent), Canonical(persistent));
  }
}

// In Japanese every text of the program is Japanese, and the About item, listed where the prompt
// names the menu items, reads "<name> について".
TEST(Deactivation, SpeaksJapaneseWhenTheLanguageIsJapanese) {
  SandboxHome home;
  Install(home, "sub/One.ttf", "One");
  const auto result = home.RunDeactivator("?\n1\n1\n", "ja_JP.UTF-8");
  ExpectEnded(result, 0);
  const std::string expected =
      "Menu bar:\n  ファイル\n    " + kProgramName + " について\n    Quit    Cmd+Q\n" +
      Dialog("Glyphs 3でテストインストールしたフォントを無効にします。", "", {"実行", "実行しない"}) +
      "Answer with 1 or 2, or with a caption (実行, 実行しない); or choose a menu item (" + kProgramName +
      " について, Quit, Cmd+Q).\n" + kDialogPromptLine +
      Dialog("次のフォントファイルを無効にしました。",
             "One.ttf\n\nテストインストールしたフォントがまだ有効な場合は、ログアウトしてください。", {"終了"});
  EXPECT_EQ(result.standardOutput, expected);
  EXPECT_EQ(Registered(FontScope::Session), std::vector<std::string>{});
}

// The English label is "About <name>", and the item is chosen by it.
TEST(Deactivation, TheAboutItemCarriesTheProgramsName) {
  SandboxHome home;
  const auto result = home.RunDeactivator("?\nabout " + kProgramName + "\n2\n");
  ExpectEnded(result, 0);
  EXPECT_THAT(result.standardOutput, HasSubstr("or choose a menu item (About " + kProgramName + ", Quit, Cmd+Q).\n"));
  EXPECT_THAT(result.standardOutput,
              HasSubstr("\nAbout " + kProgramName + "\n  " + kProgramName + "\n  Version 1.0.3 (18)\n"));
}

// The failure dialog of the framework's default handling, as the terminal shows it.
std::string FailureDialogStart(const std::string& className) {
  return "\nAn exception of class " + className + " was not handled. The application must quit.\n";
}

// A failure inside the run is never silent: it is shown in a one-button dialog with its class and
// message, the process ends with status 1, and nothing has been unregistered.
TEST(Deactivation, AFailureInsideTheRunIsShownAndEndsWithStatusOne) {
  struct Case {
    std::string name;
    std::function<void(const SandboxHome&)> spoil;
    std::map<std::string, std::optional<std::string>> environment;
    std::string className;
    std::function<std::string(const SandboxHome&)> messagePart;
  };
  const Case cases[] = {
      {"no application-data folder",
       [](const SandboxHome&) {},
       {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}},
       "NilObjectException",
       [](const SandboxHome&) { return std::string("A call was made through a Nil object."); }},
      {"a damaged registry of the font manager",
       [](const SandboxHome&) {
         const auto registry = platform::RegistryFilePath(FontScope::Persistent);
         fs::create_directories(registry.parent_path());
         std::ofstream(registry) << "this is no registry\n";
       },
       {},
       "FontRegistryException",
       [](const SandboxHome&) { return platform::RegistryFilePath(FontScope::Persistent).string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SandboxHome home;
    const auto fonts = {Install(home, "Alpha.ttf", "Alpha"), Install(home, "sub/Beta.otf", "Beta")};
    c.spoil(home);

    testing_support::ChildOptions options;
    options.environment = c.environment;
    options.environment["LANG"] = std::nullopt;
    options.environment["LANGUAGE"] = std::nullopt;
    options.environment["LC_ALL"] = std::nullopt;
    options.environment["LC_MESSAGES"] = std::nullopt;
    options.standardInput = "1\n1\n";
    options.timeLimit = std::chrono::seconds(60);
    const auto result = testing_support::RunChild(testing_support::BinFolder() / kProgramName, options);

    ExpectEnded(result, 1);
    const std::string start = kMenuBar + kQuestion + FailureDialogStart(c.className);
    ASSERT_EQ(result.standardOutput.substr(0, start.size()), start) << result.standardOutput;
    // The message on one line, then the one button and the prompt, and nothing after it.
    const std::string rest = result.standardOutput.substr(start.size());
    const std::string end = "\n  1) Quit\n" + kDialogPromptLine;
    ASSERT_GE(rest.size(), end.size());
    EXPECT_EQ(rest.substr(rest.size() - end.size()), end);
    const std::string message = rest.substr(0, rest.size() - end.size());
    EXPECT_THAT(message, HasSubstr(c.messagePart(home)));
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(Registered(FontScope::Session), Canonical(fonts));
  }
}

// A sub-folder of Temp that cannot be read stops the scan with the failure shown. Root reads every
// folder, so the program runs as the user 'nobody' there.
TEST(Deactivation, AnUnreadableSubFolderIsShownAndEndsWithStatusOne) {
  SandboxHome home;
  const auto found = Install(home, "Alpha.ttf", "Alpha");  // found before the locked folder
  const auto locked = home.glyphsTemp() / "locked";
  Install(home, "locked/Hidden.ttf", "Hidden");
  const auto installed = Canonical({found, locked / "Hidden.ttf"});

  // The whole sandbox becomes the user's who runs the program.
  if (geteuid() == 0) home.GiveTo(65534, 65534);
  ASSERT_EQ(chmod(locked.c_str(), 0311), 0);

  const auto transcript = home.dir().path() / "transcript";
  const auto status = home.dir().path() / "status";
  const auto run = testing_support::RunUnprivileged([&] {
    const auto result = home.RunDeactivator("1\n1\n");
    std::ofstream(transcript) << result.standardOutput;
    std::ofstream(status) << result.exitStatus << (result.standardError.empty() ? "" : " with errors");
    return true;
  });
  chmod(locked.c_str(), 0755);  // so that the sandbox can be removed
  if (geteuid() == 0) home.GiveTo(geteuid(), getegid());
  if (!run.ran) GTEST_SKIP() << run.reason;
  ASSERT_TRUE(run.passed) << run.reason;

  std::stringstream shown;
  shown << std::ifstream(transcript).rdbuf();
  std::stringstream ended;
  ended << std::ifstream(status).rdbuf();
  EXPECT_EQ(ended.str(), "1");
  const std::string start = kMenuBar + kQuestion + FailureDialogStart("IOException");
  EXPECT_EQ(shown.str().substr(0, start.size()), start) << shown.str();
  EXPECT_THAT(shown.str(), HasSubstr(locked.string()));
  EXPECT_THAT(shown.str(), HasSubstr("Permission denied"));
  EXPECT_EQ(Registered(FontScope::Session), installed);
}

}  // namespace
