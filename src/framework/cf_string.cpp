#include "framework/cf_string.h"

#include <atomic>

#include "framework/exceptions.h"

namespace fw {

// The string object itself: a private copy, so that later changes to the caller's text cannot
// reach what the platform reads.
struct CFStringData {
  const std::string text;
};

namespace {
std::atomic<std::int64_t> liveStrings{0};
std::atomic<std::int64_t> madeStrings{0};
}  // namespace

CFStringRef StringToCFString(const std::string& text) {
  auto* string = new CFStringData{text};
  liveStrings.fetch_add(1, std::memory_order_relaxed);
  madeStrings.fetch_add(1, std::memory_order_relaxed);
  return string;
}

void UnlockCFString(CFStringRef string) {
  // Releasing nothing is allowed and does nothing, as with the platform's own release calls.
  if (!string) return;
  delete string;
  liveStrings.fetch_sub(1, std::memory_order_relaxed);
}

const std::string& CFStringText(CFStringRef string) {
  if (!string) throw NilObjectException("A Nil string was read.");
  return string->text;
}

std::int64_t LiveCFStringCount() { return liveStrings.load(std::memory_order_relaxed); }
std::int64_t MadeCFStringCount() { return madeStrings.load(std::memory_order_relaxed); }

}  // namespace fw
