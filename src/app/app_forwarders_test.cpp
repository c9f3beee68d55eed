#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/app_test_peer.h"
#include "app/startup.h"
#include "framework/event_loop.h"
#include "framework/runtime.h"
#include "platform/objc_runtime.h"
#include "platform/objc_runtime_testing.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"
#include "ui/main_menu_bar.h"

namespace {

std::string ExecutableName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

// The application object as start-up leaves it before the event loop: created, given its version
// data and menu bar, registered, its About handler bound.
class AppMenuTest : public ::testing::Test {
 protected:
  AppMenuTest() {
    fw::RuntimeInit();
    NewAppInstance();
    ApplicationAddMenuHandlers();
  }

  testing_support::ScopedLanguage english_{std::nullopt};
  testing_support::ScopedScriptedFrontEnd frontEnd_;
};

TEST_F(AppMenuTest, TheApplicationsMenuBarIsTheSingleMainMenuBar) {
  EXPECT_EQ(TheApp()->MenuBar(), TheMainMenuBar());
  EXPECT_EQ(AppAbout(TheApp()->MenuBar()), TheMainMenuBar()->Item(0)->Item(0));
}

TEST_F(AppMenuTest, TheAboutLabelIsMadeFromTheFileNameInTheCurrentLanguage) {
  struct Case {
    std::optional<std::string> locale;
    std::string label;
  };
  const Case cases[] = {
      {std::nullopt, "About " + ExecutableName()},
      {"en_US.UTF-8", "About " + ExecutableName()},
      {"ja_JP.UTF-8", ExecutableName() + " \u306B\u3064\u3044\u3066"},
      {"ja", ExecutableName() + " について"},
  };
  const auto about = AppAbout(TheApp()->MenuBar());
  for (const auto& c : cases) {
    testing_support::ScopedLanguage language(c.locale);
    about->Text = "something else";
    AppTestPeer::localizeAboutMenu(*TheApp());
    EXPECT_EQ(about->Text, c.label);
    AppTestPeer::localizeAboutMenu(*TheApp());
    EXPECT_EQ(about->Text, c.label);  // not made from the label it had
  }
}

TEST_F(AppMenuTest, ChoosingAboutShowsTheStandardPanelEachTime) {
  const auto about = AppAbout(TheApp()->MenuBar());
  platform::MessageSendObserver observer;
  fw::ChooseMenuItem(about);
  fw::ChooseMenuItem(about);
  ASSERT_EQ(frontEnd_->aboutPanels().size(), 2u);
  EXPECT_EQ(frontEnd_->aboutPanels()[1].applicationName, ExecutableName());
  EXPECT_EQ(frontEnd_->aboutPanels()[1].version, "1.0.3 (18)");
  EXPECT_EQ(frontEnd_->aboutPanels()[1].notice, TheApp()->LongVersion);
  int panels = 0;
  for (const auto& send : platform::MessageSendLog()) {
    if (send.selector != "orderFrontStandardAboutPanel:") continue;
    ++panels;
    EXPECT_EQ(std::get<platform::id>(send.argument), platform::nil);
  }
  EXPECT_EQ(panels, 2);
  EXPECT_TRUE(TheApp()->AppAbout_Action());
}

// Nothing but the tests reads the message sends, so a run that is not observed keeps none of them,
// however often the item is chosen.
TEST_F(AppMenuTest, ChoosingAboutKeepsNoRecordOfItsSendsWhenNothingObserves) {
  const auto about = AppAbout(TheApp()->MenuBar());
  for (int i = 0; i < 1000; ++i) fw::ChooseMenuItem(about);
  EXPECT_EQ(frontEnd_->aboutPanels().size(), 1000u);
  EXPECT_TRUE(platform::MessageSendLog().empty());
}

}  // namespace
