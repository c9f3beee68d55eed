#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "framework/front_end.h"

namespace testing_support {

// A front end for tests: it records every dialog and About panel shown and answers each dialog with
// the next scripted answer (a button's index, or nothing for a dialog closed without a button).
// When the script has run out, a dialog is closed without a button.
class ScriptedFrontEnd : public fw::FrontEnd {
 public:
  void Answer(std::optional<std::size_t> button) { answers_.push_back(button); }

  std::optional<std::size_t> ShowDialog(const fw::DialogContent& content) override;
  void ShowAboutPanel(const fw::AboutPanelContent& content) override { aboutPanels_.push_back(content); }

  const std::vector<fw::DialogContent>& dialogs() const { return dialogs_; }
  const std::vector<fw::AboutPanelContent>& aboutPanels() const { return aboutPanels_; }

 private:
  std::deque<std::optional<std::size_t>> answers_;
  std::vector<fw::DialogContent> dialogs_;
  std::vector<fw::AboutPanelContent> aboutPanels_;
};

// Puts a ScriptedFrontEnd in the framework's place for its lifetime; afterwards the framework goes
// back to its terminal front end.
class ScopedScriptedFrontEnd {
 public:
  ScopedScriptedFrontEnd();
  ~ScopedScriptedFrontEnd();
  ScopedScriptedFrontEnd(const ScopedScriptedFrontEnd&) = delete;
  ScopedScriptedFrontEnd& operator=(const ScopedScriptedFrontEnd&) = delete;

  ScriptedFrontEnd& operator*() const { return *frontEnd_; }
  ScriptedFrontEnd* operator->() const { return frontEnd_.get(); }

 private:
  std::shared_ptr<ScriptedFrontEnd> frontEnd_;
};

}  // namespace testing_support
