#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry_file.h"

namespace platform {

// What the tests use of registry_file.h to set registries up and look into them; the registries
// themselves need none of it.

// The text of a registry file that holds `entries`, with a new version mark: what a change that
// leaves these entries writes.
std::string EncodeRegistry(const std::vector<RegisteredFont>& entries);

// Makes `entries` the whole of the registry that `edit` changes, as a test that writes a registry
// directly does.
inline void ReplaceEntries(RegistryEdit& edit, std::vector<RegisteredFont> entries) {
  for (std::size_t i = edit.entries().size(); i > 0; --i) edit.Erase(i - 1);
  for (auto& entry : entries) edit.Append(std::move(entry));
}

}  // namespace platform
