/*
 * Process entry: the runtime's signal set-up comes first, then the start-up runs and its exit
 * status is returned.
 */
#include "app/startup.h"
#include "framework/runtime_signals.h"

int main() {
  fw::RuntimeInitSignals();
  return ProgramMain();
}
