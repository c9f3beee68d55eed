#pragma once

#include <string>

namespace fw {

// The framework's bridge to the platform's string objects: an immutable copy of a text that the
// platform layer can read. Each StringToCFString is released with exactly one UnlockCFString.
struct CFStringData;
using CFStringRef = const CFStringData*;

CFStringRef StringToCFString(const std::string& text);
void UnlockCFString(CFStringRef string);
const std::string& CFStringText(CFStringRef string);  // what the platform reads

}  // namespace fw
