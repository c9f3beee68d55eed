#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/objc_runtime.h"

namespace platform {

// What the tests see of the message sends of objc_runtime.h. A normal run records nothing; the
// sends are logged only while a MessageSendObserver lives.

// One message send as the log keeps it.
struct MessageSend {
  id receiver;
  std::string selector;
  std::variant<std::monostate, id, BOOL> argument;  // monostate: no argument
};

// While at least one observer lives, every send, to nil included, is added to the log; when the
// last one ends, the log is dropped.
class MessageSendObserver {
 public:
  MessageSendObserver();
  ~MessageSendObserver();
  MessageSendObserver(const MessageSendObserver&) = delete;
  MessageSendObserver& operator=(const MessageSendObserver&) = delete;
};

const std::vector<MessageSend>& MessageSendLog();
void ClearMessageSendLog();

}  // namespace platform
