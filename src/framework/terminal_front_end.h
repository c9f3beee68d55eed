#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>

#include "framework/front_end.h"

namespace fw {

// The most bytes an answer line holds, its line end not counted. A longer line is an answer that
// is not taken; it is read to its end without being kept, so that input without line ends cannot
// fill the memory.
constexpr std::size_t kLongestAnswerLine = 4096;

// The terminal front end: dialogs are written to `out` and answered with one line on `in`. The
// streams are taken for no terminal: nothing echoes the answers, so the front end ends each
// prompt's line itself after the answer.
std::shared_ptr<FrontEnd> MakeTerminalFrontEnd(std::istream& in, std::ostream& out);
// Standard input and output; the line end is left to the terminal's echo when both are one.
std::shared_ptr<FrontEnd> MakeTerminalFrontEnd();

}  // namespace fw
