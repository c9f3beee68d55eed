#include "app/startup.h"

#include <exception>
#include <functional>
#include <iostream>
#include <utility>

#include "app/app.h"
#include "app/startup_testing.h"
#include "app/version.h"
#include "framework/application.h"
#include "framework/event_loop.h"
#include "framework/exceptions.h"
#include "framework/runtime.h"
#include "ui/main_menu_bar.h"

namespace {

std::function<fw::Ref<App>()>& AppFactory() {
  static std::function<fw::Ref<App>()> factory;
  return factory;
}

}  // namespace

int ProgramMain() {
  fw::RuntimeInit();
  fw::RuntimePerformInitializers();
  try {
    Main();
  } catch (...) {
    // Only the default handling itself can fail this way, when not even its dialog can be shown.
    // The process still ends in order: what went wrong goes to the standard error, the finalisers
    // run and the exit status says it failed.
    try {
      throw;
    } catch (const fw::RuntimeException& error) {
      std::cerr << error.Message() << "\n";
    } catch (...) {
    }
    fw::RuntimeSetExitStatus(1);
  }
  fw::RuntimePerformFinalizers();
  return fw::RuntimeExit();
}

void Main() {
  try {
    fw::RuntimeSetExceptionHelper(&fw::CallFunctionWithExceptionHandling);
    EarlyStartup();
    fw::RunFrameworkInitialization(&LateStartup);
    fw::RuntimeRun();
  } catch (...) {
    fw::UnhandledException(std::current_exception());
  }
}

void EarlyStartup() {
  fw::Application::SetSupportsHiDPI(true);
  fw::DesktopApplication::EnableDarkModeSupport();
  fw::RuntimeInitExternalClasses();
  fw::InitPluginEntrypoints();
  InitFileTypes();
  NewAppInstance();
  ApplicationAddMenuHandlers();
}

void InitFileTypes() {}

void NewAppInstance() {
  auto& factory = AppFactory();
  fw::Ref<App> app = factory ? factory() : fw::New<App>();
  app->Constructor();
  app->_x_SetVersionData(Version::kMajor, Version::kMinor, Version::kBug, Version::kNonRelease, 0,
                         "Deactivates the fonts that Glyphs 3 test-installed.", Version::kShort, "");
  {
    // The application object and the single-instance accessor keep the menu bar; this reference
    // goes at the end of the block.
    fw::Ref<MainMenuBar> menuBar = TheMainMenuBar();
    app->MenuBar(menuBar);
  }
  fw::RuntimeRegisterAppObject(app);
}

void ApplicationAddMenuHandlers() { TheApp()->AddMenuHandler("AppAbout", &App::AppAbout_Action); }

void LateStartup() {}

void SetAppFactory(std::function<fw::Ref<App>()> factory) { AppFactory() = std::move(factory); }
