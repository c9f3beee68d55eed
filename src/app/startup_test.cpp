#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app_test_peer.h"
#include "app/startup_testing.h"
#include "framework/runtime.h"
#include "framework/runtime_testing.h"
#include "platform/objc_runtime.h"
#include "platform/objc_runtime_testing.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"
#include "ui/main_menu_bar.h"

namespace {

// What start-up does to the application object, in the order it happens. Each entry says what
// stood already at that moment, so that the order of the steps shows in what they do.
std::vector<std::string>* trace = nullptr;

void Trace(const std::string& entry) {
  if (trace) trace->push_back(entry);
}

std::string Registration() { return fw::GetAppObject() ? "registered" : "not registered"; }

// The application class, following each step that start-up takes on it.
class TracingApp : public App {
 public:
  using App::AddMenuHandler;
  using App::MenuBar;

  void Constructor() override {
    const bool wrapper = fw::RuntimeExceptionHelper() == &fw::CallFunctionWithExceptionHandling;
    Trace(std::string("Constructor, wrapper ") + (wrapper ? "installed" : "missing") + ", " + Registration());
    App::Constructor();
  }
  void _x_SetVersionData(std::int64_t majorVersion, std::int64_t minorVersion, std::int64_t bugVersion,
                         std::int64_t nonReleaseVersion, std::int64_t stageCode, const std::string& longVersion,
                         const std::string& shortVersion, const std::string& packageInfo) override {
    Trace(std::string("version data, ") + (MenuBar() ? "menu bar" : "no menu bar") + ", " + Registration());
    App::_x_SetVersionData(majorVersion, minorVersion, bugVersion, nonReleaseVersion, stageCode, longVersion,
                           shortVersion, packageInfo);
  }
  void MenuBar(fw::Ref<fw::MenuBar> menuBar) override {
    Trace("menu bar, version " + ShortVersion + ", " + Registration());
    App::MenuBar(std::move(menuBar));
  }
  void AddMenuHandler(const std::string& name, MenuHandler handler) override {
    Trace("handler " + name + ", " + Registration());
    App::AddMenuHandler(name, std::move(handler));
  }
  void Event_Open() override {
    Trace("Open");
    App::Event_Open();
  }
  void Event_Close() override {
    Trace("Close");
    App::Event_Close();
  }
  void terminate() override {
    Trace("terminate");
    App::terminate();
  }
};

// Puts the real application class back whatever a test did.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() { trace = &trace_; }
  ~StartupTest() override {
    SetAppFactory(nullptr);
    trace = nullptr;
  }

  // Starts the program with `make` creating the application object; it also registers a finaliser,
  // so that the test sees the finalisers run.
  int Start(std::function<fw::Ref<App>()> make) {
    SetAppFactory([make] {
      fw::RuntimeAddFinalizer([] { Trace("finalisers, " + Registration()); });
      return make();
    });
    return ProgramMain();
  }

  testing_support::ScopedLanguage english_{std::nullopt};
  testing_support::ScopedScriptedFrontEnd frontEnd_;
  std::vector<std::string> trace_;
};

TEST_F(StartupTest, RunsItsStepsInTheDocumentedOrderAndEndsWithStatusZero) {
  fw::Ref<TracingApp> app;
  EXPECT_EQ(Start([&] { return app = fw::New<TracingApp>(); }), 0);
  const std::vector<std::string> expected{
      "Constructor, wrapper installed, not registered",
      "version data, no menu bar, not registered",
      "menu bar, version 1.0.3, not registered",
      "handler AppAbout, registered",
      "Open",
      "Close",
      "terminate",
      "finalisers, registered",
  };
  EXPECT_EQ(trace_, expected);
  // Open asked its one question; closed without an answer, it quit there.
  ASSERT_EQ(frontEnd_->dialogs().size(), 1u);
  EXPECT_EQ(frontEnd_->dialogs()[0].message, "Deactivate the test-installed fonts with Glyphs 3.");
  EXPECT_EQ(app->MenuBar(), TheMainMenuBar());
  EXPECT_EQ(fw::GetAppObject(), nullptr);  // let go by the finalisers
}

TEST_F(StartupTest, SetsTheVersionData) {
  fw::Ref<App> app;
  Start([&] {
    app = fw::New<App>();
    EXPECT_TRUE(AppTestPeer::Fonts(*app).empty());  // before the constructor runs
    return app;
  });
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->MajorVersion, 1);
  EXPECT_EQ(app->MinorVersion, 0);
  EXPECT_EQ(app->BugVersion, 3);
  EXPECT_EQ(app->NonReleaseVersion, 18);
  EXPECT_EQ(app->StageCode, 0);
  EXPECT_FALSE(app->LongVersion.empty());
  EXPECT_EQ(app->ShortVersion, "1.0.3");
  EXPECT_EQ(app->PackageInfo, "");
}

class FailingConstructorApp : public TracingApp {
 public:
  void Constructor() override {
    TracingApp::Constructor();
    throw fw::IOException("the constructor failed");
  }
};

TEST_F(StartupTest, AnExceptionWhileTheAppIsMadeEndsStartUpThere) {
  struct Case {
    const char* name;
    std::function<fw::Ref<App>()> make;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"the constructor fails",
       [] { return fw::New<FailingConstructorApp>(); },
       {"Constructor, wrapper installed, not registered", "finalisers, not registered"}},
      {"the creation fails",
       []() -> fw::Ref<App> { throw fw::IOException("the constructor failed"); },
       {"finalisers, not registered"}},
  };
  for (const auto& c : cases) {
    testing_support::ScopedScriptedFrontEnd frontEnd;
    trace_.clear();
    // No version data, menu bar, registration, About handler or event loop; the finalisers run and
    // the runtime's exit value is returned.
    EXPECT_EQ(Start(c.make), 1) << c.name;
    EXPECT_EQ(trace_, c.trace) << c.name;
    // The default handling received the exception once.
    ASSERT_EQ(frontEnd->dialogs().size(), 1u) << c.name;
    EXPECT_NE(frontEnd->dialogs()[0].message.find("IOException"), std::string::npos) << c.name;
    EXPECT_EQ(frontEnd->dialogs()[0].explanation, "the constructor failed") << c.name;
  }
}

class ForeignFailureApp : public TracingApp {
 public:
  void Event_Open() override { throw std::runtime_error("not a framework exception"); }
};

TEST_F(StartupTest, AnExceptionThatEscapesTheEventLoopReachesTheDefaultHandlingOnce) {
  EXPECT_EQ(Start([] { return fw::New<ForeignFailureApp>(); }), 1);
  ASSERT_EQ(frontEnd_->dialogs().size(), 1u);
  EXPECT_NE(frontEnd_->dialogs()[0].message.find("std::runtime_error"), std::string::npos);
  // The loop was left, not ended: no Close; the finalisers ran all the same.
  EXPECT_EQ(trace_.back(), "finalisers, registered");
  EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "Close"), 0);
}

TEST_F(StartupTest, EachCloseSendsOneTerminateToTheSharedApplicationAsItsOwnSender) {
  platform::MessageSendObserver observer;
  Start([] { return fw::New<App>(); });
  const auto shared = platform::SharedApplication();
  auto terminates = [&] {
    std::vector<platform::MessageSend> found;
    for (const auto& send : platform::MessageSendLog())
      if (send.selector == "terminate:") found.push_back(send);
    return found;
  };
  ASSERT_EQ(terminates().size(), 1u);
  EXPECT_EQ(terminates()[0].receiver, shared);
  EXPECT_EQ(std::get<platform::id>(terminates()[0].argument), shared);

  // Two more Close events, two more terminate: sends.
  fw::RuntimeInit();
  auto app = fw::New<App>();
  fw::RuntimeRegisterAppObject(app);
  platform::ClearMessageSendLog();
  app->Event_Close();
  app->Event_Close();
  EXPECT_EQ(terminates().size(), 2u);
}

TEST_F(StartupTest, AppHandlesOpenAndCloseOnly) {
  fw::RuntimeInit();
  auto app = fw::New<App>();
  struct Case {
    const char* event;
    bool handled;
  };
  for (const auto& c :
       {Case{"Open", true}, Case{"Close", true}, Case{"CancelClose", false}, Case{"UnhandledException", false}})
    EXPECT_EQ(AppTestPeer::IsEventImplemented(*app, c.event), c.handled) << c.event;
}

}  // namespace
