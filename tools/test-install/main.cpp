#include <iostream>
#include <string>
#include <vector>

#include "test_install.h"

int main(int argc, char** argv) {
  return RunTestInstall(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
