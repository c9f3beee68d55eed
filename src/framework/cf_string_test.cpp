#include "framework/cf_string.h"

#include <gtest/gtest.h>

#include "framework/cf_string_testing.h"
#include "framework/exceptions.h"

namespace fw {
namespace {

TEST(CFString, HoldsItsOwnCopyAndIsCountedUntilReleased) {
  CFStringObserver observer;
  const auto before = LiveCFStringCount();
  const auto made = MadeCFStringCount();
  using namespace std::string_literals;
  const std::string original = "/tmp/a b/\xc3\xa9\xff$(x)\0end"s;
  std::string text = original;
  CFStringRef string = StringToCFString(text);
  EXPECT_EQ(LiveCFStringCount(), before + 1);

  text.assign("changed");
  EXPECT_EQ(CFStringText(string), original);

  UnlockCFString(string);
  EXPECT_EQ(LiveCFStringCount(), before);
  EXPECT_EQ(MadeCFStringCount(), made + 1);  // a release does not take back the making
}

// A normal run has no observer: the strings it makes are not counted, and the counts an observer
// kept are dropped when the observation ends.
TEST(CFString, IsCountedOnlyWhileAnObserverLives) {
  for (int i = 0; i < 1000; ++i) UnlockCFString(StringToCFString("unobserved"));
  CFStringRef kept = StringToCFString("kept");
  EXPECT_EQ(MadeCFStringCount(), 0);
  EXPECT_EQ(LiveCFStringCount(), 0);
  {
    CFStringObserver observer;
    { CFStringObserver another; }  // one observer ending while another lives ends nothing
    CFStringRef string = StringToCFString("observed");
    EXPECT_EQ(MadeCFStringCount(), 1);
    EXPECT_EQ(LiveCFStringCount(), 1);
    UnlockCFString(string);
    EXPECT_EQ(LiveCFStringCount(), 0);
  }
  EXPECT_EQ(MadeCFStringCount(), 0);
  UnlockCFString(kept);
  EXPECT_EQ(LiveCFStringCount(), 0);
}

TEST(CFString, ReleasingNilDoesNothingAndReadingNilRaises) {
  CFStringObserver observer;
  const auto before = LiveCFStringCount();
  UnlockCFString(nullptr);
  EXPECT_EQ(LiveCFStringCount(), before);
  EXPECT_THROW(CFStringText(nullptr), NilObjectException);
}

}  // namespace
}  // namespace fw
