// The deactivation benchmark: the program's whole run, answered "Run", against the floors that its
// design cannot go below: one run of mdls per candidate file, and under that one process per
// candidate file, whatever the process does.
//
//   deactivation-bench [--runs R] [N...]      (defaults: 5 runs, N = 300 and 1000)
//
// For each N, a sandbox home gets a Temp folder of N generated fonts with distinct PostScript
// names, every second one registered for the session. Its runtime folder, where the session's
// registry lives, is in memory (/dev/shm) as a login session's is (/run/user/<uid>). Then, R times
// and alternating, it times (a) the program, answered "Run" and then "Quit", with the half
// registered again beforehand, outside the timing, and (b) N sequential runs of mdls on the same
// files, each started directly, its output read and its end waited for, and (e) N sequential runs
// of a statically linked process that does nothing, started and waited for the same way. For
// context it also times
// (c) the same N runs of mdls, each through /bin/sh -c, which shows what a shell process per file
// would add (the program's Shell starts a command line of literal words directly, without one),
// and (d) the program with the runtime folder on the disk instead, where replacing the registry
// file once per unregistered font costs more. A run that did not do its whole work stops the
// benchmark: a broken run is never timed.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/timed_process.h"
#include "framework/os.h"
#include "framework/shell_command.h"
#include "platform/font_registry.h"
#include "platform/font_registry_testing.h"
#include "tests/support/child_spawn.h"
#include "tests/support/font_writer.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using Seconds = std::chrono::duration<double>;

constexpr std::chrono::milliseconds kProgramTimeLimit{10 * 60 * 1000};
constexpr std::chrono::milliseconds kToolTimeLimit{60 * 1000};
constexpr double kRatioTarget = 1.15;
constexpr double kProcessRatioTarget = 1.30;
constexpr double kGrowthTarget = 1.20;
constexpr std::size_t kSmallSize = 300;
constexpr std::size_t kLargeSize = 1000;

// "Run" on the question, then "Quit" (its one button) on the result.
const std::string kAnswers = "1\n1\n";
const std::string kDeactivatedMessage = "These font files have been deactivated.";

struct BenchFont {
  std::filesystem::path path;
  std::string fileName;
  std::string postScriptName;
  bool installed = false;
};

struct Sample {
  double program = 0;  // seconds
  double floor = 0;
  double shellFloor = 0;
  double programOnDisk = 0;
  double processFloor = 0;
};

struct Measurement {
  std::size_t size = 0;
  std::vector<Sample> samples;
};

[[noreturn]] void Broken(const std::string& what) { throw std::runtime_error(what); }

std::filesystem::path BinFolder() { return fw::ExecutableFolder(); }

// The environment of the timed processes: the benchmark's own (its sandbox included) without the
// locale variables, so that the program speaks English and its report can be checked.
std::vector<std::string> ChildEnvironment() {
  return testing_support::EnvironmentWith(
      {{"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}});
}

// The program finds mdls through PATH, with its own folder last; an mdls earlier in PATH would
// be run in place of the one the floor runs, and the two figures would not compare.
void RefuseForeignMetadataTool() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const auto candidate = std::filesystem::path(folder) / "mdls";
    if (access(candidate.c_str(), X_OK) == 0) {
      Broken("PATH holds another mdls (" + candidate.string() + "), which the program would run in place of " +
             (BinFolder() / "mdls").string() + "; remove it from PATH for the benchmark");
    }
  }
}

std::vector<BenchFont> MakeFonts(const testing_support::RegistrySandbox& sandbox, std::size_t size) {
  std::vector<BenchFont> fonts;
  for (std::size_t i = 0; i < size; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%04zu", i);
    BenchFont font;
    font.postScriptName = std::string("BenchFont-") + number;
    font.fileName = font.postScriptName + ".ttf";
    font.path = sandbox.glyphsTemp() / font.fileName;
    font.installed = i % 2 == 0;
    testing_support::WriteTrueTypeFont(font.path, std::string("Bench Font ") + number, font.postScriptName);
    fonts.push_back(std::move(font));
  }
  return fonts;
}

// What test-install does for files already in the Temp folder: registers them for the session.
void InstallHalf(const std::vector<BenchFont>& fonts) {
  if (!platform::RegisteredFonts(platform::FontScope::Session).empty()) {
    Broken("the session registry was not empty before a run");
  }
  for (const auto& font : fonts) {
    if (!font.installed) continue;
    const auto outcome = platform::RegisterFontFile(font.path.string(), platform::FontScope::Session);
    if (!outcome.succeeded) Broken("cannot register " + font.path.string() + ": " + outcome.reason);
  }
}

// (a) The program's whole run. It must have deactivated exactly the registered half: it reports
// each of their file names and no other, and leaves the session registry empty.
double TimeProgram(const std::filesystem::path& bin, const std::vector<BenchFont>& fonts,
                   const std::vector<std::string>& environment) {
  const auto run = bench::RunTimed(bin / "test-font-deactivator", {}, environment, kAnswers, kProgramTimeLimit);
  auto fail = [&](const std::string& why) { Broken("the program's run is broken: " + why + "\n" + run.output); };
  if (run.timedOut) fail("it did not end in time");
  if (run.exitStatus != 0) fail("it ended with status " + std::to_string(run.exitStatus));
  if (run.output.find(kDeactivatedMessage) == std::string::npos) fail("it did not report a deactivation");
  for (const auto& font : fonts) {
    const bool listed = run.output.find(font.fileName) != std::string::npos;
    if (listed != font.installed) fail(font.fileName + (listed ? " was reported" : " was not reported"));
  }
  if (!platform::RegisteredFonts(platform::FontScope::Session).empty()) fail("fonts are still registered");
  return Seconds(run.elapsed).count();
}

// Runs mdls on each file, one after the other, as the program's scan meets them (in the order of
// their names), each started by `start`. Every run must succeed and list the file's PostScript
// name. Only the runs themselves are timed.
template <typename Start>
double TimeMetadataRuns(const std::vector<BenchFont>& fonts, Start start) {
  std::chrono::nanoseconds total{0};
  for (const auto& font : fonts) {
    const auto run = start(font);
    if (run.exitStatus != 0 || run.output.find('"' + font.postScriptName + '"') == std::string::npos) {
      Broken("mdls is broken on " + font.path.string() + " (status " + std::to_string(run.exitStatus) + "):\n" +
             run.output);
    }
    total += run.elapsed;
  }
  return Seconds(total).count();
}

// (b) The floor: mdls itself, started directly.
double TimeFloor(const std::filesystem::path& bin, const std::vector<BenchFont>& fonts,
                 const std::vector<std::string>& environment) {
  const auto tool = bin / "mdls";
  return TimeMetadataRuns(fonts, [&](const BenchFont& font) {
    return bench::RunTimed(tool, {font.path.string()}, environment, "", kToolTimeLimit);
  });
}

// (e) The floor of one process per file: N runs of a statically linked process that does nothing.
double TimeProcessFloor(const std::filesystem::path& bin, std::size_t size,
                        const std::vector<std::string>& environment) {
  const auto noop = bin / "bench-noop";
  std::chrono::nanoseconds total{0};
  for (std::size_t i = 0; i < size; ++i) {
    const auto run = bench::RunTimed(noop, {}, environment, "", kToolTimeLimit);
    if (run.exitStatus != 0) Broken("the no-op process is broken (status " + std::to_string(run.exitStatus) + ")");
    total += run.elapsed;
  }
  return Seconds(total).count();
}

// (c) The same runs through the shell: /bin/sh -c "mdls <path>", with the program's folder at the
// end of PATH.
double TimeShellFloor(const std::filesystem::path& bin, const std::vector<BenchFont>& fonts,
                      std::vector<std::string> environment) {
  bool pathSet = false;
  for (auto& entry : environment) {
    if (entry.starts_with("PATH=") && entry.size() > 5) {
      entry += ":" + bin.string();
      pathSet = true;
    }
  }
  if (!pathSet) environment.push_back("PATH=/usr/local/bin:/usr/bin:/bin:" + bin.string());
  return TimeMetadataRuns(fonts, [&](const BenchFont& font) {
    return bench::RunTimed("/bin/sh", {"-c", "mdls " + fw::ShellQuoted(font.path.string())}, environment, "",
                           kToolTimeLimit);
  });
}

// (d) The program's run with the session's runtime folder on the disk.
double TimeProgramOnDisk(const std::filesystem::path& bin, const std::vector<BenchFont>& fonts,
                         const testing_support::RegistrySandbox& sandbox) {
  testing_support::ScopedEnv onDisk("XDG_RUNTIME_DIR", sandbox.runtime().string());
  InstallHalf(fonts);
  return TimeProgram(bin, fonts, ChildEnvironment());
}

Measurement Measure(const std::filesystem::path& bin, std::size_t size, int runs) {
  std::printf("N = %zu: generating the fonts...\n", size);
  std::fflush(stdout);
  testing_support::RegistrySandbox sandbox;  // HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and TMPDIR
  // In memory, as a login session's runtime folder is.
  const testing_support::TempDir runtime("/dev/shm");
  testing_support::ScopedEnv inMemory("XDG_RUNTIME_DIR", runtime.path().string());
  const auto fonts = MakeFonts(sandbox, size);
  const auto environment = ChildEnvironment();

  // One untimed round first, so that no run pays for caches that only the first one fills.
  InstallHalf(fonts);
  TimeProgram(bin, fonts, environment);
  TimeFloor(bin, fonts, environment);
  TimeShellFloor(bin, fonts, environment);
  TimeProgramOnDisk(bin, fonts, sandbox);
  TimeProcessFloor(bin, size, environment);

  Measurement measurement{size, {}};
  for (int r = 0; r < runs; ++r) {
    InstallHalf(fonts);
    Sample sample;
    sample.program = TimeProgram(bin, fonts, environment);
    sample.floor = TimeFloor(bin, fonts, environment);
    sample.shellFloor = TimeShellFloor(bin, fonts, environment);
    sample.programOnDisk = TimeProgramOnDisk(bin, fonts, sandbox);
    sample.processFloor = TimeProcessFloor(bin, size, environment);
    std::printf(
        "  run %d of %d: program %.1f ms, floor %.1f ms, no-op processes %.1f ms, through the shell %.1f ms, "
        "program with the runtime folder on disk %.1f ms\n",
        r + 1, runs, sample.program * 1e3, sample.floor * 1e3, sample.processFloor * 1e3, sample.shellFloor * 1e3,
        sample.programOnDisk * 1e3);
    std::fflush(stdout);
    measurement.samples.push_back(sample);
  }
  return measurement;
}

// The median, least and greatest of some figures.
struct Spread {
  double median = 0, least = 0, greatest = 0;

  explicit Spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    least = values.front();
    greatest = values.back();
  }
  // "median (least-greatest)" in milliseconds.
  std::string Milliseconds() const {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", median * 1e3, least * 1e3, greatest * 1e3);
    return text;
  }
};

struct Summary {
  std::size_t size;
  Spread program, floor, shellFloor, programOnDisk, processFloor;
  // Ratios are the medians of the ratios within each run, which were measured side by side.
  double ratio;         // program / floor
  double shellRatio;    // shell floor / floor
  double onDiskRatio;   // program with the runtime folder on disk / floor
  double processRatio;  // program / no-op processes
  double programPerFile() const { return program.median / static_cast<double>(size); }
  double floorPerFile() const { return floor.median / static_cast<double>(size); }
};

Summary Summarise(const Measurement& measurement) {
  std::vector<double> program, floor, shellFloor, programOnDisk, processFloor;
  std::vector<double> ratio, shellRatio, onDiskRatio, processRatio;
  for (const auto& sample : measurement.samples) {
    program.push_back(sample.program);
    floor.push_back(sample.floor);
    shellFloor.push_back(sample.shellFloor);
    programOnDisk.push_back(sample.programOnDisk);
    processFloor.push_back(sample.processFloor);
    ratio.push_back(sample.program / sample.floor);
    shellRatio.push_back(sample.shellFloor / sample.floor);
    onDiskRatio.push_back(sample.programOnDisk / sample.floor);
    processRatio.push_back(sample.program / sample.processFloor);
  }
  return {measurement.size,           Spread(program),           Spread(floor),
          Spread(shellFloor),         Spread(programOnDisk),     Spread(processFloor),
          Spread(ratio).median,       Spread(shellRatio).median, Spread(onDiskRatio).median,
          Spread(processRatio).median};
}

const char* Verdict(bool met) { return met ? "PASS" : "MISS"; }

void Report(const std::vector<Summary>& summaries, int runs) {
  std::printf(
      "\nDeactivation of N test-installed fonts (N/2 registered), the session's runtime folder in memory,\n"
      "%d runs each: median (min-max)\n\n",
      runs);
  std::printf("%6s  %-26s  %-26s  %6s  %14s  %14s\n", "N", "program, ms", "floor (N x mdls), ms", "ratio",
              "program/file", "floor/file");
  for (const auto& s : summaries) {
    std::printf("%6zu  %-26s  %-26s  %6.3f  %11.3f ms  %11.3f ms\n", s.size, s.program.Milliseconds().c_str(),
                s.floor.Milliseconds().c_str(), s.ratio, s.programPerFile() * 1e3, s.floorPerFile() * 1e3);
  }
  std::printf("\nThe floor of one process per file: N runs of a statically linked no-op process:\n\n");
  std::printf("%6s  %-26s  %16s  %14s\n", "N", "no-op processes, ms", "program/no-op", "no-op/file");
  for (const auto& s : summaries) {
    std::printf("%6zu  %-26s  %16.3f  %11.3f ms\n", s.size, s.processFloor.Milliseconds().c_str(), s.processRatio,
                s.processFloor.median / static_cast<double>(s.size) * 1e3);
  }
  std::printf("\nFor context, the same mdls runs each started through /bin/sh -c (a shell process per file):\n\n");
  std::printf("%6s  %-26s  %14s\n", "N", "through the shell, ms", "ratio to floor");
  for (const auto& s : summaries) {
    std::printf("%6zu  %-26s  %14.3f\n", s.size, s.shellFloor.Milliseconds().c_str(), s.shellRatio);
  }
  std::printf("\nFor context, the program with the session's runtime folder on the disk (under TMPDIR):\n\n");
  std::printf("%6s  %-26s  %14s\n", "N", "program, ms", "ratio to floor");
  for (const auto& s : summaries) {
    std::printf("%6zu  %-26s  %14.3f\n", s.size, s.programOnDisk.Milliseconds().c_str(), s.onDiskRatio);
  }
}

void ReportTargets(const std::vector<Summary>& summaries) {
  auto find = [&](std::size_t size) -> const Summary* {
    for (const auto& s : summaries) {
      if (s.size == size) return &s;
    }
    return nullptr;
  };
  const Summary* small = find(kSmallSize);
  const Summary* large = find(kLargeSize);
  std::printf("\nTargets:\n");
  if (large) {
    std::printf("  ratio at N = %zu:                            %.3f  (at most %.2f)  %s\n", kLargeSize, large->ratio,
                kRatioTarget, Verdict(large->ratio <= kRatioTarget));
  } else {
    std::printf("  ratio at N = %zu: not measured\n", kLargeSize);
  }
  for (const Summary* s : {small, large}) {
    if (!s) continue;
    std::printf("  ratio to the no-op processes at N = %zu:     %.3f  (at most %.2f)  %s\n", s->size, s->processRatio,
                kProcessRatioTarget, Verdict(s->processRatio <= kProcessRatioTarget));
  }
  if (small && large) {
    const double growth = large->programPerFile() / small->programPerFile();
    const double floorGrowth = large->floorPerFile() / small->floorPerFile();
    std::printf("  program cost per file, N = %zu vs N = %zu:   %.3f  (at most %.2f)  %s   (floor: %.3f)\n", kLargeSize,
                kSmallSize, growth, kGrowthTarget, Verdict(growth <= kGrowthTarget), floorGrowth);
  } else {
    std::printf("  cost per file, N = %zu vs N = %zu: not measured\n", kLargeSize, kSmallSize);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::size_t> sizes;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--runs" && i + 1 < argc) {
        runs = std::stoi(argv[++i]);
      } else {
        std::size_t used = 0;
        const unsigned long size = std::stoul(argument, &used);
        if (used != argument.size() || size < 2) throw std::invalid_argument(argument);
        sizes.push_back(size);
      }
    }
    if (runs < 1) throw std::invalid_argument("--runs");
  } catch (const std::exception&) {
    std::fprintf(stderr, "usage: %s [--runs R] [N...]   (R >= 1, N >= 2; defaults: 5 runs, N = 300 1000)\n", argv[0]);
    return 2;
  }
  if (sizes.empty()) sizes = {kSmallSize, kLargeSize};

  try {
    RefuseForeignMetadataTool();
    const auto bin = BinFolder();
    std::vector<Summary> summaries;
    for (std::size_t size : sizes) summaries.push_back(Summarise(Measure(bin, size, runs)));
    Report(summaries, runs);
    ReportTargets(summaries);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "deactivation-bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
