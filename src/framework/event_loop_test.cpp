/*
 * Tests RuntimeRun's order of events and its exit status through a RecordingApp that logs what it
 * receives. Each test starts the runtime afresh, installs a front end (scripted, a terminal over
 * string streams, or a counting one), runs the loop, then checks the log, RuntimeExit and any
 * failure dialogs. "Open went on" is logged only when Open's hook returns, so its absence shows
 * the event was unwound.
 */
#include "framework/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/front_end_testing.h"
#include "framework/menu.h"
#include "framework/runtime.h"
#include "framework/terminal_front_end_testing.h"
#include "tests/support/scripted_front_end.h"

namespace fw {
namespace {

class RecordingApp : public Application {
 public:
  void Event_Open() override {
    events.push_back("Open");
    if (open) open();
    events.push_back("Open went on");
  }
  void Event_Close() override {
    events.push_back("Close");
    if (close) close();
  }
  std::function<void()> open, close;
  std::vector<std::string> events;
};

// Initialises the runtime, then installs the exception wrapper and registers a new RecordingApp,
// the set-up every test here relies on.
Ref<RecordingApp> StartApp() {
  RuntimeInit();
  RuntimeSetExceptionHelper(&CallFunctionWithExceptionHandling);
  auto app = New<RecordingApp>();
  RuntimeRegisterAppObject(app);
  return app;
}

TEST(EventLoop, HowOpenEndsDecidesTheStatusAndCloseFollowsOnce) {
  struct Case {
    const char* name;
    std::function<void()> open;
    std::vector<std::string> events;
    int status;
    std::size_t failureDialogs;
  };
  // A quit unwinds Open before its second entry and sets its own code. An IOException also unwinds
  // Open and goes to the default handling, which gives status 1 and one dialog naming the class
  // and carrying the message. Only the case that returns goes on to wait for input, and the end of
  // that input gives status 0.
  const Case cases[] = {
      {"returns, then the input ends", [] {}, {"Open", "Open went on", "Close"}, 0, 0},
      {"quits with 3", [] { Quit(3); }, {"Open", "Close"}, 3, 0},
      {"raises IOException", [] { throw IOException("disk gone"); }, {"Open", "Close"}, 1, 1},
  };
  for (const auto& c : cases) {
    testing_support::ScopedScriptedFrontEnd frontEnd;
    auto app = StartApp();
    app->open = c.open;
    RuntimeRun();
    EXPECT_EQ(app->events, c.events) << c.name;
    EXPECT_EQ(RuntimeExit(), c.status) << c.name;
    ASSERT_EQ(frontEnd->dialogs().size(), c.failureDialogs) << c.name;
    if (c.failureDialogs) {
      EXPECT_NE(frontEnd->dialogs()[0].message.find("IOException"), std::string::npos);
      EXPECT_EQ(frontEnd->dialogs()[0].explanation, "disk gone");
    }
  }
}

// Close runs after the loop has already begun ending, so Dispatch ignores its quit and 5 never
// replaces 2.
TEST(EventLoop, AQuitDuringCloseKeepsTheFirstExitCode) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  auto app = StartApp();
  app->open = [] { Quit(2); };
  app->close = [] { Quit(5); };
  RuntimeRun();
  EXPECT_EQ(RuntimeExit(), 2);
}

// A std::runtime_error is not a RuntimeException, so it leaves RuntimeRun and Close is never
// raised.
TEST(EventLoop, ExceptionsOfOtherKindsLeaveTheLoop) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  auto app = StartApp();
  app->open = [] { throw std::runtime_error("not a framework exception"); };
  EXPECT_THROW(RuntimeRun(), std::runtime_error);
  EXPECT_EQ(app->events, std::vector<std::string>{"Open"});
}

TEST(EventLoop, CarriesOutMenuChoicesUntilQuit) {
  auto app = StartApp();
  auto bar = New<MenuBar>();
  auto file = New<MenuItem>();
  file->Name = "FileMenu";
  file->Text = "File";
  auto hello = New<MenuItem>();
  hello->Name = "Hello";
  hello->Text = "Hello";
  auto quit = New<QuitMenuItem>();
  quit->Name = "FileQuit";
  quit->Text = "Quit";
  quit->Shortcut = "Cmd+Q";
  file->AddMenu(hello);
  file->AddMenu(quit);
  bar->AddMenu(file);
  app->MenuBar(bar);
  int hellos = 0;
  app->AddMenuHandler("Hello", [&](Application&) {
    ++hellos;
    return true;
  });

  // Both Hello lines count and CMD+Q quits, so item text and shortcut match whatever their case.
  // The quit ends the loop, so the last line is never read.
  std::istringstream in("Hello\nhello\nCMD+Q\nHello\n");
  std::ostringstream out;
  SetFrontEnd(MakeTerminalFrontEnd(in, out));
  RuntimeRun();
  SetFrontEnd(nullptr);

  EXPECT_EQ(hellos, 2);  // the third Hello comes after the quit
  EXPECT_EQ(app->events, (std::vector<std::string>{"Open", "Open went on", "Close"}));
  EXPECT_EQ(RuntimeExit(), 0);
  // The menu bar is shown before anything else.
  EXPECT_EQ(out.str().rfind("Menu bar:\n  File\n    Hello\n    Quit    Cmd+Q\n", 0), 0u) << out.str();
}

TEST(EventLoop, TerminateEndsTheLoopAfterTheCurrentEvent) {
  // A front end that would wait for ever: only the terminate request can end this loop.
  class NeverEndingFrontEnd : public testing_support::ScriptedFrontEnd {
   public:
    bool WaitForMenuChoice() override { return ++waits < 100; }
    int waits = 0;
  };
  auto frontEnd = std::make_shared<NeverEndingFrontEnd>();
  SetFrontEnd(frontEnd);
  auto app = StartApp();
  app->open = [] { RuntimeTerminate(); };
  RuntimeRun();
  SetFrontEnd(nullptr);
  // The front end would answer true 99 times, so a count of 0 shows the loop ended straight after
  // Open because of the terminate request.
  EXPECT_EQ(frontEnd->waits, 0);
  EXPECT_EQ(app->events, (std::vector<std::string>{"Open", "Open went on", "Close"}));
  EXPECT_EQ(RuntimeExit(), 0);
}

TEST(EventLoop, NeedsAnApplicationObjectAndAnExceptionWrapper) {
  RuntimeInit();
  RuntimeSetExceptionHelper(&CallFunctionWithExceptionHandling);
  EXPECT_THROW(RuntimeRun(), NilObjectException);

  // Without the wrapper that start-up installs, no event is raised at all.
  testing_support::ScopedScriptedFrontEnd frontEnd;
  // A fresh RuntimeInit leaves no wrapper installed, so RuntimeRun raises before any event.
  RuntimeInit();
  auto app = New<RecordingApp>();
  RuntimeRegisterAppObject(app);
  EXPECT_THROW(RuntimeRun(), NilObjectException);
  EXPECT_TRUE(app->events.empty());
}

}  // namespace
}  // namespace fw
