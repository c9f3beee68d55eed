#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ref.h"

namespace fw {

// The options of a RegEx. A new RegEx has both off.
class RegExOptions {
 public:
  bool CaseSensitive = false;      // letters match only in the same case
  bool ReplaceAllMatches = false;  // Replace replaces every match, not only the first
};

// One match of a search.
class RegExMatch {
 public:
  explicit RegExMatch(std::vector<std::optional<std::string>> subExpressions);

  // The text of a subexpression: 0 is the whole match, 1 the first parenthesised group, and so on.
  // A group that took no part in the match gives "". An index the pattern has no group for raises
  // RegExException.
  std::string SubExpressionString(int index) const;

 private:
  std::vector<std::optional<std::string>> subExpressions_;
};

// Perl-style regular expressions on PCRE2, in UTF-8 mode. Texts are searched as UTF-8; bytes that
// are not part of a valid UTF-8 sequence (as file names may hold) are searched without error and
// simply never match a character or character class, and Replace keeps them as they are.
//
// A malformed search pattern raises RegExSearchPatternException; any other failure of the engine
// (a malformed replacement, a match limit reached) raises RegExException. Both carry PCRE2's message.
class RegEx {
 public:
  RegEx();

  // The options, the same object on every call: changing it changes what this RegEx does.
  Ref<RegExOptions> Options() const { return options_; }

  std::string SearchPattern;

  // The text that replaces each match. It is taken literally except for PCRE2's substitution
  // syntax: "$n" or "${n}" inserts group n ("$0" the whole match), "${name}" a named group, and "$$"
  // a dollar sign. The empty text deletes the matches.
  std::string ReplacementPattern;

  // The byte offset in the target at which Search and Replace begin. Below 0 counts as 0; beyond the
  // end of the target nothing is found.
  std::int64_t SearchStartPosition = 0;

  // The leftmost match that begins at or after the start position, or Nil when there is none.
  Ref<RegExMatch> Search(const std::string& target);

  // The target with the first match from the start position on (every match, left to right and not
  // overlapping, with ReplaceAllMatches) replaced; the text before the start position is kept. A
  // target without a match comes back unchanged.
  std::string Replace(const std::string& target);

  struct Compiled;  // a pattern compiled with its options

 private:
  std::shared_ptr<const Compiled> Compile();

  Ref<RegExOptions> options_;
  std::shared_ptr<const Compiled> compiled_;  // the pattern last compiled, with its options
};

}  // namespace fw
