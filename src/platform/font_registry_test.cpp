/*
 * Tests the font registry's public functions at each scope, inside a sandbox whose runtime and
 * data folders hold the session and persistent registries. The tests cover registering and
 * unregistering, refusing what holds no font, where each registry file lives, and how the order
 * stamps of registrations compare. Other tests fork child processes that write the session
 * registry at the same time, or kill a writer at a random moment, and then check that no entry is
 * lost and the file still reads whole. The last tests damage or replace the registry file behind
 * the code's back and check how reads, writes and lookups respond.
 */
#include "platform/font_registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/font_registry_testing.h"
#include "platform/registry_file_testing.h"
#include "tests/support/child_end.h"
#include "tests/support/font_writer.h"
#include "tests/support/forked_child.h"
#include "tests/support/registry_sandbox.h"

namespace platform {
namespace {

using testing_support::RegistrySandbox;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Matches only a fragment of the reason, such as "already registered", so the paths that the
// message embeds need not be spelled out.
void ExpectFails(const RegistrationOutcome& outcome, const std::string& why) {
  EXPECT_FALSE(outcome.succeeded) << why;
  EXPECT_NE(outcome.reason.find(why), std::string::npos) << outcome.reason;
}

// Each TEST_P below runs once for each of the three scopes, named by ScopeName (see the
// instantiation further down).
class EveryScope : public ::testing::TestWithParam<FontScope> {};

TEST_P(EveryScope, RegistersOnceAndUnregistersOnce) {
  const FontScope scope = GetParam();
  RegistrySandbox sandbox;
  // The space and the non-ASCII letter in the name check that a path survives the trip through the
  // registry file byte for byte.
  const auto font = sandbox.Font("fonts/a b é.ttf", "Test A", "TestA-Regular");

  const auto registered = RegisterFontFile(font.string(), scope);
  ASSERT_TRUE(registered.succeeded) << registered.reason;
  EXPECT_TRUE(registered.reason.empty());
  auto entries = RegisteredFonts(scope);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, font.string());
  // `path` keeps the absolute path as it was given, while `canonicalPath` is what
  // std::filesystem::canonical resolves it to; duplicates are compared by the latter.
  EXPECT_EQ(entries[0].canonicalPath, std::filesystem::canonical(font).string());
  EXPECT_EQ(entries[0].postScriptNames, std::vector<std::string>{"TestA-Regular"});

  // The same file under another spelling is the same file.
  std::filesystem::create_directory_symlink(font.parent_path(), sandbox.dir().path() / "link");
  // The second spelling goes through a link to the folder and a "." part; it canonicalizes to the
  // same file, so RegisterFontFile refuses it.
  ExpectFails(RegisterFontFile(font.string(), scope), "already registered at the " + ScopeName(scope) + " scope");
  ExpectFails(RegisterFontFile((sandbox.dir().path() / "link" / "." / font.filename()).string(), scope),
              "already registered");

  // Another scope is another registry.
  const FontScope other = scope == FontScope::Session ? FontScope::Persistent : FontScope::Session;
  // RegisterFontFile only looks at the registry of the scope it changes, so the other registry
  // stays empty.
  EXPECT_TRUE(RegisteredFonts(other).empty());

  ASSERT_TRUE(UnregisterFontFile(font.string(), scope).succeeded);
  EXPECT_TRUE(RegisteredFonts(scope).empty());
  // The first unregistration erased the only entry, so the second finds nothing to erase.
  ExpectFails(UnregisterFontFile(font.string(), scope), "not registered at the " + ScopeName(scope) + " scope");
}

TEST_P(EveryScope, RefusesWhatIsNoFontFile) {
  const FontScope scope = GetParam();
  RegistrySandbox sandbox;
  const auto& dir = sandbox.dir();
  // ReadEntry checks existence, then folder, then contents, in that order; an empty file reaches
  // ReadFontFile, which finds no face in it.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir.path() / "missing.ttf", "does not exist"},
      {dir.Write("notes.ttf", "not a font\n"), "holds no readable font"},
      {dir.Write("empty.ttf"), "holds no readable font"},
      {dir.MakeDir("folder.ttf"), "is a folder"},
  };
  for (const auto& [path, why] : cases) ExpectFails(RegisterFontFile(path.string(), scope), why);
  // The missing file cannot be canonicalized, so its identity falls back to the absolute path, and
  // no entry matches it.
  ExpectFails(UnregisterFontFile((dir.path() / "missing.ttf").string(), scope), "not registered");
  EXPECT_TRUE(RegisteredFonts(scope).empty());
}

INSTANTIATE_TEST_SUITE_P(FontRegistry, EveryScope,
                         ::testing::Values(FontScope::Process, FontScope::Session, FontScope::Persistent),
                         [](const auto& info) { return ScopeName(info.param); });

TEST(FontRegistry, KeepsEachScopeWhereItBelongs) {
  RegistrySandbox sandbox;
  const auto font = sandbox.Font("a.ttf", "Test A", "TestA-Regular");
  ASSERT_TRUE(RegisterFontFile(font.string(), FontScope::Session).succeeded);
  // The same file registers at both scopes, since each scope is a registry of its own.
  ASSERT_TRUE(RegisterFontFile(font.string(), FontScope::Persistent).succeeded);
  EXPECT_EQ(RegistryFilePath(FontScope::Session), sandbox.runtime() / "font-registry" / "fonts.registry");
  EXPECT_EQ(RegistryFilePath(FontScope::Persistent), sandbox.data() / "font-registry" / "fonts.registry");
  for (auto scope : {FontScope::Session, FontScope::Persistent}) {
    EXPECT_NE(ReadText(RegistryFilePath(scope)).find("TestA-Regular"), std::string::npos);
  }
}

TEST(FontRegistry, AFileRemovedAfterRegisteringCanStillBeUnregistered) {
  RegistrySandbox sandbox;
  const auto font = sandbox.Font("a.ttf", "Test A", "TestA-Regular");
  ASSERT_TRUE(RegisterFontFile(font.string(), FontScope::Session).succeeded);
  std::filesystem::remove(font);
  // Once the file is gone, Identity returns the absolute path, and SameFile matches it against the
  // entry's `path`.
  EXPECT_TRUE(UnregisterFontFile(font.string(), FontScope::Session).succeeded);
}

TEST(FontRegistry, APathWithDotDotAfterALinkNamesTheFileTheSystemFinds) {
  // ".." after "link" goes up from the link's target, real/sub, to real: the font there is the
  // one registered, and not the other font of that name beside the link.
  RegistrySandbox sandbox;
  const auto meant = sandbox.Font("real/a.ttf", "Meant", "Meant-Regular");
  sandbox.Font("a.ttf", "Beside", "Beside-Regular");
  sandbox.dir().MakeDir("real/sub");
  std::filesystem::create_directory_symlink(sandbox.dir().path() / "real/sub", sandbox.dir().path() / "link");
  // std::filesystem::canonical resolves "link" before applying "..", so this path names
  // real/a.ttf, while `path` itself is stored as given.
  const std::string path = (sandbox.dir().path() / "link/../a.ttf").string();

  ASSERT_TRUE(RegisterFontFile(path, FontScope::Session).succeeded);
  const auto entries = RegisteredFonts(FontScope::Session);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, path);
  EXPECT_EQ(entries[0].canonicalPath, std::filesystem::canonical(meant).string());
  EXPECT_EQ(entries[0].postScriptNames, std::vector<std::string>{"Meant-Regular"});
  // Unregistering by the real file's path succeeds because its canonical form equals the entry's
  // canonicalPath.
  EXPECT_TRUE(UnregisterFontFile(meant.string(), FontScope::Session).succeeded);
}

TEST(FontRegistry, LaterRegistrationsHaveLargerOrderAcrossScopes) {
  RegistrySandbox sandbox;
  // The Process scope sits in the middle to show that stamps keep rising across scopes: NextOrder
  // keeps one counter per process, so two registrations in the same nanosecond still get stamps N
  // and N+1.
  const FontScope scopes[] = {FontScope::Session, FontScope::Process, FontScope::Persistent, FontScope::Session};
  std::uint64_t previous = 0;
  for (int i = 0; i < 4; ++i) {
    const auto font = sandbox.Font("f" + std::to_string(i) + ".ttf", "F", "F-" + std::to_string(i));
    ASSERT_TRUE(RegisterFontFile(font.string(), scopes[i]).succeeded);
    std::uint64_t order = 0;
    for (const auto& entry : RegisteredFonts(scopes[i])) {
      if (entry.path == font.string()) order = entry.order;
    }
    EXPECT_GT(order, previous);
    previous = order;
    // The process registry is a static that outlives the sandbox, so its entry is removed here to
    // keep it out of other tests.
    if (scopes[i] == FontScope::Process) UnregisterFontFile(font.string(), FontScope::Process);
  }
}

TEST(FontRegistry, ConcurrentProcessesLoseNoEntry) {
  RegistrySandbox sandbox;
  // With 6 processes registering 20 distinct fonts each, every one of the 120 paths must end up in
  // the session registry, which holds only if each change reads and rewrites the file under its
  // lock.
  constexpr int kProcesses = 6, kFontsEach = 20;
  std::vector<std::string> fonts;
  for (int p = 0; p < kProcesses; ++p) {
    for (int f = 0; f < kFontsEach; ++f) {
      const std::string name = "P" + std::to_string(p) + "F" + std::to_string(f);
      fonts.push_back(sandbox.Font(name + ".ttf", name, name).string());
    }
  }
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = testing_support::ForkChild([&] {
      // A child that hangs on the lock is killed by SIGALRM, so the parent sees a failure instead
      // of waiting forever.
      alarm(60);
      bool all = true;
      for (int f = 0; f < kFontsEach; ++f) {
        all &= RegisterFontFile(fonts[p * kFontsEach + f], FontScope::Session).succeeded;
      }
      return all ? 0 : 1;
    });
    ASSERT_GE(child, 0);
    children.push_back(child);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (pid_t child : children) {
    // All children share one deadline, so the whole wait is bounded at 60 seconds, not 60 seconds
    // per child.
    const auto end = testing_support::WaitUntil(child, deadline);
    EXPECT_TRUE(end.ended && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << "a child failed or hung";
  }
  std::set<std::string> registered;
  for (const auto& entry : RegisteredFonts(FontScope::Session)) registered.insert(entry.path);
  EXPECT_EQ(registered, std::set<std::string>(fonts.begin(), fonts.end()));
}

// Tried: a process that registers and unregisters fonts without pause, killed at a random moment,
// again and again. Must hold: the registry always reads whole, holding exactly the fonts of the
// last finished change or of none after it, and the next writer goes through.
TEST(FontRegistry, AWriterKilledAtAnyMomentLeavesAWholeRegistry) {
  RegistrySandbox sandbox;
  const std::string kept = sandbox.Font("kept.ttf", "Kept", "Kept-Regular").string();
  const std::string churned = sandbox.Font("churned.ttf", "Churned", "Churned-Regular").string();
  ASSERT_TRUE(RegisterFontFile(kept, FontScope::Session).succeeded);
  // A fixed seed makes the kill times, and so any failing round, repeatable.
  std::minstd_rand random(20261212);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testing_support::ScopedChild writer(testing_support::ForkChild([&]() -> int {
      alarm(30);
      for (;;) {
        RegisterFontFile(churned, FontScope::Session);
        UnregisterFontFile(churned, FontScope::Session);
      }
    }));
    ASSERT_GE(writer.pid(), 0);
    // The writer is stopped after 0.5 to 5.5 ms, enough to land at varied points inside a register
    // or unregister.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 5000));
    writer.Stop();

    std::set<std::string> registered;
    ASSERT_NO_THROW(for (const auto& entry : RegisteredFonts(FontScope::Session)) registered.insert(entry.path));
    const std::set<std::string> before{kept}, after{kept, churned};
    EXPECT_TRUE(registered == before || registered == after);
    // The next writer is neither blocked nor misled by what the killed one left.
    if (registered.count(churned)) {
      ASSERT_TRUE(UnregisterFontFile(churned, FontScope::Session).succeeded);
    }
    // Registering and unregistering again proves that no lock or half-written file left by the
    // killed writer stands in the way.
    ASSERT_TRUE(RegisterFontFile(churned, FontScope::Session).succeeded);
    ASSERT_TRUE(UnregisterFontFile(churned, FontScope::Session).succeeded);
  }
}

TEST(FontRegistry, ADamagedRegistryIsReportedAndKept) {
  RegistrySandbox sandbox;
  const auto a = sandbox.Font("a.ttf", "A", "A-Regular");
  const auto b = sandbox.Font("b.ttf", "B", "B-Regular");
  const auto c = sandbox.Font("c.ttf", "C", "C-Regular");
  ASSERT_TRUE(RegisterFontFile(a.string(), FontScope::Session).succeeded);
  ASSERT_TRUE(RegisterFontFile(b.string(), FontScope::Session).succeeded);
  const auto file = RegistryFilePath(FontScope::Session);
  const std::string whole = ReadText(file);

  // The first case cuts the last 4 bytes of a valid registry; the second is garbage whose length
  // of 11 is given explicitly so that its leading NUL bytes are kept.
  for (const std::string& damaged : {whole.substr(0, whole.size() - 4), std::string("\0\0\xff garbage", 11)}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    // The unary plus turns each captureless lambda into a plain function pointer, so both fit in
    // one initializer list of one type.
    for (auto attempt : {+[](const std::string& p) { return RegisterFontFile(p, FontScope::Session); },
                         +[](const std::string& p) { return UnregisterFontFile(p, FontScope::Session); }}) {
      try {
        attempt(c.string());
        ADD_FAILURE() << "a damaged registry was used";
      } catch (const FontRegistryException& error) {
        EXPECT_NE(error.Message().find(file.string()), std::string::npos) << error.Message();
      }
    }
    EXPECT_THROW(RegisteredFonts(FontScope::Session), FontRegistryException);
    EXPECT_THROW(FindRegisteredFont("A-Regular"), FontRegistryException);
    // Every attempt above must leave the damaged file exactly as written, so nothing in it is lost
    // by being overwritten.
    EXPECT_EQ(ReadText(file), damaged) << "the damaged registry was overwritten";
  }
}

// Tried: the lookup has read the session registry; then another writer's version takes its place
// with the same device, inode, size and modification time, as one-second timestamps allow. Must
// hold: the lookup answers from the new version.
TEST(FontRegistry, TheLookupSeesANewVersionThatLooksUnchanged) {
  RegistrySandbox sandbox;
  const auto a = sandbox.Font("a.ttf", "A", "A-Regular");
  const auto b = sandbox.Font("b.ttf", "B", "B-Regular");
  ASSERT_TRUE(RegisterFontFile(a.string(), FontScope::Session).succeeded);
  // This first lookup loads the session index, so the lookups after the swap must refresh it
  // rather than load it fresh.
  ASSERT_TRUE(FindRegisteredFont("A-Regular").has_value());

  const auto file = RegistryFilePath(FontScope::Session);
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  const auto order = RegisteredFonts(FontScope::Session).at(0).order;
  // The new version gives B the same order as A's entry, and its paths and names have the same
  // lengths, so its size matches the old file exactly, as the next assertion demands.
  const std::string theirs = EncodeRegistry({{b.string(), b.string(), {"B-Regular"}, order}});
  ASSERT_EQ(theirs.size(), static_cast<std::size_t>(before.st_size));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << theirs;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  // Restoring the old access and modification times leaves the stat data unchanged, so only the
  // registry's own version mark can tell the two versions apart.
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  // A's name must no longer be found, which shows the index was rebuilt from the new contents.
  EXPECT_FALSE(FindRegisteredFont("A-Regular").has_value());
  const auto found = FindRegisteredFont("B-Regular");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, b.string());
}

TEST(FontRegistry, AStaleNewVersionFileIsIgnoredAndReplaced) {
  RegistrySandbox sandbox;
  const auto a = sandbox.Font("a.ttf", "A", "A-Regular");
  const auto b = sandbox.Font("b.ttf", "B", "B-Regular");
  ASSERT_TRUE(RegisterFontFile(a.string(), FontScope::Session).succeeded);
  const auto stale = RegistryFilePath(FontScope::Session).string() + ".new";
  // The leftover ".new" file holds half a record, as a writer that died before renaming it into
  // place would leave.
  std::ofstream(stale, std::ios::binary) << "font-registry 2 0\n1\t/half";
  EXPECT_EQ(RegisteredFonts(FontScope::Session).size(), 1u);
  ASSERT_TRUE(RegisterFontFile(b.string(), FontScope::Session).succeeded);
  EXPECT_EQ(RegisteredFonts(FontScope::Session).size(), 2u);
  // The next successful write replaces the stale file, and once that write is done no ".new" file
  // is left.
  EXPECT_FALSE(std::filesystem::exists(stale));
}

}  // namespace
}  // namespace platform
