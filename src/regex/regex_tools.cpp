#include "regex/regex_tools.h"

#include "framework/exceptions.h"
#include "framework/msgbox.h"
#include "framework/text.h"
#include "text/localized.h"

namespace RegExTools {

fw::Ref<fw::RegEx> reg;

namespace {

// Tells the user what the engine reported: the fixed prefix on the first line, its message on the
// next. A failure while the box is shown goes to the caller.
void ShowRegExError(const fw::RegExException& error) {
  fw::MsgBox("RegEx error: " + fw::EndOfLine() + error.Message());
}

}  // namespace

void MakeRegEx() {
  reg = nullptr;
  reg = fw::New<fw::RegEx>();
}

std::string MachStr(const std::string& source, const std::string& pattern, std::int64_t start, bool caseSensitive) {
  try {
    if (fw::LenB(source) == 0 || fw::LenB(pattern) == 0) return "";
    MakeRegEx();
    reg->Options()->CaseSensitive = caseSensitive;
    // The search starts at a byte offset: that of the character with index `start`.
    reg->SearchStartPosition = fw::LenB(fw::Left(source, start));
    reg->SearchPattern = pattern;
    fw::Ref<fw::RegExMatch> match = reg->Search(source);
    if (!match) return "";
    return match->SubExpressionString(0);
  } catch (const fw::RegExException& error) {
    ShowRegExError(error);
    return "";
  }
}

std::string ReplaceAll(const std::string& source, const std::string& pattern, const std::string& replacement,
                       bool caseSensitive) {
  try {
    if (fw::LenB(source) == 0 || fw::LenB(pattern) == 0) return source;
    if (fw::TextEquals(pattern, "^") || fw::TextEquals(pattern, "$") || fw::TextEquals(pattern, "\\b")) {
      fw::MsgBox(kAlert_Metacharacters(""));
      return source;
    }
    MakeRegEx();
    reg->Options()->ReplaceAllMatches = true;
    reg->Options()->CaseSensitive = caseSensitive;
    reg->SearchStartPosition = 0;
    reg->SearchPattern = pattern;
    reg->ReplacementPattern = replacement;
    return reg->Replace(source);
  } catch (const fw::RegExException& error) {
    ShowRegExError(error);
    return "";
  }
}

}  // namespace RegExTools
