#pragma once

#include <cstddef>
#include <memory>

#include "framework/front_end.h"

namespace fw {

// The most bytes an answer line holds, its line end not counted. A longer line is an answer that
// is not taken; it is read to its end without being kept, so that input without line ends cannot
// fill the memory.
constexpr std::size_t kLongestAnswerLine = 4096;

// The terminal front end: dialogs are written to standard output and answered with one line on
// standard input. The line end after an answer is left to the terminal's echo when both are one.
std::shared_ptr<FrontEnd> MakeTerminalFrontEnd();

}  // namespace fw
