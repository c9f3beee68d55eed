#include "framework/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/exceptions.h"

namespace fw {
namespace {

// The shape of the metadata the program searches: a look-behind for a fixed text ending in an
// escaped parenthesis and a quote, a lazy run, and a look-ahead for the closing quote.
const std::string kPostScriptPattern = "(?<=com_apple_ats_name_postscript=\\(\").+?(?=\")";

TEST(RegEx, SearchFindsTheLeftmostMatchFromTheStartByte) {
  struct Case {
    std::string pattern, target;
    std::int64_t start;
    bool caseSensitive;
    std::optional<std::string> match;  // nothing: no match
  };
  const Case cases[] = {
      {kPostScriptPattern, "x=(\"a\")com_apple_ats_name_postscript=(\"Demo-Bold\",\"Other\")", 0, true, "Demo-Bold"},
      {"a.+b", "a1b2b", 0, true, "a1b2b"},
      {"a.+?b", "a1b2b", 0, true, "a1b"},
      {"\\(x\\)", "f(x)", 0, true, "(x)"},
      {"abc", "xABCx", 0, false, "ABC"},
      {"abc", "xABCx", 0, true, std::nullopt},
      {"\\s+", "a \t\r\n b", 0, true, " \t\r\n "},
      {"a.b", "a\nb", 0, true, std::nullopt},  // '.' stops at a line end
      {".", "\xC3\xA9", 0, true, "\xC3\xA9"},  // one character of two bytes
      // The start counts bytes: "aéb" has 'b' at byte 3.
      {"[a-z]",
       "a\xC3\xA9"
       "b",
       1, true, "b"},
      {"[a-z]",
       "a\xC3\xA9"
       "b",
       3, true, "b"},
      {"b", "ab", 2, true, std::nullopt},  // at the end: nothing left to find
      {"b", "ab", 9, true, std::nullopt},  // beyond the end
      {"a", "ab", -5, true, "a"},          // below 0 counts as 0
      {"^", "ab", 0, true, ""},            // an empty match is a match
      // Invalid UTF-8 in the target is searched without error and matches nothing.
      {".",
       "\xFF\xFE"
       "a",
       0, true, "a"},
      {"[^a]",
       "\xFF"
       "a",
       0, true, std::nullopt},
      {"a\\s",
       "\xC3"
       "a b",
       0, true, "a "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " in " + testing::PrintToString(c.target) + " from " + std::to_string(c.start));
    RegEx re;
    re.SearchPattern = c.pattern;
    re.SearchStartPosition = c.start;
    re.Options()->CaseSensitive = c.caseSensitive;
    const auto match = re.Search(c.target);
    ASSERT_EQ(match != nullptr, c.match.has_value());
    if (match) {
      EXPECT_EQ(match->SubExpressionString(0), *c.match);
    }
  }
}

TEST(RegEx, SubExpressionsAndOptionsObject) {
  RegEx re;
  EXPECT_FALSE(re.Options()->CaseSensitive);
  EXPECT_FALSE(re.Options()->ReplaceAllMatches);
  EXPECT_EQ(re.Options().get(), re.Options().get());

  re.SearchPattern = "(\\w+)@(x)?(\\w+)";
  const auto match = re.Search("mail: me@host.");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->SubExpressionString(0), "me@host");
  EXPECT_EQ(match->SubExpressionString(1), "me");
  EXPECT_EQ(match->SubExpressionString(2), "");  // took no part
  EXPECT_EQ(match->SubExpressionString(3), "host");
  EXPECT_THROW(match->SubExpressionString(4), RegExException);
  EXPECT_THROW(match->SubExpressionString(-1), RegExException);
}

TEST(RegEx, ReplaceTakesTheFirstOrEveryMatch) {
  struct Case {
    std::string pattern, replacement, target;
    bool all;
    std::int64_t start;
    std::string expected;
  };
  const Case cases[] = {
      {"\\s+", "", "a b\t\tc\r\nd \n", true, 0, "abcd"},
      {"\\s+", "", "a b c", false, 0, "ab c"},
      {"\\s+", "", "nothing", true, 0, "nothing"},
      {"o", "0", "foo boo", true, 3, "foo b00"},  // text before the start is kept
      {"o", "0", "foo", true, 7, "foo"},          // a start beyond the end finds nothing
      {"(\\w+)=(\\w+)", "$2=${1}", "a=b c=d", true, 0, "b=a d=c"},
      {"x", "$$", "axb", true, 0, "a$b"},
      {"X", "y", "xXx", true, 0, "yyy"},  // case-insensitive by default
      {"x*", "-", "ab", true, 0, "-a-b-"},
      {"aa", "b", "aaa", true, 0, "ba"},  // not overlapping
      {"b", "", "abcb", true, 0, "ac"},
      // Blanks go, and the invalid bytes between them stay as they are.
      {"\\s+", "", "\xFF \xFE\t\xC3\n.otf", true, 0, "\xFF\xFE\xC3.otf"},
      // A result much longer than the target.
      {"a", "0123456789012345678901234567890123456789", "aaa", true, 0,
       "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "012345678901234567890123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " -> " + c.replacement + " in " + testing::PrintToString(c.target));
    RegEx re;
    re.SearchPattern = c.pattern;
    re.ReplacementPattern = c.replacement;
    re.SearchStartPosition = c.start;
    re.Options()->ReplaceAllMatches = c.all;
    EXPECT_EQ(re.Replace(c.target), c.expected);
  }
}

TEST(RegEx, EngineFailuresRaiseWithTheEnginesMessage) {
  RegEx re;
  re.SearchPattern = "(unclosed";
  try {
    re.Search("text");
    FAIL() << "no exception";
  } catch (const RegExSearchPatternException& e) {
    EXPECT_NE(e.Message().find("missing closing parenthesis"), std::string::npos) << e.Message();
  }
  EXPECT_THROW(re.Replace("text"), RegExSearchPatternException);

  // A pattern put right afterwards works: the failed one leaves nothing behind.
  re.SearchPattern = "t+";
  EXPECT_EQ(re.Search("text")->SubExpressionString(0), "t");

  re.ReplacementPattern = "$9";  // no such group: a failure of the replacement, not of the pattern
  try {
    re.Replace("text");
    FAIL() << "no exception";
  } catch (const RegExSearchPatternException&) {
    FAIL() << "a replacement failure reported as a pattern failure";
  } catch (const RegExException& e) {
    EXPECT_FALSE(e.Message().empty());
  }
}

TEST(RegEx, ChangedCaseOptionTakesEffectOnTheSamePattern) {
  RegEx re;
  re.SearchPattern = "abc";
  EXPECT_TRUE(re.Search("ABC"));
  re.Options()->CaseSensitive = true;
  EXPECT_FALSE(re.Search("ABC"));
}

}  // namespace
}  // namespace fw
