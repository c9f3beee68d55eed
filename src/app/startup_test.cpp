#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_test_peer.h"
#include "framework/runtime.h"
#include "platform/objc_runtime.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"
#include "ui/main_menu_bar.h"

namespace {

// Puts the real application class back whatever a test did.
class StartupTest : public ::testing::Test {
 protected:
  ~StartupTest() override { SetAppFactory(nullptr); }

  // Starts the program with `make` creating the application object; it also registers a finaliser,
  // so that the test sees the finalisers run.
  int Start(std::function<fw::Ref<App>()> make) {
    SetAppFactory([this, make] {
      fw::RuntimeAddFinalizer([this] { ++finalizersRun_; });
      return make();
    });
    return ProgramMain();
  }

  static std::size_t Count(const std::string& step) {
    const auto& journal = fw::RuntimeJournal();
    return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), step));
  }

  testing_support::ScopedLanguage english_{std::nullopt};
  testing_support::ScopedScriptedFrontEnd frontEnd_;
  int finalizersRun_ = 0;
};

TEST_F(StartupTest, RunsItsStepsInTheDocumentedOrderAndEndsWithStatusZero) {
  fw::Ref<App> app;
  EXPECT_EQ(Start([&] { return app = fw::New<App>(); }), 0);
  const std::vector<std::string> expected{
      "RuntimeInit",
      "RuntimePerformInitializers",
      "RuntimeSetExceptionHelper",
      "Application.SetSupportsHiDPI True",
      "DesktopApplication.EnableDarkModeSupport",
      "RuntimeInitExternalClasses",
      "InitPluginEntrypoints",
      "Application._x_SetVersionData",
      "Application.MenuBar",
      "RuntimeRegisterAppObject",
      "Application.AddMenuHandler AppAbout",
      "RunFrameworkInitialization",
      "RuntimeRun",
      "Event_Open",
      "Event_Close",
      "terminate",
      "RuntimePerformFinalizers",
      "RuntimeExit",
  };
  EXPECT_EQ(fw::RuntimeJournal(), expected);
  EXPECT_EQ(finalizersRun_, 1);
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

class FailingConstructorApp : public App {
 public:
  void Constructor() override { throw fw::IOException("the constructor failed"); }
};

TEST_F(StartupTest, AnExceptionInTheConstructorEndsStartUpThere) {
  EXPECT_EQ(Start([] { return fw::New<FailingConstructorApp>(); }), 1);
  for (const char* later : {"Application._x_SetVersionData", "Application.MenuBar", "RuntimeRegisterAppObject",
                            "Application.AddMenuHandler AppAbout", "RunFrameworkInitialization", "RuntimeRun"})
    EXPECT_EQ(Count(later), 0u) << later;
  EXPECT_EQ(Count("UnhandledException IOException"), 1u);
  ASSERT_EQ(frontEnd_->dialogs().size(), 1u);
  EXPECT_NE(frontEnd_->dialogs()[0].message.find("IOException"), std::string::npos);
  EXPECT_EQ(frontEnd_->dialogs()[0].explanation, "the constructor failed");
  EXPECT_EQ(finalizersRun_, 1);
  EXPECT_EQ(fw::RuntimeJournal().back(), "RuntimeExit");
}

class ForeignFailureApp : public App {
 public:
  void Event_Open() override { throw std::runtime_error("not a framework exception"); }
};

TEST_F(StartupTest, AnExceptionThatEscapesTheEventLoopReachesTheDefaultHandlingOnce) {
  EXPECT_EQ(Start([] { return fw::New<ForeignFailureApp>(); }), 1);
  EXPECT_EQ(Count("UnhandledException std::runtime_error"), 1u);
  EXPECT_EQ(frontEnd_->dialogs().size(), 1u);
  EXPECT_EQ(Count("Event_Close"), 0u);  // the loop was left, not ended
  EXPECT_EQ(finalizersRun_, 1);
}

TEST_F(StartupTest, EachCloseSendsOneTerminateToTheSharedApplicationAsItsOwnSender) {
  platform::ClearMessageSendLog();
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
  for (const auto& c : {Case{"Open", true}, Case{"Close", true}, Case{"CancelClose", false},
                        Case{"UnhandledException", false}})
    EXPECT_EQ(AppTestPeer::IsEventImplemented(*app, c.event), c.handled) << c.event;
}

}  // namespace
