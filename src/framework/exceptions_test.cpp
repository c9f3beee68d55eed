/*
 * Checks that an exception of a derived class keeps its own class name and message when it is
 * caught as a RuntimeException. It also checks that Ref raises NilObjectException on a call
 * through nil, and IllegalCastException on a cast to a wrong class.
 */
#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include "framework/ref.h"

namespace fw {
namespace {

TEST(Exceptions, ClassNamesAndMessagesAreKeptThroughTheBase) {
  struct Case {
    std::exception_ptr raised;
    std::string className;
    std::string message;
  };
  const Case cases[] = {
      {std::make_exception_ptr(IOException("cannot list")), "IOException", "cannot list"},
      {std::make_exception_ptr(RegExSearchPatternException("bad")), "RegExSearchPatternException", "bad"},
      {std::make_exception_ptr(EndException(0)), "EndException", "The application is quitting."},
  };
  for (const auto& c : cases) {
    try {
      // Rethrowing the stored exception_ptr and catching it by base reference makes ClassName
      // reach each class's override.
      std::rethrow_exception(c.raised);
    } catch (const RuntimeException& e) {
      EXPECT_EQ(e.ClassName(), c.className);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Ref, CallThroughNilRaisesNilObjectException) {
  Ref<std::string> nil;
  EXPECT_THROW(nil->size(), NilObjectException);
  EXPECT_EQ(New<std::string>("abc")->size(), 3u);
}

TEST(Ref, CastRefusesAnotherClassAndKeepsNil) {
  struct Base {
    virtual ~Base() = default;
  };
  struct Derived : Base {};
  struct Other : Base {};
  Ref<Base> derived = New<Derived>();
  EXPECT_NE(Cast<Derived>(derived), nullptr);
  EXPECT_THROW(Cast<Other>(derived), IllegalCastException);
  // A nil Ref casts to nil rather than raising.
  EXPECT_EQ(Cast<Derived>(Ref<Base>()), nullptr);
}

}  // namespace
}  // namespace fw
