/*
 * Checks MenuItem's tree operations and menu choice through the application: building a small
 * tree, refusing Nil and self-holding additions, and running handlers bound by name through
 * ChooseMenuItem. A QuitMenuItem's own action ends the run by throwing EndException.
 */
#include "framework/menu.h"

#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/event_loop.h"
#include "framework/runtime.h"

namespace fw {
namespace {

// Only Name matters to the lookups and handler binding tested here.
Ref<MenuItem> Item(const std::string& name) {
  auto item = New<MenuItem>();
  item->Name = name;
  return item;
}

TEST(MenuItem, AppendsFindsDirectChildrenAndLooksUpDeep) {
  auto bar = New<MenuBar>();
  auto file = Item("File");
  auto edit = Item("Edit");
  auto open = Item("Open");
  auto recent = Item("Recent");
  auto last = Item("Last");
  bar->AddMenu(file);
  bar->AddMenu(edit);
  file->AddMenu(open);
  file->AddMenu(recent);
  recent->AddMenu(last);

  ASSERT_EQ(bar->Count(), 2u);
  EXPECT_EQ(bar->Item(0), file);
  EXPECT_EQ(bar->Item(1), edit);
  EXPECT_EQ(bar->Item(2), nullptr);
  EXPECT_EQ(bar->Child("Edit"), edit);
  EXPECT_EQ(bar->Child("Open"), nullptr);  // not a direct child
  EXPECT_EQ(bar->Lookup("Open"), open);
  EXPECT_EQ(bar->Lookup("Last"), last);
  EXPECT_EQ(bar->Lookup("Nothing"), nullptr);
}

TEST(MenuItem, RefusesNilAndItemsThatWouldHoldThemselves) {
  auto file = Item("File");
  auto recent = Item("Recent");
  file->AddMenu(recent);
  EXPECT_THROW(file->AddMenu(Ref<MenuItem>()), NilObjectException);
  EXPECT_THROW(file->AddMenu(file), UnsupportedOperationException);
  // Adding file below recent would make recent hold its own parent; the refusal leaves recent with
  // no children.
  EXPECT_THROW(recent->AddMenu(file), UnsupportedOperationException);
  EXPECT_EQ(recent->Count(), 0u);
}

class HandlerApp : public Application {
 public:
  bool Hello() {
    ++hellos;
    return true;
  }
  int hellos = 0;
};

TEST(MenuChoice, RunsTheHandlerBoundToTheNameAndTheQuitItemQuits) {
  // RuntimeInit comes before the app object is registered, and ChooseMenuItem then runs that
  // application's handlers.
  RuntimeInit();
  auto app = New<HandlerApp>();
  RuntimeRegisterAppObject(app);
  app->AddMenuHandler("Hello", &HandlerApp::Hello);

  ChooseMenuItem(Item("Hello"));
  ChooseMenuItem(Item("Hello"));
  // Choosing an item whose name has no handler does nothing and raises nothing.
  ChooseMenuItem(Item("Unbound"));
  EXPECT_EQ(app->hellos, 2);
  // HandleMenuCommand answers true only for a bound name, and for "Hello" it also runs the
  // handler.
  EXPECT_TRUE(app->HandleMenuCommand("Hello"));
  EXPECT_FALSE(app->HandleMenuCommand("Unbound"));

  auto quit = New<QuitMenuItem>();
  quit->Name = "Hello";  // its own action comes first, whatever handler its name has
  // Quitting shows up as an EndException that carries the exit code, so the test catches it rather
  // than letting it end the test run.
  try {
    ChooseMenuItem(quit);
    FAIL() << "the Quit item came back";
  } catch (const EndException& end) {
    EXPECT_EQ(end.ExitCode(), 0);
  }
  EXPECT_EQ(app->hellos, 3);  // the HandleMenuCommand above, not the Quit item
}

TEST(MenuChoice, AMethodHandlerRefusesAnApplicationOfAnotherClass) {
  RuntimeInit();
  auto app = New<Application>();
  RuntimeRegisterAppObject(app);
  app->AddMenuHandler("Hello", &HandlerApp::Hello);
  // HandlerApp::Hello is bound on a plain Application, which is no HandlerApp, so the choice
  // raises IllegalCastException.
  EXPECT_THROW(ChooseMenuItem(Item("Hello")), IllegalCastException);
}

}  // namespace
}  // namespace fw
