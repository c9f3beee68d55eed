#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace source_rules {

// One include that breaks the layering, with where it stands and why it may not.
struct LayerViolation {
  std::filesystem::path file;  // relative to the checked tree's root
  int line = 0;
  std::string reason;

  std::string Describe() const;
};

// Reads the quoted includes of every C++ file under `root`'s src/, tools/, tests/, bench/ and
// fuzz/ folders and answers those that break the layering: the framework includes nothing of the
// platform or the program, the platform and the tools include nothing of the program, app/ is
// included only inside src/app, and no two program folders include each other, however
// indirectly. Files are read in byte order of their paths, so the answer is the same every time.
std::vector<LayerViolation> FindLayerViolations(const std::filesystem::path& root);

}  // namespace source_rules
