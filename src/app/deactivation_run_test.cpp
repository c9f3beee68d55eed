#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_test_peer.h"
#include "framework/background_task_testing.h"
#include "framework/event_loop.h"
#include "framework/runtime.h"
#include "platform/font_registry.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/scoped_settings.h"
#include "tests/support/scripted_front_end.h"

namespace {

using platform::FontScope;

// A font file in the sandbox's Temp folder, registered at `scope`.
void RegisteredTempFont(const testing_support::RegistrySandbox& sandbox, const std::string& name, FontScope scope) {
  const auto file =
      sandbox.Font(std::filesystem::path("data/Glyphs 3/Temp") / name, "Tfd Run", "TfdRun-" + name.substr(0, 1));
  ASSERT_TRUE(platform::RegisterFontFile(file.string(), scope).succeeded) << name;
}

// Runs the deactivation run of a new application object, with `atEachYield` called at each of its
// yield points, and gives the exit code it asked for.
int RunYieldingTo(const std::function<void()>& atEachYield) {
  fw::RuntimeInit();
  auto app = fw::New<App>();
  fw::RuntimeRegisterAppObject(app);
  fw::SetBackgroundTaskHook(atEachYield);
  int exitCode = -1;
  try {
    AppTestPeer::Run(*app);
  } catch (const fw::EndException& end) {
    exitCode = end.ExitCode();
  }
  fw::SetBackgroundTaskHook(nullptr);
  fw::RuntimeInit();
  return exitCode;
}

// The unregistering loop yields once after every file it tries, failed or not, and each yield
// comes after that file's own attempt: the number of fonts still registered for the session at
// each yield shows both.
TEST(DeactivationRun, YieldsOnceAfterEveryFileItTries) {
  testing_support::ScopedLanguage english{std::nullopt};
  testing_support::RegistrySandbox sandbox;
  testing_support::ScopedScriptedFrontEnd frontEnd;
  RegisteredTempFont(sandbox, "A.ttf", FontScope::Session);
  RegisteredTempFont(sandbox, "B.ttf", FontScope::Persistent);
  RegisteredTempFont(sandbox, "C.ttf", FontScope::Session);

  std::vector<std::size_t> registeredAtEachYield;
  const int exitCode =
      RunYieldingTo([&] { registeredAtEachYield.push_back(platform::RegisteredFonts(FontScope::Session).size()); });

  EXPECT_EQ(exitCode, 0);
  // Three passes of the scan, then C (unregistered), B (fails: not a session font), A.
  EXPECT_EQ(registeredAtEachYield, (std::vector<std::size_t>{2, 2, 2, 1, 1, 0}));
  ASSERT_EQ(frontEnd->dialogs().size(), 1u);
  EXPECT_EQ(frontEnd->dialogs()[0].message, "There was a font file that could not be deactivated.");
  EXPECT_EQ(frontEnd->dialogs()[0].explanation, "B.ttf");
}

// When the session registry's lock can no longer be taken part way through (here a folder has
// taken the lock file's place), each file from then on fails, and the run goes on: every file is
// tried once, the ones unregistered before stay so, and exactly the files still registered are
// reported, with status 0.
TEST(DeactivationRun, AStoreThatFailsPartWayFailsTheFilesLeftAndTheRunGoesOn) {
  testing_support::ScopedLanguage english{std::nullopt};
  testing_support::RegistrySandbox sandbox;
  testing_support::ScopedScriptedFrontEnd frontEnd;
  for (const char* name : {"A.ttf", "B.ttf", "C.ttf", "D.ttf"}) RegisteredTempFont(sandbox, name, FontScope::Session);
  const std::filesystem::path lock = platform::RegistryFilePath(FontScope::Session).string() + ".lock";

  std::vector<std::size_t> registeredAtEachYield;
  testing::internal::CaptureStderr();
  const int exitCode = RunYieldingTo([&] {
    registeredAtEachYield.push_back(platform::RegisteredFonts(FontScope::Session).size());
    if (registeredAtEachYield.back() == 2 && !std::filesystem::is_directory(lock)) {
      std::filesystem::remove(lock);
      std::filesystem::create_directory(lock);
    }
  });
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(exitCode, 0);
  // Four passes of the scan, then D and C unregistered, then B and A failed.
  EXPECT_EQ(registeredAtEachYield, (std::vector<std::size_t>{4, 4, 4, 4, 3, 2, 2, 2}));
  ASSERT_EQ(frontEnd->dialogs().size(), 1u);
  EXPECT_EQ(frontEnd->dialogs()[0].message, "There was a font file that could not be deactivated.");
  EXPECT_EQ(frontEnd->dialogs()[0].explanation, "B.ttf\nA.ttf");
  std::vector<std::string> stillRegistered;
  for (const auto& font : platform::RegisteredFonts(FontScope::Session)) {
    stillRegistered.push_back(std::filesystem::path(font.path).filename());
  }
  EXPECT_EQ(stillRegistered, (std::vector<std::string>{"A.ttf", "B.ttf"}));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_THAT(log, testing::HasSubstr(lock.string()));
}

}  // namespace
