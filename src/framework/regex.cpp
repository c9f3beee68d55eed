#include "framework/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <deque>
#include <utility>

#include "framework/exceptions.h"

namespace fw {
namespace {

std::string ErrorMessage(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "PCRE2 error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

// The start offset to hand PCRE2, or nothing when it lies beyond the target.
std::optional<PCRE2_SIZE> StartOffset(std::int64_t position, const std::string& target) {
  if (position <= 0) return 0;
  if (static_cast<std::uint64_t>(position) > target.size()) return std::nullopt;
  return static_cast<PCRE2_SIZE>(position);
}

PCRE2_SPTR Bytes(const std::string& s) { return reinterpret_cast<PCRE2_SPTR>(s.data()); }

}  // namespace

struct RegEx::Compiled {
  std::string pattern;
  bool caseSensitive;
  std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code{nullptr, &pcre2_code_free};
};

RegExMatch::RegExMatch(std::vector<std::optional<std::string>> subExpressions)
    : subExpressions_(std::move(subExpressions)) {}

std::string RegExMatch::SubExpressionString(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= subExpressions_.size())
    throw RegExException("There is no subexpression " + std::to_string(index) + ".");
  return subExpressions_[static_cast<std::size_t>(index)].value_or("");
}

RegEx::RegEx() : options_(New<RegExOptions>()) {}

namespace {

// Patterns compiled lately, shared by every RegEx: a caller that makes a new RegEx for each text
// (one per font file, say) would otherwise compile the same pattern each time. A compiled pattern
// is never changed after it is made, so sharing it is safe; the oldest goes when the cache is full.
class CompiledPatterns {
 public:
  std::shared_ptr<const RegEx::Compiled> Find(const std::string& pattern, bool caseSensitive);
  void Keep(std::shared_ptr<const RegEx::Compiled> compiled);

 private:
  static constexpr std::size_t kCapacity = 32;
  std::deque<std::shared_ptr<const RegEx::Compiled>> patterns_;
};

CompiledPatterns& SharedPatterns() {
  static CompiledPatterns patterns;
  return patterns;
}

}  // namespace

std::shared_ptr<const RegEx::Compiled> CompiledPatterns::Find(const std::string& pattern, bool caseSensitive) {
  for (const auto& compiled : patterns_)
    if (compiled->pattern == pattern && compiled->caseSensitive == caseSensitive) return compiled;
  return nullptr;
}

void CompiledPatterns::Keep(std::shared_ptr<const RegEx::Compiled> compiled) {
  if (patterns_.size() == kCapacity) patterns_.pop_front();
  patterns_.push_back(std::move(compiled));
}

std::shared_ptr<const RegEx::Compiled> RegEx::Compile() {
  const bool caseSensitive = options_->CaseSensitive;
  if (compiled_ && compiled_->pattern == SearchPattern && compiled_->caseSensitive == caseSensitive) return compiled_;
  if (auto shared = SharedPatterns().Find(SearchPattern, caseSensitive)) {
    compiled_ = std::move(shared);
    return compiled_;
  }

  // PCRE2_MATCH_INVALID_UTF lets a subject hold bytes that are not valid UTF-8: they are matched by
  // nothing, where plain UTF mode would refuse the whole subject.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (!caseSensitive) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(Bytes(SearchPattern), SearchPattern.size(), options, &error, &errorOffset, nullptr);
  if (!code) throw RegExSearchPatternException(ErrorMessage(error));
  // Machine code for the pattern where the engine can make it; matching is the same without it,
  // only slower, so a failure here is no error.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);

  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = SearchPattern;
  compiled->caseSensitive = caseSensitive;
  compiled->code.reset(code);
  compiled_ = std::move(compiled);
  SharedPatterns().Keep(compiled_);
  return compiled_;
}

Ref<RegExMatch> RegEx::Search(const std::string& target) {
  const auto compiled = Compile();
  const auto start = StartOffset(SearchStartPosition, target);
  if (!start) return Ref<RegExMatch>();

  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(compiled->code.get(), nullptr), &pcre2_match_data_free);
  if (!data) throw RegExException("Out of memory for the match.");
  const int result = pcre2_match(compiled->code.get(), Bytes(target), target.size(), *start, 0, data.get(), nullptr);
  if (result == PCRE2_ERROR_NOMATCH) return Ref<RegExMatch>();
  if (result < 0) throw RegExException(ErrorMessage(result));

  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  uint32_t groups = 0;
  pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
  std::vector<std::optional<std::string>> subExpressions;
  for (uint32_t i = 0; i <= groups; ++i) {
    const PCRE2_SIZE begin = ovector[2 * i], end = ovector[2 * i + 1];
    // A group that took no part, or (with \K in a look-ahead) ends before it begins, gives nothing.
    if (begin == PCRE2_UNSET || end < begin)
      subExpressions.emplace_back();
    else
      subExpressions.emplace_back(target.substr(begin, end - begin));
  }
  return New<RegExMatch>(std::move(subExpressions));
}

std::string RegEx::Replace(const std::string& target) {
  const auto compiled = Compile();
  const auto start = StartOffset(SearchStartPosition, target);
  if (!start) return target;

  uint32_t options = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  if (options_->ReplaceAllMatches) options |= PCRE2_SUBSTITUTE_GLOBAL;
  // A first try with room for a result a little longer than the target; when that is too small,
  // PCRE2 tells the length it needs, and the second try fits.
  std::string output(target.size() + ReplacementPattern.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = output.size();
    const int result = pcre2_substitute(compiled->code.get(), Bytes(target), target.size(), *start, options, nullptr,
                                        nullptr, Bytes(ReplacementPattern), ReplacementPattern.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(output.data()), &length);
    if (result >= 0) {
      output.resize(length);
      return output;
    }
    if (result != PCRE2_ERROR_NOMEMORY) throw RegExException(ErrorMessage(result));
    output.assign(length, '\0');
  }
  throw RegExException("The replacement did not fit the length the engine asked for.");
}

}  // namespace fw
