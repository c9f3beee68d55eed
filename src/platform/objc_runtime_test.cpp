#include "platform/objc_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <variant>

#include "framework/application.h"
#include "framework/event_loop.h"
#include "framework/front_end_testing.h"
#include "framework/runtime.h"
#include "platform/objc_runtime_testing.h"
#include "tests/support/scripted_front_end.h"

namespace platform {
namespace {

TEST(ObjcRuntime, KnowsOneClassWithOneSharedApplicationAndInternsSelectors) {
  EXPECT_EQ(NSClassFromString("NSWorkspace"), nil);
  // Class names match case-sensitively.
  EXPECT_EQ(NSClassFromString("nsapplication"), nil);
  ASSERT_NE(NSClassFromString("NSApplication"), nil);
  // A selector name built at run time interns to the same object as the literal, because interning
  // goes by the name's text.
  EXPECT_EQ(sel_registerName("terminate:"), sel_registerName(std::string("terminate") + ":"));
  // The trailing colon is part of the name, so these are two different selectors.
  EXPECT_NE(sel_registerName("terminate:"), sel_registerName("terminate"));
  MessageSendObserver observer;
  id shared = SharedApplication();
  ASSERT_NE(shared, nil);
  // The shared application is an instance, a separate object from the class that returns it.
  EXPECT_NE(shared, NSClassFromString("NSApplication"));
  EXPECT_EQ(SharedApplication(), shared);
  // Each look-up is one send of `sharedApplication` to the class, without an argument.
  ASSERT_EQ(MessageSendLog().size(), 2u);
  for (const auto& send : MessageSendLog()) {
    EXPECT_EQ(send.receiver, NSClassFromString("NSApplication"));
    EXPECT_EQ(send.selector, "sharedApplication");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(send.argument));
  }
}

TEST(ObjcRuntime, ASendToNilDoesNothingAndGivesNil) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  MessageSendObserver observer;
  EXPECT_EQ(objc_msgSend(nil, sel_registerName("sharedApplication")), nil);
  // A nil argument to a nil receiver still shows no panel, as the check below confirms.
  EXPECT_EQ(objc_msgSend(nil, sel_registerName("orderFrontStandardAboutPanel:"), nil), nil);
  // Even a selector no class understands raises nothing when sent to nil.
  EXPECT_EQ(objc_msgSend(nil, sel_registerName("noSuchMessage:"), YES), nil);
  EXPECT_TRUE(frontEnd->aboutPanels().empty());
  EXPECT_EQ(MessageSendLog().size(), 3u);  // recorded all the same
}

TEST(ObjcRuntime, AnUnknownSelectorOrArgumentKindRaises) {
  id theClass = NSClassFromString("NSApplication");
  id shared = SharedApplication();
  // terminate: is understood only by the instance, not by the class.
  EXPECT_THROW(objc_msgSend(theClass, sel_registerName("terminate:"), shared), UnrecognizedSelectorException);
  EXPECT_THROW(objc_msgSend(shared, sel_registerName("sharedApplication")), UnrecognizedSelectorException);
  EXPECT_THROW(objc_msgSend(shared, sel_registerName("hide:"), nil), UnrecognizedSelectorException);
  // A known selector sent with the wrong kind of argument (an object instead of a BOOL) is as
  // unrecognized as an unknown one.
  EXPECT_THROW(objc_msgSend(shared, sel_registerName("activateIgnoringOtherApps:"), nil),
               UnrecognizedSelectorException);
  EXPECT_THROW(objc_msgSend(shared, sel_registerName("terminate:"), YES), UnrecognizedSelectorException);
  try {
    // The message names the receiver's class and the selector, in the platform's "-[Class
    // selector]" form.
    objc_msgSend(shared, sel_registerName("hide:"), nil);
  } catch (const fw::RuntimeException& e) {
    EXPECT_NE(e.Message().find("-[NSApplication hide:]: unrecognized selector"), std::string::npos) << e.Message();
  }
}

TEST(ObjcRuntime, EverySendIsLoggedWithReceiverSelectorAndArgument) {
  MessageSendObserver observer;
  id shared = SharedApplication();
  // This drops the one lookup send made above; the sends below reuse `shared`, so the log holds
  // exactly three.
  ClearMessageSendLog();
  objc_msgSend(shared, sel_registerName("activateIgnoringOtherApps:"), YES);
  objc_msgSend(shared, sel_registerName("activateIgnoringOtherApps:"), NO);
  // A rejected send is logged before it raises, together with its argument.
  EXPECT_THROW(objc_msgSend(shared, sel_registerName("hide:"), shared), UnrecognizedSelectorException);
  const auto& log = MessageSendLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].receiver, shared);
  EXPECT_EQ(log[0].selector, "activateIgnoringOtherApps:");
  EXPECT_EQ(std::get<BOOL>(log[0].argument), YES);
  EXPECT_EQ(std::get<BOOL>(log[1].argument), NO);
  EXPECT_EQ(log[2].selector, "hide:");
  EXPECT_EQ(std::get<id>(log[2].argument), shared);
  ClearMessageSendLog();
  EXPECT_TRUE(MessageSendLog().empty());
}

// A normal run has no observer: however many messages it sends, the log stays empty, and a log
// that an observer filled is dropped, room and all, when the observation ends.
TEST(ObjcRuntime, SendsAreLoggedOnlyWhileAnObserverLives) {
  // Each pass makes two sends, the lookup and activateIgnoringOtherApps:, so one call logs 20000
  // sends.
  const auto sendMany = [] {
    for (int i = 0; i < 10000; ++i)
      objc_msgSend(SharedApplication(), sel_registerName("activateIgnoringOtherApps:"), YES);
  };
  sendMany();
  EXPECT_TRUE(MessageSendLog().empty());
  // A capacity of zero shows that no storage was even reserved without an observer.
  EXPECT_EQ(MessageSendLog().capacity(), 0u);
  {
    MessageSendObserver observer;
    sendMany();
    EXPECT_EQ(MessageSendLog().size(), 20000u);  // each look-up of the shared application is a send too
    { MessageSendObserver another; }             // one observer ending while another lives ends nothing
    // A send to nil is logged like any other.
    objc_msgSend(nil, sel_registerName("terminate:"), nil);
    ASSERT_EQ(MessageSendLog().size(), 20001u);
    EXPECT_EQ(MessageSendLog().back().selector, "terminate:");
  }
  EXPECT_TRUE(MessageSendLog().empty());
  // When the last observer ends, the log's storage is released, not just cleared.
  EXPECT_EQ(MessageSendLog().capacity(), 0u);
  sendMany();
  EXPECT_TRUE(MessageSendLog().empty());
}

TEST(ObjcRuntime, TheAboutPanelShowsTheApplicationsNameVersionAndNotice) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  fw::RuntimeInit();
  auto application = fw::New<fw::Application>();
  application->_x_SetVersionData(2, 4, 6, 31, 0, "A notice.", "2.4.6", "");
  fw::RuntimeRegisterAppObject(application);

  objc_msgSend(SharedApplication(), sel_registerName("orderFrontStandardAboutPanel:"), nil);
  objc_msgSend(SharedApplication(), sel_registerName("orderFrontStandardAboutPanel:"), nil);

  ASSERT_EQ(frontEnd->aboutPanels().size(), 2u);
  const auto& panel = frontEnd->aboutPanels()[0];
  // The application name is the running executable's file name.
  EXPECT_EQ(panel.applicationName, std::filesystem::read_symlink("/proc/self/exe").filename().string());
  EXPECT_EQ(panel.version, "2.4.6 (31)");
  EXPECT_EQ(panel.notice, "A notice.");
}

TEST(ObjcRuntime, TerminateEndsTheEventLoop) {
  // Open asks the shared application to terminate; the front end would otherwise wait for ever.
  class WaitingFrontEnd : public testing_support::ScriptedFrontEnd {
   public:
    // Gives up after 99 waits, so that a terminate which fails makes the test fail instead of
    // hang.
    bool WaitForMenuChoice() override { return ++waits < 100; }
    int waits = 0;
  };
  class TerminatingApp : public fw::Application {
   public:
    void Event_Open() override {
      // The terminate is sent from inside Open, before the loop's first wait.
      objc_msgSend(SharedApplication(), sel_registerName("terminate:"), SharedApplication());
      opened = true;
    }
    void Event_Close() override { ++closes; }
    bool opened = false;
    int closes = 0;
  };
  auto frontEnd = std::make_shared<WaitingFrontEnd>();
  fw::SetFrontEnd(frontEnd);
  fw::RuntimeInit();
  fw::RuntimeSetExceptionHelper(&fw::CallFunctionWithExceptionHandling);
  auto app = fw::New<TerminatingApp>();
  fw::RuntimeRegisterAppObject(app);
  fw::RuntimeRun();
  fw::SetFrontEnd(nullptr);
  EXPECT_TRUE(app->opened);
  // terminate: ended the loop before it waited even once.
  EXPECT_EQ(frontEnd->waits, 0);
  // Close is still delivered exactly once after terminate.
  EXPECT_EQ(app->closes, 1);
  EXPECT_EQ(fw::RuntimeExit(), 0);
}

}  // namespace
}  // namespace platform
