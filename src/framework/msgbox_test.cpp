#include "framework/msgbox.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_front_end.h"

namespace fw {
namespace {

TEST(MsgBox, ShowsTheTextAloneWithOneOkButton) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  frontEnd->Answer(0);
  MsgBox("RegEx error: \nline two");
  MsgBox("closed without a button");  // no answer left: the box is closed, and MsgBox returns all the same
  ASSERT_EQ(frontEnd->dialogs().size(), 2u);
  EXPECT_EQ(frontEnd->dialogs()[0].message, "RegEx error: \nline two");
  EXPECT_EQ(frontEnd->dialogs()[0].explanation, "");
  EXPECT_EQ(frontEnd->dialogs()[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(frontEnd->dialogs()[1].message, "closed without a button");
}

}  // namespace
}  // namespace fw
