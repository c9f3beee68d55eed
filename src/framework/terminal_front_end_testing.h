#pragma once

#include <iosfwd>
#include <memory>

#include "framework/front_end.h"

namespace fw {

// The terminal front end of terminal_front_end.h on streams of the tests' own: dialogs are written
// to `out` and answered with one line on `in`. The streams are taken for no terminal: nothing
// echoes the answers, so the front end ends each prompt's line itself after the answer.
std::shared_ptr<FrontEnd> MakeTerminalFrontEnd(std::istream& in, std::ostream& out);

}  // namespace fw
