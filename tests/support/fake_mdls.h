#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A stand-in for the tool mdls, put first on PATH for the lifetime of the object so that the
// program's Shell finds it before the real one. Every run records its arguments, so a test can see
// which files were examined and that each path arrived as one argument, byte for byte.
class FakeMdls {
 public:
  // A fake that prints `listing` and exits with `exitStatus`, whatever file it is asked about.
  FakeMdls(const std::string& listing, int exitStatus);
  // A fake that hands every run on to the real mdls built beside the tests, so that the real
  // listing is read while the runs are recorded.
  FakeMdls();
  FakeMdls(const FakeMdls&) = delete;
  FakeMdls& operator=(const FakeMdls&) = delete;

  // The arguments of each run so far, in the order of the runs.
  std::vector<std::vector<std::string>> Runs() const;
  // The one argument of each run, for the usual case; a run with another count of arguments
  // is given as "<N arguments>" so that the comparison fails visibly.
  std::vector<std::string> Files() const;

  struct Behaviour {
    bool passOn;  // hand the run on to the real tool
    std::string listing;
    int exitStatus;
  };

 private:
  explicit FakeMdls(const Behaviour& behaviour);

  TempDir dir_;
  std::filesystem::path log_;
  ScopedEnv path_;
};

}  // namespace testing_support
