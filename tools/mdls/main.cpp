#include <unistd.h>

#include <string>
#include <vector>

#include "framework/file_descriptor.h"
#include "tools/mdls/metadata_listing.h"

int main(int argc, char** argv) {
  const auto run = mdls::RunMetadataListing(std::vector<std::string>(argv + 1, argv + argc));
  fw::WriteAll(STDERR_FILENO, run.error);
  // A listing that could not be written whole is a failure, as the reader would see it cut short.
  return fw::WriteAll(STDOUT_FILENO, run.output) ? run.status : 1;
}
