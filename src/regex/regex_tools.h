#pragma once

#include <cstdint>
#include <string>

#include "framework/ref.h"
#include "framework/regex.h"

// Two text routines over the framework's regular expressions. Neither lets a RegExException out:
// an engine failure is shown to the user in a message box and the routine gives "".
namespace RegExTools {

// The RegEx of the most recent call that reached the engine; Nil until then.
extern fw::Ref<fw::RegEx> reg;

// Replaces `reg` with a fresh RegEx, so that no setting of an earlier call carries over.
void MakeRegEx();

// `MachStr` is the program's established name for this routine, spelling included; it keeps it.
// The whole first match of `pattern` in `source`, searched from the character with index `start`
// (0 = the first); "" when either text is empty, when nothing matches, or after an engine failure.
std::string MachStr(const std::string& source, const std::string& pattern, std::int64_t start, bool caseSensitive);

// `source` with every match of `pattern` replaced by `replacement` (which may be empty). `source`
// comes back unchanged when either text is empty, and when `pattern` is a lone "^", "$" or "\b"
// (letter case ignored), which would only match positions and is refused with a message box.
// After an engine failure the result is "".
std::string ReplaceAll(const std::string& source, const std::string& pattern, const std::string& replacement,
                       bool caseSensitive);

}  // namespace RegExTools
