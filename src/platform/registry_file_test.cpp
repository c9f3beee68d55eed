#include "platform/registry_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "platform/registry_file_testing.h"
#include "tests/support/child_end.h"
#include "tests/support/forked_check.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A whole registry in the format's first version, which had no version mark. No such file was
// ever released, so it is a file of a format this program does not know.
constexpr const char* kFirstFormatRegistry =
    "font-registry 1\n7\t/fonts/plain.ttf\t/fonts/plain.ttf\tPlain-Regular\nend 1\n";

TEST(RegistryFile, KeepsAnyBytesOfPathsAndNames) {
  const std::vector<RegisteredFont> entries = {
      {"/fonts/plain.ttf", "/fonts/plain.ttf", {"Plain-Regular"}, 7},
      {std::string("/a b/new\nline\ttab\\back\"q'$(x)`y`;\x01\x7f\xff\xc3\xa9.ttf"),
       "/real/\xfe\xfe.ttf",
       {"N\tame", "", "Ω"},
       18446744073709551615u},
      {"/fonts/nameless.ttf", "/fonts/nameless.ttf", {}, 0},
  };
  const std::string text = EncodeRegistry(entries);
  // One line per entry between the header and the trailer: nothing in a path may break a line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_EQ(DecodeRegistry(text, "r"), entries);
  EXPECT_TRUE(DecodeRegistry(EncodeRegistry({}), "r").empty());
  // The header's version mark is handed back with the entries.
  std::string mark;
  DecodeRegistry(text, "r", &mark);
  EXPECT_EQ(mark.size(), 32u);
  EXPECT_EQ(text.substr(0, text.find('\n')), "font-registry 2 " + mark);
}

TEST(RegistryFile, ADamagedTextIsRefusedNamingTheFile) {
  const std::string whole = EncodeRegistry({{"/a.ttf", "/a.ttf", {"A"}, 1}, {"/b.ttf", "/b.ttf", {"B"}, 2}});
  const std::string header = "font-registry 2 " + std::string(32, '0') + "\n";
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"cut in the trailer", whole.substr(0, whole.size() - 3)},
      {"cut inside an entry", whole.substr(0, whole.find("/b.ttf") + 3)},
      {"cut at a line end", whole.substr(0, whole.find("2\t/b.ttf"))},
      {"garbage", "\x89PNG\r\n\x1a\n"},
      {"other format", "font-registry 3\nend 0\n"},
      {"first format, without a version mark", kFirstFormatRegistry},
      {"version mark that is not one", "font-registry 2 0123\nend 0\n"},
      {"count does not match", header + "1\t/a.ttf\t/a.ttf\tA\nend 2\n"},
      {"entry without canonical path", header + "1\t/a.ttf\nend 1\n"},
      {"relative path", header + "1\ta.ttf\t/a.ttf\nend 1\n"},
      {"bad order", header + "x\t/a.ttf\t/a.ttf\nend 1\n"},
      {"bad escape", header + "1\t/a\\q.ttf\t/a.ttf\nend 1\n"},
      {"raw byte", header + "1\t/a\xff.ttf\t/a.ttf\nend 1\n"},
      {"text after the trailer", whole + "more\n"},
  };
  for (const auto& [label, text] : cases) {
    try {
      DecodeRegistry(text, "/somewhere/fonts.registry");
      ADD_FAILURE() << label << ": accepted";
    } catch (const FontRegistryException& error) {
      EXPECT_NE(error.Message().find("\"/somewhere/fonts.registry\""), std::string::npos)
          << label << ": " << error.Message();
    }
  }
}

TEST(RegistryFile, UpdateWritesTheNewListAndADamagedFileIsNeverOverwritten) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "fonts.registry";
  RegistryFile registry(file);
  EXPECT_TRUE(registry.Read().empty());
  registry.Update([](RegistryEdit& edit) { edit.Append({"/a.ttf", "/a.ttf", {"A"}, 1}); });
  const auto written = ReadText(file);
  registry.Update([](RegistryEdit&) {});  // a change that changes nothing writes nothing (not even a new mark)
  EXPECT_EQ(ReadText(file), written);
  ASSERT_EQ(registry.Read().size(), 1u);

  // A file cut short, and one of a format this program does not read, are both refused as damaged.
  for (const std::string& damaged : {ReadText(file).substr(0, 20), std::string(kFirstFormatRegistry)}) {
    dir.Write("fonts.registry", damaged);
    EXPECT_THROW(registry.Update([](RegistryEdit& edit) {
      edit.Append({"/b.ttf", "/b.ttf", {"B"}, 2});
    }),
                 FontRegistryException);
    EXPECT_EQ(ReadText(file), damaged);
  }
}

TEST(RegistryFile, AChangeStartsFromWhatIsOnDiskWhenSomeoneElseWroteSinceThisProcess) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "fonts.registry";
  RegistryFile registry(file);
  const auto add = [&](const std::string& path) {
    registry.Update([&](RegistryEdit& edit) { edit.Append({path, path, {}, edit.entries().size() + 1}); });
  };
  add("/mine.ttf");
  add("/mine-too.ttf");
  add("/third.ttf");
  registry.Update([](RegistryEdit& edit) { edit.Erase(1); });  // as an unregister does
  add("/mine-too.ttf");
  // What this process writes from its own last version is what a fresh encoding would write.
  const auto mine = registry.Read();
  ASSERT_EQ(mine.size(), 3u);
  // (The headers differ only in their version marks.)
  const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
  EXPECT_EQ(body(ReadText(file)), body(EncodeRegistry(mine)));

  // Another writer's version (as another process would leave it) replaces the one written here.
  const std::string theirs = EncodeRegistry({{"/theirs.ttf", "/theirs.ttf", {"T"}, 9}});
  dir.Write("other version", theirs);
  std::filesystem::rename(dir.path() / "other version", file);
  add("/after.ttf");
  std::vector<std::string> paths;
  for (const auto& entry : registry.Read()) paths.push_back(entry.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/theirs.ttf", "/after.ttf"}));

  // A file damaged in place after this process's own write is refused, not overwritten, though
  // its header still holds the version mark this process wrote.
  const std::string written = ReadText(file);
  const std::string damaged = written.substr(0, written.size() - 3);
  dir.Write("fonts.registry", damaged);
  EXPECT_THROW(add("/refused.ttf"), FontRegistryException);
  EXPECT_EQ(ReadText(file), damaged);
}

// Tried: another writer's version that the file's status cannot tell from the one this process
// wrote, as on a file system with one-second timestamps where the new file reuses the inode: same
// device, inode, size and modification time. Must hold: the next change and the next reader start
// from the other writer's entries, not from what this process remembers.
TEST(RegistryFile, AnotherWritersVersionIsSeenEvenWhenTheFileLooksUnchanged) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "fonts.registry";
  RegistryFile registry(file);
  registry.Update([](RegistryEdit& edit) { edit.Append({"/mine.ttf", "/mine.ttf", {"M"}, 1}); });
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  const std::string theirs = EncodeRegistry({{"/them.ttf", "/them.ttf", {"T"}, 1}});
  ASSERT_EQ(theirs.size(), static_cast<std::size_t>(before.st_size));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << theirs;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat after;
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  ASSERT_EQ(std::tie(after.st_dev, after.st_ino, after.st_size, after.st_mtim.tv_sec, after.st_mtim.tv_nsec),
            std::tie(before.st_dev, before.st_ino, before.st_size, before.st_mtim.tv_sec, before.st_mtim.tv_nsec));

  registry.Update([](RegistryEdit& edit) { edit.Append({"/after.ttf", "/after.ttf", {"A"}, 2}); });
  std::vector<std::string> paths;
  for (const auto& entry : registry.Read()) paths.push_back(entry.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/them.ttf", "/after.ttf"}));
}

// Tried: in place of the registry, a FIFO (nothing ever writes to it), a link to an endless
// device, a sparse file just over the largest registry, and a folder. Must hold: reading, asking
// for its version and changing it each report it as damaged at once, naming it, and it is left as
// it was.
TEST(RegistryFile, AnythingButARegularFileOfSaneSizeIsDamagedAtOnceAndLeftAsItIs) {
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
      {"FIFO", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"sparse file over the size",
       [](const auto& path) {
         std::ofstream(path).close();
         std::filesystem::resize_file(path, kLargestRegistry + 1);
       }},
      {"folder", [](const auto& path) { std::filesystem::create_directory(path); }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    testing_support::TempDir dir;
    const auto file = dir.path() / "fonts.registry";
    RegistryFile registry(file);
    ASSERT_NO_FATAL_FAILURE(make(file));
    struct stat before;
    ASSERT_EQ(lstat(file.c_str(), &before), 0);
    const std::function<void()> uses[] = {
        [&] { registry.Read(); }, [&] { registry.CurrentVersion(); },
        [&] { registry.Update([](RegistryEdit& edit) {
                edit.Append({"/a.ttf", "/a.ttf", {"A"}, 1});
              }); }};
    // A reader that blocked or read on would hang here, so the uses run in a child with a time bound.
    const auto result = testing_support::RunForked(
        [&] {
          for (const auto& use : uses) {
            try {
              use();
              return false;
            } catch (const FontRegistryException& error) {
              const auto& message = error.Message();
              if (message.find("\"" + file.string() + "\" is damaged") == std::string::npos) {
                std::fprintf(stderr, "%s\n", message.c_str());
                return false;
              }
            }
          }
          return true;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(result.passed) << result.reason;
    struct stat after;
    ASSERT_EQ(lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

TEST(RegistryFile, AWriterKilledBeforeItsRenameNeitherDamagesNorBlocks) {
  testing_support::TempDir dir;
  RegistryFile registry(dir.path() / "fonts.registry");
  registry.Update([](RegistryEdit& edit) { edit.Append({"/a.ttf", "/a.ttf", {"A"}, 1}); });

  // A writer that took the lock and had written half of its new version when it was killed. It
  // says so through a pipe once the half is written; until then there is nothing to kill it in.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  testing_support::ScopedChild writer(testing_support::ForkChild([&] {
    alarm(30);
    close(ready[0]);
    int lock = open(registry.LockPath().c_str(), O_RDWR);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return 2;
    std::ofstream(registry.NewFilePath(), std::ios::binary) << "font-registry 2 0\n2\t/half";
    if (write(ready[1], "x", 1) != 1) return 2;
    pause();
    return 0;
  }));
  ASSERT_GE(writer.pid(), 0);
  close(ready[1]);
  // Whatever happens below, the writer does not outlive the test: the object stops it at the latest.
  pollfd waitForWriter{ready[0], POLLIN, 0};
  char byte = 0;
  const bool halfWritten = poll(&waitForWriter, 1, 20000) == 1 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  ASSERT_TRUE(halfWritten) << "the writer never took the lock and wrote half a version";
  int probe = open(registry.LockPath().c_str(), O_RDWR);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0) << "the writer does not hold the lock";
  close(probe);
  ASSERT_TRUE(std::filesystem::exists(registry.NewFilePath()));
  writer.Stop();

  ASSERT_EQ(registry.Read().size(), 1u);
  registry.Update([](RegistryEdit& edit) { edit.Append({"/b.ttf", "/b.ttf", {"B"}, 2}); });
  EXPECT_EQ(registry.Read().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(registry.NewFilePath()));
}

}  // namespace
}  // namespace platform
