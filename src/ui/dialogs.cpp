/*
 * Builds and shows the program's two modal message dialogs on the framework's MessageDialog. One
 * is a Run / Don't Run question that answers whether the action button was pressed; the other is a
 * one-button alert that quits afterwards. Both fetch their captions anew at each call and bring
 * the application to the front through the Objective-C runtime just before showing. Both go
 * through Show, which attaches the dialog to a parent window when one is given.
 */
#include "ui/dialogs.h"

#include "framework/event_loop.h"
#include "framework/message_dialog.h"
#include "platform/objc_runtime.h"
#include "text/localized.h"

namespace {

fw::Ref<fw::MessageDialogButton> Show(fw::MessageDialog& dialog, const fw::Ref<fw::Window>& parent) {
  // A null parent handle tests false, so the dialog is shown on its own.
  return parent ? dialog.ShowModalWithin(parent) : dialog.ShowModal();
}

}  // namespace

bool ShowYesNoQuestion(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent) {
  auto dialog = fw::New<fw::MessageDialog>();
  dialog->Icon = 0;
  dialog->ActionButton()->Caption = Localized::kRun("");
  dialog->CancelButton()->Visible = true;
  dialog->CancelButton()->Caption = Localized::kDontRun("");
  dialog->AlternateActionButton()->Visible = false;
  dialog->Message = message;
  dialog->Explanation = explanation;
  General::BringFrontmostMe();
  auto pressed = Show(*dialog, parent);
  // Compared by identity: only the very action button means "Run", whatever its caption reads.
  return pressed != nullptr && pressed == dialog->ActionButton();
}

namespace General {

void ShowAlertQuit(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent) {
  {
    // The inner block ends the dialog's handle before fw::Quit runs.
    auto dialog = fw::New<fw::MessageDialog>();
    dialog->Icon = 0;
    dialog->ActionButton()->Caption = General::kQuit("");
    dialog->CancelButton()->Visible = false;
    dialog->AlternateActionButton()->Visible = false;
    dialog->Message = message;
    dialog->Explanation = explanation;
    BringFrontmostMe();
    // The pressed button is not looked at: the application quits whichever way the dialog closed.
    Show(*dialog, parent);
  }
  fw::Quit(0);
}

void BringFrontmostMe() {
  // The selector is registered at each call; the shared application is sent it with YES to
  // activate ahead of other applications.
  auto activateSelector = platform::sel_registerName("activateIgnoringOtherApps:");
  platform::objc_msgSend(platform::SharedApplication(), activateSelector, platform::YES);
}

}  // namespace General
