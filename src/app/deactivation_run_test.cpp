#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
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

// The unregistering loop yields once after every file it tries, failed or not, and each yield
// comes after that file's own attempt: the number of fonts still registered for the session at
// each yield shows both.
TEST(DeactivationRun, YieldsOnceAfterEveryFileItTries) {
  testing_support::ScopedLanguage english{std::nullopt};
  testing_support::RegistrySandbox sandbox;
  testing_support::ScopedScriptedFrontEnd frontEnd;
  fw::RuntimeInit();
  auto app = fw::New<App>();
  fw::RuntimeRegisterAppObject(app);

  const struct {
    std::string name;
    FontScope scope;
  } fonts[] = {{"A.ttf", FontScope::Session}, {"B.ttf", FontScope::Persistent}, {"C.ttf", FontScope::Session}};
  for (const auto& font : fonts) {
    const auto file = sandbox.Font(std::filesystem::path("data/Glyphs 3/Temp") / font.name, "Tfd Run", "TfdRun-" + font.name.substr(0, 1));
    ASSERT_TRUE(platform::RegisterFontFile(file.string(), font.scope).succeeded) << font.name;
  }

  std::vector<std::size_t> registeredAtEachYield;
  fw::SetBackgroundTaskHook(
      [&] { registeredAtEachYield.push_back(platform::RegisteredFonts(FontScope::Session).size()); });
  int exitCode = -1;
  try {
    AppTestPeer::Run(*app);
  } catch (const fw::EndException& end) {
    exitCode = end.ExitCode();
  }
  fw::SetBackgroundTaskHook(nullptr);
  fw::RuntimeInit();

  EXPECT_EQ(exitCode, 0);
  // Three passes of the scan, then C (unregistered), B (fails: not a session font), A.
  EXPECT_EQ(registeredAtEachYield, (std::vector<std::size_t>{2, 2, 2, 1, 1, 0}));
  ASSERT_EQ(frontEnd->dialogs().size(), 1u);
  EXPECT_EQ(frontEnd->dialogs()[0].message, "There was a font file that could not be deactivated.");
  EXPECT_EQ(frontEnd->dialogs()[0].explanation, "B.ttf");
}

}  // namespace
