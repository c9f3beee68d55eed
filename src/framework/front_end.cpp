/*
 * Keeps the process-wide front end in one function-local shared pointer, making the terminal one
 * on first use; SetFrontEnd replaces it, and a Nil brings the terminal back lazily.
 */
#include "framework/front_end.h"

#include <utility>

#include "framework/front_end_testing.h"
#include "framework/terminal_front_end.h"

namespace fw {
namespace {

std::shared_ptr<FrontEnd>& Installed() {
  static std::shared_ptr<FrontEnd> frontEnd;
  return frontEnd;
}

}  // namespace

FrontEnd& CurrentFrontEnd() {
  auto& frontEnd = Installed();
  if (!frontEnd) frontEnd = MakeTerminalFrontEnd();
  return *frontEnd;
}

void SetFrontEnd(std::shared_ptr<FrontEnd> frontEnd) { Installed() = std::move(frontEnd); }

}  // namespace fw
