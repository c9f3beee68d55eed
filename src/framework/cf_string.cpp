#include "framework/cf_string.h"

#include "framework/exceptions.h"

namespace fw {

// The string object itself: a private copy, so that later changes to the caller's text cannot
// reach what the platform reads.
struct CFStringData {
  const std::string text;
};

namespace {
std::int64_t liveStrings = 0;
std::int64_t madeStrings = 0;
}  // namespace

CFStringRef StringToCFString(const std::string& text) {
  auto* string = new CFStringData{text};
  ++liveStrings;
  ++madeStrings;
  return string;
}

void UnlockCFString(CFStringRef string) {
  // Releasing nothing is allowed and does nothing, as with the platform's own release calls.
  if (!string) return;
  delete string;
  --liveStrings;
}

const std::string& CFStringText(CFStringRef string) {
  if (!string) throw NilObjectException("A Nil string was read.");
  return string->text;
}

std::int64_t LiveCFStringCount() { return liveStrings; }
std::int64_t MadeCFStringCount() { return madeStrings; }

}  // namespace fw
