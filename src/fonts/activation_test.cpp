#include "fonts/activation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/folder_item.h"
#include "framework/regex.h"
#include "platform/font_registry.h"
#include "regex/regex_tools.h"
#include "tests/support/fake_mdls.h"
#include "tests/support/font_writer.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_front_end.h"

namespace {

namespace fs = std::filesystem;
using platform::FontScope;
using testing_support::FakeMdls;
using testing_support::RegistrySandbox;

const fs::path kInstalledDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

fw::Ref<fw::FolderItem> Item(const fs::path& path) { return fw::New<fw::FolderItem>(path.string()); }

class ActivationTest : public ::testing::Test {
 protected:
  // Writes a font into the sandbox's Temp folder, registered for the session when `registered`.
  fs::path TempFont(const std::string& name, const std::string& postScriptName, bool registered) const {
    const fs::path path = sandbox_.glyphsTemp() / name;
    testing_support::WriteTrueTypeFont(path, "Tfd Activation", postScriptName);
    if (registered) {
      EXPECT_TRUE(platform::RegisterFontFile(path.string(), FontScope::Session).succeeded) << path;
    }
    return path;
  }

  bool IsActivated(const fs::path& path) { return IsFontFileActivated(Item(path)); }

  ~ActivationTest() override {
    // No outcome of the test is ever shown to the user.
    EXPECT_TRUE(frontEnd_->dialogs().empty());
  }

  RegistrySandbox sandbox_;
  testing_support::ScopedScriptedFrontEnd frontEnd_;
};

// The listing of a font file in the shape mdls prints it, with the PostScript names given.
std::string Listing(const std::string& postScriptNames) {
  return "com_apple_ats_name_family     = (\n    \"Tfd Activation\"\n)\n"
         "com_apple_ats_name_full       = (\n    \"TfdActivation-Family\"\n)\n"
         "com_apple_ats_name_postscript = (\n" +
         postScriptNames +
         "\n)\n"
         "kMDItemFSName                 = \"candidate.ttf\"\n"
         "kMDItemFSSize                 = 1234\n";
}

// The listing is what decides: each case is printed by a fake mdls for a candidate file that the
// system serves under "TfdActivation-Served". Wherever the answer is False, the served name is in
// the listing somewhere, so a looser reading than the documented one would answer True.
TEST_F(ActivationTest, ReadsTheFirstPostScriptNameOfTheListingOnlyAfterExitStatusZero) {
  const fs::path candidate = TempFont("candidate.ttf", "TfdActivation-Served", true);
  TempFont("elsewhere.ttf", "TfdActivation-Elsewhere", true);
  struct Case {
    const char* what;
    std::string listing;
    int exitStatus;
    bool expected;
  };
  const std::vector<Case> cases{
      {"the served name, exit status 0", Listing("    \"TfdActivation-Served\""), 0, true},
      {"the served name, but exit status 1", Listing("    \"TfdActivation-Served\""), 1, false},
      {"the served name, but exit status 2", Listing("    \"TfdActivation-Served\""), 2, false},
      {"no white space at all", "com_apple_ats_name_postscript=(\"TfdActivation-Served\")", 0, true},
      {"no PostScript attribute", "com_apple_ats_name_full = (\n    \"TfdActivation-Served\"\n)\n", 0, false},
      {"the name only in another attribute", "kMDItemFSName = \"TfdActivation-Served\"\n", 0, false},
      {"a value that is no list", "com_apple_ats_name_postscript = \"TfdActivation-Served\"\n", 0, false},
      {"a list of unquoted names", "com_apple_ats_name_postscript = (TfdActivation-Served)\n", 0, false},
      {"an empty list before the name", "com_apple_ats_name_postscript = (\n)\nx = (\"TfdActivation-Served\")", 0,
       false},
      {"the attribute in capitals", "COM_APPLE_ATS_NAME_POSTSCRIPT = (\n    \"TfdActivation-Served\"\n)\n", 0, false},
      {"the attribute in mixed case", "com_apple_ats_name_PostScript = (\n    \"TfdActivation-Served\"\n)\n", 0, false},
      {"first a name nothing serves, then the served one",
       Listing("    \"TfdActivation-Unserved\",\n    \"TfdActivation-Served\""), 0, false},
      {"first a name served from another file, then the served one",
       Listing("    \"TfdActivation-Elsewhere\",\n    \"TfdActivation-Served\""), 0, false},
      {"first the served name, then one nothing serves",
       Listing("    \"TfdActivation-Served\",\n    \"TfdActivation-Unserved\""), 0, true},
      {"a blank inside the name", Listing("    \"TfdActivation -Served\""), 0, true},
      {"a tab and a line break inside the name", Listing("    \"Tfd\tActivation-\n   Served\""), 0, true},
      {"an empty output", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMdls mdls(c.listing, c.exitStatus);
    // A fresh object in the place of the regular expression that each RegExTools call on a
    // non-empty text replaces: after an exit status other than 0 it must still be there, as
    // nothing of the output is read.
    auto untouched = fw::New<fw::RegEx>();
    RegExTools::reg = untouched;
    EXPECT_EQ(IsActivated(candidate), c.expected);
    EXPECT_EQ(mdls.Files(), std::vector<std::string>{candidate.string()});
    EXPECT_EQ(RegExTools::reg == untouched, c.exitStatus != 0 || c.listing.empty());
  }
}

// The real mdls reads the candidate's own name; the answer then depends on which file the system
// serves that name from.
TEST_F(ActivationTest, IsTrueOnlyWhenTheSystemServesTheNameFromThisVeryFile) {
  const fs::path served = TempFont("served.ttf", "TfdActivation-Real", true);
  const fs::path idle = TempFont("idle.ttf", "TfdActivation-Idle", false);
  const fs::path noFont = sandbox_.dir().Write("data/Glyphs 3/Temp/notes.ttf", "no font in here");
  // The same font in a file whose path differs from the served one only in letter case.
  const fs::path otherCase = TempFont("SERVED.ttf", "TfdActivation-Real", false);
  EXPECT_TRUE(IsActivated(served));
  EXPECT_FALSE(IsActivated(otherCase));
  EXPECT_FALSE(IsActivated(idle));
  EXPECT_FALSE(IsActivated(noFont));
  EXPECT_FALSE(IsActivated(sandbox_.glyphsTemp() / "gone.ttf"));  // mdls ends with status 1
}

// A copy of an installed font, test-installed or not: the system serves its name from the installed
// file, so the copy is not activated, though the very name resolves.
TEST_F(ActivationTest, IsFalseForACopyOfAFontThatIsInstalledElsewhere) {
  if (!fs::exists(kInstalledDejaVuSans)) GTEST_SKIP() << "needs " << kInstalledDejaVuSans;
  const fs::path copy = sandbox_.glyphsTemp() / "DejaVuSans.ttf";
  fs::create_directories(copy.parent_path());
  fs::copy_file(kInstalledDejaVuSans, copy);

  EXPECT_TRUE(IsActivated(kInstalledDejaVuSans));
  EXPECT_FALSE(IsActivated(copy));
  ASSERT_TRUE(platform::RegisterFontFile(copy.string(), FontScope::Session).succeeded);
  EXPECT_FALSE(IsActivated(copy));
}

// The system serves a font under the exact name it was registered with. When the file is written
// again under a name that differs only in letter case or hyphens (as when the font editor exports
// it anew), the new name is served by nothing: a lookup that matched loosely would find the old
// registration, from this very file, and answer True.
TEST_F(ActivationTest, IsFalseForANameThatDiffersFromAServedOneOnlyInLetterCaseOrHyphens) {
  struct Case {
    std::string registered;
    std::string rewritten;
    bool expected;
  };
  const std::vector<Case> cases{
      {"TfdLoose-Same", "TfdLoose-Same", true},
      {"TfdLoose-Lower", "tfdloose-lower", false},
      {"TfdLoose-Upper", "TFDLOOSE-UPPER", false},
      {"TfdLoose-NoHyphen", "TfdLooseNoHyphen", false},
      {"TfdLooseExtraHyphen", "Tfd-Loose-Extra-Hyphen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rewritten);
    const fs::path path = TempFont(c.registered + ".ttf", c.registered, true);
    testing_support::WriteTrueTypeFont(path, "Tfd Activation", c.rewritten);
    EXPECT_EQ(IsActivated(path), c.expected);
  }
}

// Whatever bytes a file name holds, the path reaches mdls as its one argument, unchanged, and the
// shell runs nothing else; the comparison then uses the unescaped path.
TEST_F(ActivationTest, HostileFileNamesReachMdlsAsOneArgumentAndRunNothingElse) {
  const fs::path canary = sandbox_.dir().path() / "canary";
  testing_support::ScopedEnv canaryEnv("TFD_CANARY", canary.string());
  const std::vector<std::string> names{
      "it's.ttf",
      "say \"hi\".ttf",
      "$(touch \"$TFD_CANARY\").ttf",
      "`touch \"$TFD_CANARY\"`.ttf",
      "; touch \"$TFD_CANARY\" ;.ttf",
      "' ; touch \"$TFD_CANARY\" ; '.ttf",
      "| touch \"$TFD_CANARY\" &.ttf",
      "new\nline.ttf",
      "-n.ttf",
      "--help.ttf",
      "\xff\xfe invalid \xc3.ttf",
      "$HOME *.ttf",
      "back\\slash.ttf",
  };
  FakeMdls mdls;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    const fs::path font = TempFont(names[i], "TfdHostile-" + std::to_string(i), true);
    expected.push_back(font.string());
    EXPECT_TRUE(IsActivated(font));
  }
  EXPECT_EQ(mdls.Runs().size(), names.size());
  EXPECT_EQ(mdls.Files(), expected);
  EXPECT_FALSE(fs::exists(canary));
}

}  // namespace
