// App::Event_Open: the one question at launch, then the run.

#include "app/app.h"
#include "framework/event_loop.h"
#include "text/localized.h"

void App::Event_Open() {
  localizeAboutMenu();
  const std::string question = Localized::Deactivate_the_test_installed_fonts_with_Glyphs_3("");
  if (!ShowAlertYesNo(question, "", nullptr)) {
    fw::Quit(0);  // any answer but "Run": nothing is looked up, scanned or unregistered
  }
  Run();
}
