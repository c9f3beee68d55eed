#pragma once

#include <memory>

#include "framework/front_end.h"

namespace fw {

// What the tests change of front_end.h: they put a front end of their own in the terminal's place
// to answer dialogs and see what was shown. Nothing changes it in a normal run.

// Makes `frontEnd` the one CurrentFrontEnd gives; Nil puts the terminal back.
void SetFrontEnd(std::shared_ptr<FrontEnd> frontEnd);

}  // namespace fw
