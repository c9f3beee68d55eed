#pragma once

#include <cstdint>

namespace fw {

// What the tests see of the string objects of cf_string.h: how many are made and released. A
// normal run counts nothing; the counting is on only while a CFStringObserver lives.

// While at least one observer lives, the strings made and released are counted, from zero when the
// first observer began; when the last one ends, the counts are dropped.
class CFStringObserver {
 public:
  CFStringObserver();
  ~CFStringObserver();
  CFStringObserver(const CFStringObserver&) = delete;
  CFStringObserver& operator=(const CFStringObserver&) = delete;
};

// How many strings were made and not yet released while observed; the tests compare it before and
// after. (A string made before the observation and released during it counts as minus one.)
std::int64_t LiveCFStringCount();
// How many strings were made while observed, so that a test can also see a string made and
// released at once.
std::int64_t MadeCFStringCount();

}  // namespace fw
