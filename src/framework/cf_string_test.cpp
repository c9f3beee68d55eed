#include "framework/cf_string.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"

namespace fw {
namespace {

TEST(CFString, HoldsItsOwnCopyAndIsCountedUntilReleased) {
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

TEST(CFString, ReleasingNilDoesNothingAndReadingNilRaises) {
  const auto before = LiveCFStringCount();
  UnlockCFString(nullptr);
  EXPECT_EQ(LiveCFStringCount(), before);
  EXPECT_THROW(CFStringText(nullptr), NilObjectException);
}

}  // namespace
}  // namespace fw
