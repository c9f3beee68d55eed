/*
 * Tests the runtime's exception wrapper, its default handling of escaped exceptions, the order of
 * its finalisers and its event query. The runtime keeps its state in one process-wide object, so
 * each test that reads the exit status calls RuntimeInit first. Dialog tests install a scripted
 * front end, which records each dialog shown instead of asking a user.
 */
#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/runtime_testing.h"
#include "tests/support/scripted_front_end.h"

namespace fw {
namespace {

// Carries a value, so that the test can tell the very object raised from a copy of its base.
class MarkedException : public IOException {
 public:
  // The mark survives only if the wrapper hands back the object raised rather than a copy of its
  // IOException base.
  explicit MarkedException(int mark) : IOException("marked"), mark(mark) {}
  std::string ClassName() const override { return "MarkedException"; }
  int mark;
};

TEST(ExceptionWrapper, GivesBackRuntimeExceptionsAndPassesOthersOn) {
  auto returns = [](void*) {};
  auto raisesMarked = [](void*) { throw MarkedException(7); };
  auto quits = [](void*) { throw EndException(3); };
  auto raisesOther = [](void*) { throw std::logic_error("not ours"); };

  // A function that returns normally yields Nil.
  EXPECT_EQ(CallFunctionWithExceptionHandling(returns, nullptr), nullptr);

  auto marked = CallFunctionWithExceptionHandling(raisesMarked, nullptr);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->ClassName(), "MarkedException");
  // The cast succeeds because the handle points into the exception object held by its
  // exception_ptr, so the subclass is kept.
  ASSERT_NE(dynamic_cast<MarkedException*>(marked.get()), nullptr);
  EXPECT_EQ(dynamic_cast<MarkedException*>(marked.get())->mark, 7);

  // A quit comes back like any other RuntimeException; the wrapper does not treat it specially.
  auto end = CallFunctionWithExceptionHandling(quits, nullptr);
  ASSERT_NE(dynamic_cast<EndException*>(end.get()), nullptr);
  EXPECT_EQ(dynamic_cast<EndException*>(end.get())->ExitCode(), 3);

  // std::logic_error is no RuntimeException, so it passes through the wrapper to the caller.
  EXPECT_THROW(CallFunctionWithExceptionHandling(raisesOther, nullptr), std::logic_error);
}

TEST(ExceptionWrapper, HandsTheArgumentToTheFunction) {
  int calls = 0;
  // A captureless lambda converts to the plain function pointer the wrapper takes; calls == 1
  // shows the argument arrived and the function ran once.
  EXPECT_EQ(CallFunctionWithExceptionHandling([](void* counter) { ++*static_cast<int*>(counter); }, &calls), nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(DefaultHandling, ShowsFailuresOnceWithClassAndMessageAndSetsStatusOne) {
  struct Case {
    std::exception_ptr raised;
    std::string className;
    std::string message;
  };
  const Case cases[] = {
      {std::make_exception_ptr(NilObjectException("no object here")), "NilObjectException", "no object here"},
      {std::make_exception_ptr(std::out_of_range("index 9")), "std::out_of_range", "index 9"},
  };
  for (const auto& c : cases) {
    testing_support::ScopedScriptedFrontEnd frontEnd;
    // Reset per case: a reported failure sets the failed flag, which would otherwise carry into
    // the next case.
    RuntimeInit();
    UnhandledException(c.raised);
    ASSERT_EQ(frontEnd->dialogs().size(), 1u) << c.className;
    const auto& dialog = frontEnd->dialogs()[0];
    EXPECT_NE(dialog.message.find(c.className), std::string::npos) << dialog.message;
    EXPECT_EQ(dialog.explanation, c.message);
    EXPECT_EQ(dialog.buttons, std::vector<std::string>{"Quit"});
    EXPECT_EQ(RuntimeExit(), 1);
  }
}

TEST(DefaultHandling, AQuitIsNoFailure) {
  testing_support::ScopedScriptedFrontEnd frontEnd;
  RuntimeInit();
  // EndException(4) sets the status to 4 and shows no dialog.
  UnhandledException(std::make_exception_ptr(EndException(4)));
  EXPECT_TRUE(frontEnd->dialogs().empty());
  EXPECT_EQ(RuntimeExit(), 4);
}

TEST(Runtime, FinalizersRunLastFirstEvenAfterAFailingOne) {
  RuntimeInit();
  std::vector<int> order;
  RuntimeAddFinalizer([&] { order.push_back(1); });
  // The throwing finaliser runs between the others; running last first gives the order 3, 1, and
  // its failure makes RuntimeExit return 1.
  RuntimeAddFinalizer([&] { throw IOException("finaliser failed"); });
  RuntimeAddFinalizer([&] { order.push_back(3); });
  RuntimePerformFinalizers();
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  EXPECT_EQ(RuntimeExit(), 1);
}

// A class that handles Activate, and one derived from it that adds Open.
class ActivatingApp : public Application {
 public:
  bool HandlesEvent(const std::string& eventName) const override { return eventName == "Activate"; }
};
class OpeningApp : public ActivatingApp {
 public:
  bool HandlesEvent(const std::string& eventName) const override {
    // Delegating to the parent is how Activate counts as handled for OpeningApp.
    return eventName == "Open" || ActivatingApp::HandlesEvent(eventName);
  }
};

TEST(Runtime, EventHandledIsWhatTheObjectsClassHandlesWithItsParents) {
  const Application plain;
  const OpeningApp derived;
  struct Case {
    const Application* object;
    const char* className;
    const char* event;
    bool handled;
  };
  const Case cases[] = {
      {&derived, "OpeningApp", "Open", true},
      {&derived, "OpeningApp", "Activate", true},  // from its parent
      {&derived, "OpeningApp", "Close", false},
      {&plain, "Application", "Open", false},
  };
  // The runtime ignores className and includeParents, so each answer comes from the object's own
  // HandlesEvent.
  for (const auto& c : cases)
    EXPECT_EQ(RuntimeIsEventHandled(c.object, c.className, c.event, true), c.handled) << c.className << " " << c.event;
  EXPECT_THROW(RuntimeIsEventHandled(nullptr, "OpeningApp", "Open", true), NilObjectException);
}

}  // namespace
}  // namespace fw
