#include "ui/main_menu_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/event_loop.h"
#include "framework/runtime.h"
#include "platform/objc_runtime.h"
#include "platform/objc_runtime_testing.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"

namespace {

std::string ExecutableName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

// The menu bar on its own, with no application object registered.
class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() { fw::RuntimeInit(); }

  testing_support::ScopedLanguage english_{std::nullopt};
  testing_support::ScopedScriptedFrontEnd frontEnd_;
};

TEST_F(MenuBarTest, HoldsOneFileMenuWithTheAboutAndQuitItems) {
  auto bar = TheMainMenuBar();
  EXPECT_EQ(TheMainMenuBar(), bar);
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
  EXPECT_EQ(AppAbout(bar), about);

  // The build labels the item "About"; the Open event gives it its final label later. (The single
  // instance may have been labelled already by an earlier test, so a fresh build is looked at.)
  auto fresh = fw::New<MainMenuBar>();
  fresh->Constructor();
  EXPECT_EQ(fresh->Lookup("AppAbout")->Text, "About");
}

// The name is used as it stands, extension and blanks included; only "ja" words it in Japanese.
TEST_F(MenuBarTest, TheAboutLabelIsMadeFromTheFileNameInTheLanguage) {
  struct Case {
    std::string lang;
    std::string label;
  };
  const Case cases[] = {
      {"en", "About Test Font.app"},
      {"", "About Test Font.app"},
      {"ja-JP", "About Test Font.app"},
      {"ja", "Test Font.app \u306B\u3064\u3044\u3066"},
  };
  for (const auto& c : cases) EXPECT_EQ(AboutMenuLabel("Test Font.app", c.lang), c.label) << c.lang;
}

TEST_F(MenuBarTest, TheStandardAboutPanelIsShownEachTime) {
  platform::MessageSendObserver observer;
  ShowStandardAboutPanel();
  ShowStandardAboutPanel();
  ASSERT_EQ(frontEnd_->aboutPanels().size(), 2u);
  EXPECT_EQ(frontEnd_->aboutPanels()[1].applicationName, ExecutableName());
  // Looked up before the log is read, as each look-up is itself a send the log records.
  const auto shared = platform::SharedApplication();
  int panels = 0;
  for (const auto& send : platform::MessageSendLog()) {
    if (send.selector != "orderFrontStandardAboutPanel:") continue;
    ++panels;
    EXPECT_EQ(send.receiver, shared);
    EXPECT_EQ(std::get<platform::id>(send.argument), platform::nil);
  }
  EXPECT_EQ(panels, 2);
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
