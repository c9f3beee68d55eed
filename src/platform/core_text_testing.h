#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/cf_string_testing.h"
#include "platform/core_text.h"

namespace platform {

// What the tests see of the calls of core_text.h: each call with its arguments, how many URLs are
// made and released, and the path a URL stands for. A normal run records and counts nothing; that
// is done only while a CoreTextObserver lives.

// One call as it is recorded, for the tests to see what the program asked.
struct CoreTextCall {
  std::string function{};          // the call's name
  std::string path{};              // the path it was given or that its URL stands for
  bool hasPath = false;            // false for a NULL string or URL
  bool allocatorGiven = false;     // CFURLCreateWithFileSystemPath: a non-NULL allocator
  long pathStyle = 0;              // CFURLCreateWithFileSystemPath
  bool isDirectory = false;        // CFURLCreateWithFileSystemPath
  std::int64_t scope = 0;          // the two font manager calls
  bool errorPointerGiven = false;  // the two font manager calls: a non-NULL `error`
  bool succeeded = false;          // a URL was made, or the font manager answered true
  std::int64_t liveStrings = 0;    // the CFStrings not yet released when the call was made
};

// While at least one observer lives, every call is recorded in order and the URLs are counted,
// from zero when the first observer began; when the last one ends, the record and the counts are
// dropped. Each observer counts the CFStrings too (see cf_string_testing.h), since every call it
// records notes how many of them are live.
class CoreTextObserver {
 public:
  CoreTextObserver();
  ~CoreTextObserver();
  CoreTextObserver(const CoreTextObserver&) = delete;
  CoreTextObserver& operator=(const CoreTextObserver&) = delete;

 private:
  fw::CFStringObserver strings_;
};

std::vector<CoreTextCall> RecordedCoreTextCalls();
void ClearRecordedCoreTextCalls();

// URLs made and released while observed; the tests compare them before and after.
std::int64_t CreatedURLCount();
std::int64_t ReleasedURLCount();

// The POSIX path a live URL stands for.
std::string CFURLPath(CFURLRef url);

}  // namespace platform
