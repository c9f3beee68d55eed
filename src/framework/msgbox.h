#pragma once

#include <string>

namespace fw {

// Shows `text` in a modal message box with one "OK" button and returns when it is dismissed.
void MsgBox(const std::string& text);

}  // namespace fw
