#include "framework/cf_string.h"

#include "framework/cf_string_testing.h"
#include "framework/exceptions.h"

namespace fw {

// The string object itself: a private copy, so that later changes to the caller's text cannot
// reach what the platform reads.
struct CFStringData {
  const std::string text;
};

namespace {

// The counts exist for the tests alone, so they are kept only while a test observes.
struct Observation {
  int observers = 0;
  std::int64_t liveStrings = 0;
  std::int64_t madeStrings = 0;
};

Observation observation;

}  // namespace

CFStringObserver::CFStringObserver() { ++observation.observers; }

CFStringObserver::~CFStringObserver() {
  if (--observation.observers == 0) observation = Observation{};
}

CFStringRef StringToCFString(const std::string& text) {
  auto* string = new CFStringData{text};
  if (observation.observers > 0) {
    ++observation.liveStrings;
    ++observation.madeStrings;
  }
  return string;
}

void UnlockCFString(CFStringRef string) {
  // Releasing nothing is allowed and does nothing, as with the platform's own release calls.
  if (!string) return;
  delete string;
  if (observation.observers > 0) --observation.liveStrings;
}

const std::string& CFStringText(CFStringRef string) {
  if (!string) throw NilObjectException("A Nil string was read.");
  return string->text;
}

std::int64_t LiveCFStringCount() { return observation.liveStrings; }
std::int64_t MadeCFStringCount() { return observation.madeStrings; }

}  // namespace fw
