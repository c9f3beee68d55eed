#include "framework/cf_string.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"

namespace fw {
namespace {

TEST(CFString, HoldsItsOwnCopyAndIsCountedUntilReleased) {
  const auto before = LiveCFStringCount();
  std::string text("/tmp/a b/\xc3\xa9\xff$(x)", 18);
  CFStringRef string = StringToCFString(text);
  EXPECT_EQ(LiveCFStringCount(), before + 1);

  text.assign("changed");
  EXPECT_EQ(CFStringText(string), std::string("/tmp/a b/\xc3\xa9\xff$(x)", 18));

  UnlockCFString(string);
  EXPECT_EQ(LiveCFStringCount(), before);
}

TEST(CFString, ReleasingNilDoesNothingAndReadingNilRaises) {
  const auto before = LiveCFStringCount();
  UnlockCFString(nullptr);
  EXPECT_EQ(LiveCFStringCount(), before);
  EXPECT_THROW(CFStringText(nullptr), NilObjectException);
}

}  // namespace
}  // namespace fw
