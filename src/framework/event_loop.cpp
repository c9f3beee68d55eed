#include "framework/event_loop.h"

#include "framework/application.h"
#include "framework/front_end.h"
#include "framework/menu.h"
#include "framework/runtime.h"

namespace fw {
namespace {

struct LoopState {
  bool running = false;
  bool ending = false;
};

LoopState& Loop() {
  static LoopState loop;
  return loop;
}

void RaiseOpen(void* application) { static_cast<Application*>(application)->Event_Open(); }

void RaiseClose(void* application) { static_cast<Application*>(application)->Event_Close(); }

void WaitForChoice(void* inputOpen) { *static_cast<bool*>(inputOpen) = CurrentFrontEnd().WaitForMenuChoice(); }

// Runs one event through the exception wrapper and settles what escaped it. The first quit decides
// the exit code; a quit while the application is already ending (from Close, say) changes nothing.
void Dispatch(ExceptionHelper helper, void (*event)(void*), void* argument) {
  auto escaped = helper(event, argument);
  if (!escaped) return;
  auto& loop = Loop();
  if (const auto* end = dynamic_cast<const EndException*>(escaped.get())) {
    if (!loop.ending) RuntimeSetExitStatus(end->ExitCode());
  } else {
    UnhandledException(*escaped);
  }
  loop.ending = true;
}

}  // namespace

void RuntimeRun() {
  auto application = GetAppObject();
  if (!application) throw NilObjectException("The event loop has no application object to run.");
  const auto helper = RuntimeExceptionHelper();
  if (!helper) throw NilObjectException("The event loop has no exception wrapper to run the events through.");
  auto& loop = Loop();
  loop = LoopState{true, false};
  // Whatever leaves the loop, it is no longer running afterwards.
  struct Stop {
    ~Stop() { Loop().running = false; }
  } stop;

  CurrentFrontEnd().ShowMenuBar(application->MenuBar());
  Dispatch(helper, &RaiseOpen, application.get());
  while (!loop.ending) {
    bool inputOpen = true;
    Dispatch(helper, &WaitForChoice, &inputOpen);
    // With the input gone the user can choose nothing more: the application ends as if quit.
    if (!inputOpen && !loop.ending) {
      RuntimeSetExitStatus(0);
      loop.ending = true;
    }
  }
  Dispatch(helper, &RaiseClose, application.get());
}

void Quit(int exitCode) { throw EndException(exitCode); }

void RuntimeTerminate() {
  auto& loop = Loop();
  if (loop.running) loop.ending = true;
}

void ChooseMenuItem(const Ref<MenuItem>& item) {
  if (item->Event_Action()) return;
  if (auto application = GetAppObject()) application->HandleMenuCommand(item->Name);
}

}  // namespace fw
