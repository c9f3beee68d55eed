#include "tests/support/scripted_front_end.h"

#include <gtest/gtest.h>

#include "framework/front_end_testing.h"

namespace testing_support {

std::optional<std::size_t> ScriptedFrontEnd::ShowDialog(const fw::DialogContent& content) {
  dialogs_.push_back(content);
  if (answers_.empty()) return std::nullopt;
  const auto answer = answers_.front();
  answers_.pop_front();
  // A scripted press of a button the dialog does not show would hand the caller an answer no user
  // could give; report it as the test's mistake.
  if (answer && *answer >= content.buttons.size()) {
    ADD_FAILURE() << "scripted answer " << *answer << " for a dialog with " << content.buttons.size() << " buttons";
    return std::nullopt;
  }
  return answer;
}

ScopedScriptedFrontEnd::ScopedScriptedFrontEnd() : frontEnd_(std::make_shared<ScriptedFrontEnd>()) {
  fw::SetFrontEnd(frontEnd_);
}

ScopedScriptedFrontEnd::~ScopedScriptedFrontEnd() { fw::SetFrontEnd(nullptr); }

}  // namespace testing_support
