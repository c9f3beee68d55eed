#pragma once

#include <cstdint>
#include <string>

namespace fw {

// The framework's bridge to the platform's string objects: an immutable copy of a text that the
// platform layer can read. Each StringToCFString is released with exactly one UnlockCFString.
struct CFStringData;
using CFStringRef = const CFStringData*;

CFStringRef StringToCFString(const std::string& text);
void UnlockCFString(CFStringRef string);
const std::string& CFStringText(CFStringRef string);  // what the platform reads

// How many strings are made and not yet released; the tests compare it before and after.
std::int64_t LiveCFStringCount();
// How many strings were ever made, so that a test can also see a string made and released at once.
std::int64_t MadeCFStringCount();

}  // namespace fw
