#pragma once

#include <functional>

namespace fw {

// What the tests add to the runtime of runtime.h. The framework itself registers no finaliser;
// the tests register some to see when and in which order RuntimePerformFinalizers runs them.

// Registers `finalizer` to run at the end of this run; RuntimeInit forgets any not run.
void RuntimeAddFinalizer(std::function<void()> finalizer);

}  // namespace fw
