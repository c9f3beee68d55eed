// make-test-font PATH FAMILY POSTSCRIPT-NAME: writes a generated TrueType font with that family and
// PostScript name to PATH (its folders are created). It lets the demo and scripted runs make as many
// distinct fonts as they need without committing a binary font.

#include <exception>
#include <iostream>

#include "tests/support/font_writer.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make-test-font PATH FAMILY POSTSCRIPT-NAME\n";
    return 2;
  }
  try {
    testing_support::WriteTrueTypeFont(argv[1], argv[2], argv[3]);
  } catch (const std::exception& failure) {
    std::cerr << "make-test-font: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
