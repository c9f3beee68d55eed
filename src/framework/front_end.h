#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "framework/ref.h"

namespace fw {

class MenuBar;

// What a modal dialog shows: its texts and the captions of its visible buttons, in the order shown.
struct DialogContent {
  std::string message;
  std::string explanation;
  std::vector<std::string> buttons;
  std::string title = {};     // empty when the dialog has no title of its own
  int icon = 0;               // the dialog's icon code
  bool withinWindow = false;  // shown within a parent window rather than modal to the application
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

  // Shows the application's menu bar; from then on its items can be chosen while the front end
  // waits for the user. The menu bar is the live object, so later changes of its texts show. A front
  // end without menus ignores it.
  virtual void ShowMenuBar(const Ref<MenuBar>& menuBar) { (void)menuBar; }

  // Waits, with no dialog open, for the user to choose a menu item and has the framework carry it
  // out (fw::ChooseMenuItem). Gives false when no choice can come any more (the input has ended),
  // true after each choice or unanswerable line. A front end without menus has nothing to wait for.
  virtual bool WaitForMenuChoice() { return false; }
};

// The front end in use: the terminal unless a test put another in its place (front_end_testing.h).
FrontEnd& CurrentFrontEnd();

}  // namespace fw
