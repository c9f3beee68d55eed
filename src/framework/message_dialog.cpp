/*
 * Builds the description a front end needs from the dialog's fields and offers only the visible
 * buttons, in the order action, cancel, alternate. It then maps the index the front end answers
 * back to the button object, so callers can compare the result with ActionButton() and the other
 * buttons.
 */
#include "framework/message_dialog.h"

#include <vector>

#include "framework/front_end.h"

namespace fw {

MessageDialog::MessageDialog()
    : action_(New<MessageDialogButton>()), cancel_(New<MessageDialogButton>()), alternate_(New<MessageDialogButton>()) {
  action_->Caption = "OK";
  action_->Visible = true;
}

Ref<MessageDialogButton> MessageDialog::ShowModal() { return Show(false); }

Ref<MessageDialogButton> MessageDialog::ShowModalWithin(const Ref<Window>& parent) { return Show(parent != nullptr); }

Ref<MessageDialogButton> MessageDialog::Show(bool withinWindow) {
  DialogContent content;
  content.message = Message;
  content.explanation = Explanation;
  content.title = Title;
  content.icon = Icon;
  content.withinWindow = withinWindow;
  std::vector<Ref<MessageDialogButton>> shown;
  for (const auto& button : {action_, cancel_, alternate_}) {
    if (!button->Visible) continue;
    shown.push_back(button);
    content.buttons.push_back(button->Caption);
  }
  auto pressed = CurrentFrontEnd().ShowDialog(content);
  // An index beyond the offered buttons gives Nil, just as no answer does.
  if (!pressed || *pressed >= shown.size()) return Ref<MessageDialogButton>();
  return shown[*pressed];
}

}  // namespace fw
