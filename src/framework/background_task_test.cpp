#include "framework/background_task.h"

#include <gtest/gtest.h>

#include "framework/background_task_testing.h"

namespace fw {
namespace {

TEST(BackgroundTask, CallsTheHookWhileOneIsSetAndNothingAfterwards) {
  int calls = 0;
  SetBackgroundTaskHook([&] { ++calls; });
  RuntimeBackgroundTask();
  RuntimeBackgroundTask();
  EXPECT_EQ(calls, 2);

  SetBackgroundTaskHook(nullptr);
  RuntimeBackgroundTask();  // no hook: nothing to call, and no crash
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace fw
