#pragma once

#include <iosfwd>
#include <memory>

#include "framework/front_end.h"

namespace fw {

// The terminal front end: dialogs are written to `out` and answered with one line on `in`.
std::shared_ptr<FrontEnd> MakeTerminalFrontEnd(std::istream& in, std::ostream& out);
std::shared_ptr<FrontEnd> MakeTerminalFrontEnd();  // standard input and output

}  // namespace fw
