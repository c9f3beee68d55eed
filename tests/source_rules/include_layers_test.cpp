/*
 * Builds small trees in temporary folders and compares the described results of
 * FindLayerViolations, as "file:line: reason" texts, with the expected ones. The project's own
 * tree gives none, each table case gives one or none, and a chain of program folders gives none
 * until a last include closes it into a cycle.
 */
#include "tests/source_rules/include_layers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using source_rules::FindLayerViolations;
using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> Described(const std::filesystem::path& root) {
  std::vector<std::string> described;
  for (const auto& violation : FindLayerViolations(root)) described.push_back(violation.Describe());
  return described;
}

TEST(IncludeLayers, TheProjectsOwnTreeKeepsTheLayering) { EXPECT_THAT(Described(TFD_SOURCE_DIR), IsEmpty()); }

TEST(IncludeLayers, EachIncludeThatBreaksTheLayeringIsNamedByFileAndLine) {
  struct Case {
    const char* file;
    const char* include;
    const char* expected;  // empty when the include is allowed
  };
  // The last case passes because a name under tests/ has no place in the layering and is skipped,
  // not because tests stand below the framework.
  const Case cases[] = {
      {"src/framework/menu.cpp", "platform/core_text.h",
       "src/framework/menu.cpp:2: an include that runs up, from the framework to the platform: platform/core_text.h"},
      {"src/framework/menu.cpp", "fonts/scan.h",
       "src/framework/menu.cpp:2: an include that runs up, from the framework to the program: fonts/scan.h"},
      {"src/platform/core_text.cpp", "text/localized.h",
       "src/platform/core_text.cpp:2: an include that runs up, from the platform to the program: text/localized.h"},
      {"tools/mdls/main.cpp", "ui/dialogs.h",
       "tools/mdls/main.cpp:2: an include that runs up, from the platform to the program: ui/dialogs.h"},
      {"src/ui/dialogs.cpp", "app/app.h", "src/ui/dialogs.cpp:2: app/ is included only inside src/app: app/app.h"},
      {"tests/e2e/run_test.cpp", "app/startup.h",
       "tests/e2e/run_test.cpp:2: app/ is included only inside src/app: app/startup.h"},
      {"src/app/app.cpp", "app/app.h", ""},
      {"src/fonts/scan.cpp", "platform/ns_font_mbs.h", ""},
      {"src/platform/core_text.cpp", "framework/cf_string.h", ""},
      {"tests/support/sandbox.cpp", "platform/font_registry.h", ""},
      {"src/framework/menu_test.cpp", "tests/support/temp_dir.h", ""},
  };
  for (const auto& c : cases) {
    // A fresh tree for each case, so that no file of an earlier case adds its include or its
    // folder edge to this one.
    testing_support::TempDir tree;
    tree.Write(c.file, std::string("#include <string>\n#include \"") + c.include + "\"\n");
    if (*c.expected) {
      EXPECT_THAT(Described(tree.path()), ElementsAre(c.expected)) << c.file << " -> " << c.include;
    } else {
      EXPECT_THAT(Described(tree.path()), IsEmpty()) << c.file << " -> " << c.include;
    }
  }
}

TEST(IncludeLayers, ACycleBetweenProgramFoldersIsNamedWithTheIncludeThatStartsIt) {
  testing_support::TempDir tree;
  tree.Write("src/fonts/scan.cpp", "#include \"fonts/scan.h\"\n#include \"ui/dialogs.h\"\n");
  tree.Write("src/ui/dialogs.cpp", "#include \"regex/regex_tools.h\"\n");
  tree.Write("src/text/localized.cpp", "#include \"ui/dialogs.h\"\n");
  EXPECT_THAT(Described(tree.path()), IsEmpty()) << "a chain without a cycle";

  tree.Write("src/regex/regex_tools.cpp", "// the tools' own header\n\n#include \"fonts/scan.h\"\n");
  EXPECT_THAT(Described(tree.path()),
              ElementsAre("src/fonts/scan.cpp:2: the program folders include each other: fonts -> ui -> regex -> "
                          "fonts"));
}

}  // namespace
