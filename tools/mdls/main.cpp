#include <iostream>
#include <string>
#include <vector>

#include "platform/metadata_listing.h"

int main(int argc, char** argv) {
  return platform::RunMetadataListing(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
