/*
 * Runs MachStr and ReplaceAll against a scripted front end that records each message box, and
 * checks their results, the boxes shown and whether the shared RegExTools::reg was replaced.
 * Further tests check that no setting carries from one call to the next and that only the engine's
 * RegExException is caught. Each test sets reg back to nullptr at its end, since every test shares
 * that global.
 */
#include "regex/regex_tools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "framework/front_end.h"
#include "framework/front_end_testing.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"

namespace {

using testing_support::ScopedLanguage;
using testing_support::ScopedScriptedFrontEnd;

// The English text of the refusal box, expected because the table runs with no localisation.
const std::string kMetacharacters = "Metacharacters ^ $ \\b cannot be used alone.";

// The message PCRE2 gives for a malformed pattern, as the framework reports it.
std::string EngineMessage(const std::string& pattern) {
  // The expected error text comes from the engine itself, through a RegEx of this function's own,
  // so the table does not fix the engine's wording.
  fw::RegEx re;
  re.SearchPattern = pattern;
  try {
    re.Search("x");
  } catch (const fw::RegExException& e) {
    return e.Message();
  }
  return "(the pattern was not malformed)";
}

enum class Routine { MachStr, ReplaceAll };

TEST(RegExTools, EdgeCases) {
  ScopedLanguage noLocalisation(std::nullopt);  // the English message texts
  // What ShowRegExError shows for that pattern: its fixed prefix, a line end, then the engine's
  // message.
  const std::string malformedError = "RegEx error: \n" + EngineMessage("(abc");
  // Character 2 is "z", which begins at byte 3. MachStr turns a start of 2 into LenB(Left(source,
  // 2)) = 3, so from there a search for "é" finds nothing and one for "z" finds it.
  const std::string abc3 = "a\xC3\xA9z";  // "aéz": characters of one, two and one bytes

  struct Case {
    const char* what;
    Routine routine;
    std::string source, pattern;
    std::int64_t start;       // MachStr
    std::string replacement;  // ReplaceAll
    std::string expected;
    std::vector<std::string> boxes;  // message boxes shown, in order
    // True when the call gets as far as MakeRegEx. An early return for an empty text or a refused
    // pattern leaves reg as it was.
    bool makesRegEx;
    bool caseSensitive = true;
  };
  // "\B" is refused too because TextEquals ignores letter case, so it counts as the refused "\b".
  // "^$" and "\bb\b" are not a lone metacharacter, so they go to the engine.
  const Case cases[] = {
      {"MachStr, empty source", Routine::MachStr, "", "a", 0, "", "", {}, false},
      {"MachStr, empty pattern", Routine::MachStr, "abc", "", 0, "", "", {}, false},
      {"ReplaceAll, empty source", Routine::ReplaceAll, "", "a", 0, "x", "", {}, false},
      {"ReplaceAll, empty pattern", Routine::ReplaceAll, "abc", "", 0, "x", "abc", {}, false},
      {"ReplaceAll, empty source before the refusal", Routine::ReplaceAll, "", "^", 0, "x", "", {}, false},
      {"ReplaceAll refuses ^", Routine::ReplaceAll, "a b", "^", 0, "x", "a b", {kMetacharacters}, false},
      {"ReplaceAll refuses $", Routine::ReplaceAll, "a b", "$", 0, "x", "a b", {kMetacharacters}, false},
      {"ReplaceAll refuses \\b", Routine::ReplaceAll, "a b", "\\b", 0, "x", "a b", {kMetacharacters}, false},
      {"ReplaceAll refuses \\B too", Routine::ReplaceAll, "a b", "\\B", 0, "x", "a b", {kMetacharacters}, false},
      {"ReplaceAll takes ^$", Routine::ReplaceAll, "a b", "^$", 0, "x", "a b", {}, true},
      {"ReplaceAll takes \\bb\\b", Routine::ReplaceAll, "a b", "\\bb\\b", 0, "x", "a x", {}, true},
      {"MachStr takes ^ alone", Routine::MachStr, "a b", "^", 0, "", "", {}, true},
      {"MachStr, malformed pattern", Routine::MachStr, "abc", "(abc", 0, "", "", {malformedError}, true},
      {"ReplaceAll, malformed pattern", Routine::ReplaceAll, "abc", "(abc", 0, "x", "", {malformedError}, true},
      {"MachStr from character 2 skips the two-byte character",
       Routine::MachStr,
       abc3,
       "\xC3\xA9",
       2,
       "",
       "",
       {},
       true},
      {"MachStr from character 2 finds the third", Routine::MachStr, abc3, "z", 2, "", "z", {}, true},
      // Character 2 of "éab" begins at byte 3: a start taken as bytes would find the "a".
      {"MachStr's start counts characters",
       Routine::MachStr,
       "\xC3\xA9"
       "ab",
       "[a-z]",
       2,
       "",
       "b",
       {},
       true},
      {"MachStr from 0 searches everything", Routine::MachStr, abc3, "a", 0, "", "a", {}, true},
      {"ReplaceAll removes blanks, tabs and line ends",
       Routine::ReplaceAll,
       "com_apple_ats_name_postscript = (\n    \"Demo\"\r\n)\t",
       "\\s+",
       0,
       "",
       "com_apple_ats_name_postscript=(\"Demo\")",
       {},
       true},
      {"ReplaceAll leaves a text without white space", Routine::ReplaceAll, "abc", "\\s+", 0, "", "abc", {}, true},
      {"ReplaceAll minds case when asked", Routine::ReplaceAll, "xAx", "a", 0, "-", "xAx", {}, true, true},
      {"ReplaceAll ignores case when asked", Routine::ReplaceAll, "xAx", "a", 0, "-", "x-x", {}, true, false},
      {"MachStr minds case when asked", Routine::MachStr, "xAx", "a", 0, "", "", {}, true, true},
      {"MachStr ignores case when asked", Routine::MachStr, "xAx", "a", 0, "", "A", {}, true, false},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedScriptedFrontEnd frontEnd;
    const auto before = fw::New<fw::RegEx>();
    // reg is set to a known object first, so a call that made a new RegEx shows up as reg pointing
    // elsewhere.
    RegExTools::reg = before;
    const std::string result = c.routine == Routine::MachStr
                                   ? RegExTools::MachStr(c.source, c.pattern, c.start, c.caseSensitive)
                                   : RegExTools::ReplaceAll(c.source, c.pattern, c.replacement, c.caseSensitive);
    EXPECT_EQ(result, c.expected);
    std::vector<std::string> boxes;
    for (const auto& dialog : frontEnd->dialogs()) {
      EXPECT_EQ(dialog.buttons, std::vector<std::string>{"OK"});
      boxes.push_back(dialog.message);
    }
    EXPECT_EQ(boxes, c.boxes);
    if (c.makesRegEx) {
      EXPECT_TRUE(RegExTools::reg != nullptr && RegExTools::reg != before);
    } else {
      EXPECT_EQ(RegExTools::reg, before);
    }
  }
  RegExTools::reg = nullptr;
}

TEST(RegExTools, ACallIsNotAffectedByTheCallBefore) {
  ScopedScriptedFrontEnd frontEnd;
  // The malformed pattern fails in the engine and shows one box. The next call must still succeed,
  // since it starts from a new RegEx.
  EXPECT_EQ(RegExTools::ReplaceAll("a b", "(", "", true), "");
  EXPECT_EQ(frontEnd->dialogs().size(), 1u);
  EXPECT_EQ(RegExTools::ReplaceAll("a b", "\\s+", "", true), "ab");

  EXPECT_EQ(RegExTools::MachStr("xABC", "abc", 0, true), "");
  EXPECT_EQ(RegExTools::MachStr("xABC", "abc", 0, false), "ABC");
  // A start of 2 skips the first "a" and finds the second. The next call, with a start of 0, must
  // not inherit that start.
  EXPECT_EQ(RegExTools::MachStr("abab", "a", 2, true), "a");
  EXPECT_EQ(RegExTools::MachStr("ab", "a", 0, true), "a");  // the start of 2 is gone
  EXPECT_EQ(frontEnd->dialogs().size(), 1u);
  RegExTools::reg = nullptr;
}

// A front end whose every dialog fails.
class FailingFrontEnd : public fw::FrontEnd {
 public:
  explicit FailingFrontEnd(std::exception_ptr failure) : failure_(std::move(failure)) {}
  // Rethrows the stored exception for every dialog, so MsgBox fails whenever these routines show a
  // box.
  std::optional<std::size_t> ShowDialog(const fw::DialogContent&) override { std::rethrow_exception(failure_); }
  void ShowAboutPanel(const fw::AboutPanelContent&) override {}

 private:
  std::exception_ptr failure_;
};

TEST(RegExTools, OnlyTheEnginesFailuresAreHandled) {
  // Clears the front end when the test ends, so later tests do not get the failing one.
  struct Restore {
    ~Restore() { fw::SetFrontEnd(nullptr); }
  } restore;

  // A failure of the box itself, even one of the RegEx class, is not handled a second time.
  fw::SetFrontEnd(std::make_shared<FailingFrontEnd>(std::make_exception_ptr(fw::RegExException("box failed"))));
  // The engine's failure is caught, but the RegExException thrown by the box is raised inside that
  // catch handler, so it reaches the caller.
  EXPECT_THROW(RegExTools::MachStr("abc", "(", 0, true), fw::RegExException);

  // Any other exception passes to the caller as it is.
  fw::SetFrontEnd(std::make_shared<FailingFrontEnd>(std::make_exception_ptr(fw::NilObjectException())));
  // "$" is refused before the engine runs, so this box fails outside any engine failure and its
  // exception passes through.
  EXPECT_THROW(RegExTools::ReplaceAll("abc", "$", "", true), fw::NilObjectException);
  // Here the box fails while reporting an engine failure, and an exception of another class still
  // passes through.
  EXPECT_THROW(RegExTools::ReplaceAll("abc", "(", "", true), fw::NilObjectException);
  RegExTools::reg = nullptr;
}

}  // namespace
