#pragma once

#include <string>

#include "framework/ref.h"
#include "framework/window.h"

namespace fw {

// One button of a message dialog.
class MessageDialogButton {
 public:
  std::string Caption;
  bool Visible = false;
  bool Default = false;  // answers the Return key where the front end has one
  bool Cancel = false;   // answers the Escape key where the front end has one
};

// A modal message dialog with three buttons. A new dialog shows only its action button, captioned
// "OK"; the cancel and alternate action buttons are hidden and have empty captions. Each dialog is
// made by the call that shows it.
class MessageDialog {
 public:
  MessageDialog();

  int Icon = 0;
  std::string Message;
  std::string Explanation;
  std::string Title;

  // The same button object on every call, so that callers can compare the pressed button with it.
  Ref<MessageDialogButton> ActionButton() const { return action_; }
  Ref<MessageDialogButton> CancelButton() const { return cancel_; }
  Ref<MessageDialogButton> AlternateActionButton() const { return alternate_; }

  // Shows the dialog modal to the application and waits. Gives the button pressed, or Nil when the
  // dialog was closed without one. The visible buttons are offered action first, then cancel, then
  // alternate action.
  Ref<MessageDialogButton> ShowModal();

  // The same within `parent`; without a parent window the dialog is modal to the application.
  Ref<MessageDialogButton> ShowModalWithin(const Ref<Window>& parent);

 private:
  Ref<MessageDialogButton> Show(bool withinWindow);

  Ref<MessageDialogButton> action_;
  Ref<MessageDialogButton> cancel_;
  Ref<MessageDialogButton> alternate_;
};

}  // namespace fw
