#include "ui/main_menu_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "framework/event_loop.h"
#include "framework/runtime.h"
#include "platform/objc_runtime.h"
#include "tests/support/app_test_peer.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"

namespace {

std::string ExecutableName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

// The application object as start-up leaves it before the event loop: created, given its version
// data and menu bar, registered, its About handler bound.
class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() {
    fw::RuntimeInit();
    NewAppInstance();
    ApplicationAddMenuHandlers();
  }

  testing_support::ScopedLanguage english_{std::nullopt};
  testing_support::ScopedScriptedFrontEnd frontEnd_;
};

TEST_F(MenuBarTest, HoldsOneFileMenuWithTheAboutAndQuitItems) {
  auto bar = TheMainMenuBar();
  EXPECT_EQ(TheMainMenuBar(), bar);
  EXPECT_EQ(TheApp()->MenuBar(), bar);
  ASSERT_EQ(bar->Count(), 1u);
  auto file = bar->Item(0);
  EXPECT_EQ(file->Name, "FileMenu");
  EXPECT_EQ(file->Text, "File");
  ASSERT_EQ(file->Count(), 2u);
  auto about = file->Item(0);
  auto quit = file->Item(1);
  EXPECT_NE(std::dynamic_pointer_cast<fw::ApplicationMenuItem>(about), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<fw::QuitMenuItem>(quit), nullptr);
  EXPECT_EQ(about->Name, "AppAbout");
  EXPECT_EQ(quit->Name, "FileQuit");
  EXPECT_EQ(quit->Text, "Quit");
  EXPECT_EQ(about->Shortcut, "");
  EXPECT_EQ(quit->Shortcut, "Cmd+Q");
  for (const auto& item : {file, about, quit}) {
    EXPECT_TRUE(item->AutoEnabled) << item->Name;
    EXPECT_TRUE(item->Visible) << item->Name;
    EXPECT_EQ(item->Count(), item == file ? 2u : 0u) << item->Name;
  }
  EXPECT_EQ(AppAbout(), about);

  // The build labels the item "About"; the Open event gives it its final label later. (The single
  // instance may have been labelled already by an earlier test, so a fresh build is looked at.)
  auto fresh = fw::New<MainMenuBar>();
  fresh->Constructor();
  EXPECT_EQ(fresh->Lookup("AppAbout")->Text, "About");
}

TEST_F(MenuBarTest, TheAboutLabelIsMadeFromTheFileNameInTheCurrentLanguage) {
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
  for (const auto& c : cases) {
    testing_support::ScopedLanguage language(c.locale);
    AppAbout()->Text = "something else";
    AppTestPeer::localizeAboutMenu(*TheApp());
    EXPECT_EQ(AppAbout()->Text, c.label);
    AppTestPeer::localizeAboutMenu(*TheApp());
    EXPECT_EQ(AppAbout()->Text, c.label);  // not made from the label it had
  }
}

TEST_F(MenuBarTest, ChoosingAboutShowsTheStandardPanelEachTime) {
  platform::ClearMessageSendLog();
  fw::ChooseMenuItem(AppAbout());
  fw::ChooseMenuItem(AppAbout());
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

TEST_F(MenuBarTest, TheQuitItemQuitsThroughTheFrameworkWithZero) {
  try {
    fw::ChooseMenuItem(TheMainMenuBar()->Lookup("FileQuit"));
    FAIL() << "the Quit item came back";
  } catch (const fw::EndException& end) {
    EXPECT_EQ(end.ExitCode(), 0);
  }
}

}  // namespace
