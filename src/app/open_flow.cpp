#include "app/app.h"
#include "framework/event_loop.h"

void App::Event_Open() {
  // For now the program only labels its About item and quits; the question and the run come later.
  localizeAboutMenu();
  fw::Quit(0);
}
