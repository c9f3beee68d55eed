/*
 * Drives both dialogs through a scripted front end that records each dialog's content and hands
 * back queued button answers. The tests check the built content, which answer means yes, the quit
 * code, activation before each dialog, parent windows, and captions that follow the language per
 * call. The fixture installs the front end before RuntimeInit and clears the send log, so the
 * first dialog sees only its own sends. ShowAlertQuit's quit arrives as fw::EndException, which
 * Report turns into an exit code.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/event_loop.h"
#include "framework/runtime.h"
#include "platform/objc_runtime.h"
#include "platform/objc_runtime_testing.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"

namespace {

// Records, for each dialog, whether the last message sent before it brought the application to
// the front.
class ActivationCheckingFrontEnd : public testing_support::ScriptedFrontEnd {
 public:
  std::optional<std::size_t> ShowDialog(const fw::DialogContent& content) override {
    const auto& log = platform::MessageSendLog();
    const auto shared = platform::SharedApplication();
    // The look-up of the shared application just now is the last send; the one before it counts.
    activatedJustBefore.push_back(log.size() >= 2 && log[log.size() - 2].selector == "activateIgnoringOtherApps:" &&
                                  log[log.size() - 2].receiver == shared &&
                                  std::get<platform::BOOL>(log[log.size() - 2].argument) == platform::YES);
    // Clearing after each dialog means the next dialog's check sees only the sends made since this
    // one.
    platform::ClearMessageSendLog();
    return ScriptedFrontEnd::ShowDialog(content);
  }
  std::vector<bool> activatedJustBefore;
};

class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() {
    // The front end must be set before RuntimeInit, so the runtime starts with it in place.
    fw::SetFrontEnd(frontEnd_);
    fw::RuntimeInit();
    platform::ClearMessageSendLog();
  }
  // The destructor detaches the front end before frontEnd_ itself is destroyed.
  ~DialogsTest() override { fw::SetFrontEnd(nullptr); }

  bool Ask(const std::string& message, const std::string& explanation, fw::Ref<fw::Window> parent = nullptr) {
    return ShowYesNoQuestion(message, explanation, parent);
  }

  // Runs ShowAlertQuit and gives the exit code of the quit it requested, or nothing when it came back.
  std::optional<int> Report(const std::string& message, const std::string& explanation,
                            fw::Ref<fw::Window> parent = nullptr) {
    try {
      General::ShowAlertQuit(message, explanation, parent);
    } catch (const fw::EndException& end) {
      return end.ExitCode();
    }
    return std::nullopt;
  }

  // With no language set, the captions come out in English, as the expected button texts require.
  testing_support::ScopedLanguage english_{std::nullopt};
  std::shared_ptr<ActivationCheckingFrontEnd> frontEnd_ = std::make_shared<ActivationCheckingFrontEnd>();
  // The front end reads the sends that came before each dialog.
  platform::MessageSendObserver sends_;
};

TEST_F(DialogsTest, BothDialogsAreBuiltAsConfigured) {
  struct Case {
    const char* name;
    std::function<void()> show;
    std::string message;
    std::string explanation;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {"question", [&] { Ask("Deactivate?", ""); }, "Deactivate?", "", {"Run", "Don\u2019t Run"}},
      {"quit message", [&] { Report("Done.", "Line one\nLine two\n"); }, "Done.", "Line one\nLine two\n", {"Quit"}},
  };
  for (const auto& c : cases) {
    c.show();
    // The ASSERT guards the back() call below: a case that showed no dialog stops here.
    ASSERT_FALSE(frontEnd_->dialogs().empty()) << c.name;
    const auto& shown = frontEnd_->dialogs().back();
    EXPECT_EQ(shown.icon, 0) << c.name;
    EXPECT_EQ(shown.title, "") << c.name;
    EXPECT_EQ(shown.message, c.message) << c.name;
    EXPECT_EQ(shown.explanation, c.explanation) << c.name;
    EXPECT_EQ(shown.buttons, c.buttons) << c.name;
    // Neither case passes a parent, so both dialogs must be free-standing.
    EXPECT_FALSE(shown.withinWindow) << c.name;
  }
}

TEST_F(DialogsTest, OnlyTheRunButtonAnswersYesAndTheQuestionNeverQuits) {
  struct Case {
    std::optional<std::size_t> pressed;
    bool answer;
  };
  // Index 0 is the first button listed, Run, and 1 is Don't Run; nullopt means no button was
  // pressed. Only 0 must give true.
  for (const auto& c : {Case{0, true}, Case{1, false}, Case{std::nullopt, false}}) {
    frontEnd_->Answer(c.pressed);
    // EXPECT_NO_THROW shows that the question raises no EndException; -1 labels the no-press case
    // in failure output.
    EXPECT_NO_THROW(EXPECT_EQ(Ask("Deactivate?", ""), c.answer)) << (c.pressed ? int(*c.pressed) : -1);
  }
}

TEST_F(DialogsTest, TheQuitMessageQuitsWithZeroWhateverWasPressed) {
  // The two queued answers are used in order by the two Reports, and both must still give exit
  // code 0.
  frontEnd_->Answer(0);
  frontEnd_->Answer(std::nullopt);
  EXPECT_EQ(Report("Done.", ""), 0);
  EXPECT_EQ(Report("Done.", ""), 0);
  // Both dialogs are recorded even though each call ended in the quit exception.
  EXPECT_EQ(frontEnd_->dialogs().size(), 2u);
}

TEST_F(DialogsTest, TheApplicationIsActivatedRightBeforeEachDialog) {
  Ask("Deactivate?", "");
  Ask("Deactivate?", "");
  Report("Done.", "");
  // Three dialogs give three entries, one for each dialog's own activation check.
  EXPECT_EQ(frontEnd_->activatedJustBefore, (std::vector<bool>{true, true, true}));
}

TEST_F(DialogsTest, AParentWindowShowsTheDialogWithinIt) {
  auto window = fw::New<fw::Window>();
  Ask("Deactivate?", "", window);
  Report("Done.", "", window);
  ASSERT_EQ(frontEnd_->dialogs().size(), 2u);
  EXPECT_TRUE(frontEnd_->dialogs()[0].withinWindow);
  EXPECT_TRUE(frontEnd_->dialogs()[1].withinWindow);
}

// Four dialogs: the first in English, the middle two under the Japanese scope, and the last back
// in English after that scope ends.
TEST_F(DialogsTest, TheCaptionsFollowTheLanguageAtEachCall) {
  Ask("Deactivate?", "");
  {
    testing_support::ScopedLanguage japanese("ja_JP.UTF-8");
    Ask("Deactivate?", "");
    Report("Done.", "");
  }
  Report("Done.", "");
  const auto& dialogs = frontEnd_->dialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[0].buttons, (std::vector<std::string>{"Run", "Don\u2019t Run"}));
  EXPECT_EQ(dialogs[1].buttons, (std::vector<std::string>{"実行", "実行しない"}));
  EXPECT_EQ(dialogs[2].buttons, std::vector<std::string>{"終了"});
  EXPECT_EQ(dialogs[3].buttons, std::vector<std::string>{"Quit"});
}

}  // namespace
