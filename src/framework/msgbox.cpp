#include "framework/msgbox.h"

#include "framework/front_end.h"

namespace fw {

void MsgBox(const std::string& text) {
  // The box offers nothing to choose: whether it was closed with its button or without one, the
  // caller goes on the same way.
  CurrentFrontEnd().ShowDialog(DialogContent{text, "", {"OK"}});
}

}  // namespace fw
