// Writes the seed corpus of the mdls font fuzzer into the folder given as its one argument: a few
// generated fonts that reach the different paths of the font reading, so that the fuzzer starts
// from real fonts instead of from nothing. They are made at run time; no font file is kept in
// the repository.

#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/font_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mdls_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  using testing_support::FontNaming;
  using testing_support::TrueTypeCollection;
  using testing_support::TrueTypeFont;

  const std::string plain = TrueTypeFont("Test Sans", "TestSans-Regular");
  const std::string collection = TrueTypeCollection(
      {{"First", "First-Regular"}, {"Second", "Second-Bold", "Bold"}, {"Third", "Third-Light", "Light", "Third Thin"}});

  // A bitmap font in the BDF text format: a font without a name table, whose names FreeType
  // takes from the font's properties.
  const std::string bitmap =
      "STARTFONT 2.1\n"
      "FONT -Test-Bitmap Sans-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
      "SIZE 8 75 75\n"
      "FONTBOUNDINGBOX 8 8 0 0\n"
      "STARTPROPERTIES 4\n"
      "FAMILY_NAME \"Bitmap Sans\"\n"
      "WEIGHT_NAME \"Medium\"\n"
      "FONT_ASCENT 8\n"
      "FONT_DESCENT 0\n"
      "ENDPROPERTIES\n"
      "CHARS 1\n"
      "STARTCHAR A\n"
      "ENCODING 65\n"
      "SWIDTH 1000 0\n"
      "DWIDTH 8 0\n"
      "BBX 8 8 0 0\n"
      "BITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\n"
      "ENDCHAR\n"
      "ENDFONT\n";

  const std::pair<const char*, std::string> seeds[] = {
      {"plain.ttf", plain},
      {"non-ascii.ttf", TrueTypeFont(FontNaming{"Café Ω", "Cafe-Regular", "Regular", "Café Ω 𝔸"})},
      // Names that the listing must escape: quotes, a backslash, a tab, a line break, a control
      // character.
      {"awkward-names.ttf",
       TrueTypeFont(FontNaming{"Quote \"Me\" \\ Back", "Quote-Me", "Bold\tItalic", "Line\nBreak\x01"})},
      {"long-names.ttf", TrueTypeFont(FontNaming{std::string(300, 'F'), std::string(63, 'P'), "Regular", {}})},
      {"collection.ttc", collection},
      {"truncated.ttf", plain.substr(0, plain.size() / 2)},
      {"truncated.ttc", collection.substr(0, collection.size() * 2 / 3)},
      {"bitmap.bdf", bitmap},
  };
  for (const auto& [name, bytes] : seeds) testing_support::WriteFontFile(folder / name, bytes);
  return 0;
}
