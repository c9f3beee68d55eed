#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {

// What a modal dialog shows: its texts and the captions of its visible buttons, in the order shown.
struct DialogContent {
  std::string message;
  std::string explanation;
  std::vector<std::string> buttons;
};

// What the standard About panel shows.
struct AboutPanelContent {
  std::string applicationName;
  std::string version;
  std::string notice;
};

// The user interface the framework draws on. The program's front end is the terminal; tests put a
// scripted one in its place to answer dialogs and see what was shown.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Shows a modal dialog and waits for the user. Gives the index (into content.buttons) of the button
  // pressed, or nothing when the dialog was closed without a button.
  virtual std::optional<std::size_t> ShowDialog(const DialogContent& content) = 0;

  virtual void ShowAboutPanel(const AboutPanelContent& content) = 0;
};

// The front end in use: the terminal unless SetFrontEnd put another in its place.
FrontEnd& CurrentFrontEnd();
void SetFrontEnd(std::shared_ptr<FrontEnd> frontEnd);

}  // namespace fw
