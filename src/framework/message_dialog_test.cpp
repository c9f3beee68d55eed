/*
 * Tests MessageDialog against a scripted front end. The front end records each dialog it is asked
 * to show and answers with queued button indices, where std::nullopt stands for closing the dialog
 * without a button.
 */
#include "framework/message_dialog.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_front_end.h"

namespace fw {
namespace {

TEST(MessageDialog, ANewDialogShowsOnlyItsActionButton) {
  MessageDialog dialog;
  EXPECT_EQ(dialog.ActionButton(), dialog.ActionButton());
  EXPECT_EQ(dialog.CancelButton(), dialog.CancelButton());
  EXPECT_NE(dialog.ActionButton(), dialog.CancelButton());
  EXPECT_NE(dialog.CancelButton(), dialog.AlternateActionButton());
  EXPECT_TRUE(dialog.ActionButton()->Visible);
  EXPECT_FALSE(dialog.CancelButton()->Visible);
  EXPECT_FALSE(dialog.AlternateActionButton()->Visible);
  EXPECT_EQ(dialog.CancelButton()->Caption, "");
  EXPECT_EQ(dialog.AlternateActionButton()->Caption, "");
}

TEST(MessageDialog, GivesThePressedButtonAmongTheVisibleOnesOrNil) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  MessageDialog dialog;
  dialog.Message = "Message";
  dialog.Explanation = "Explanation";
  dialog.ActionButton()->Caption = "Yes";
  dialog.CancelButton()->Caption = "No";
  dialog.CancelButton()->Visible = true;
  // The alternate button has a caption but stays hidden, so its caption must not reach the front
  // end's button list.
  dialog.AlternateActionButton()->Caption = "Hidden";
  // One queued answer per ShowModal call below, used in order.
  frontEnd->Answer(0);
  frontEnd->Answer(1);
  frontEnd->Answer(std::nullopt);

  // Index 1 maps to the cancel button because only the action and cancel buttons are offered.
  // Indices count only the visible buttons.
  EXPECT_EQ(dialog.ShowModal(), dialog.ActionButton());
  EXPECT_EQ(dialog.ShowModal(), dialog.CancelButton());
  EXPECT_EQ(dialog.ShowModal(), nullptr);

  ASSERT_EQ(frontEnd->dialogs().size(), 3u);
  const auto& shown = frontEnd->dialogs()[0];
  EXPECT_EQ(shown.message, "Message");
  EXPECT_EQ(shown.explanation, "Explanation");
  EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_FALSE(shown.withinWindow);
}

TEST(MessageDialog, ShowsWithinAWindowOnlyWhenGivenOne) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  MessageDialog dialog;
  // withinWindow depends only on whether a parent window was given.
  dialog.ShowModalWithin(New<Window>());
  dialog.ShowModalWithin(Ref<Window>());
  ASSERT_EQ(frontEnd->dialogs().size(), 2u);
  EXPECT_TRUE(frontEnd->dialogs()[0].withinWindow);
  EXPECT_FALSE(frontEnd->dialogs()[1].withinWindow);
}

}  // namespace
}  // namespace fw
