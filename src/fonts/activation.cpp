#include "fonts/activation.h"

#include <string>

#include "framework/folder_item.h"
#include "framework/shell.h"
#include "framework/text.h"
#include "platform/ns_font_mbs.h"
#include "regex/regex_tools.h"

namespace {

// The first PostScript name of the metadata listing, once all white space is gone: the text
// between `com_apple_ats_name_postscript=("` and the next double quote.
const std::string kPostScriptNamePattern = R"((?<=com_apple_ats_name_postscript=\(").+?(?="))";

constexpr double kLookupSize = 10.0;
constexpr int kCaseSensitiveComparison = 1;

}  // namespace

bool IsFontFileActivated(const fw::Ref<fw::FolderItem>& file) {
  auto shell = fw::New<fw::Shell>();
  const std::string command = "mdls " + file->ShellPath();
  shell->Execute(command);
  if (shell->ExitCode() != 0) return false;

  std::string listing = shell->ReadAll();
  listing = RegExTools::ReplaceAll(listing, "\\s+", "", true);
  const std::string postScriptName = RegExTools::MachStr(listing, kPostScriptNamePattern, 0, true);
  if (fw::IsEmpty(postScriptName)) return false;

  auto font = platform::NSFontMBS::fontWithName(postScriptName, kLookupSize);
  if (!font) return false;
  auto fontFile = font->file();
  // A font served from no file cannot be this file.
  if (!fontFile) return false;

  const std::string servedPath = fontFile->NativePath();
  const std::string candidatePath = file->NativePath();
  return fw::Compare(servedPath, candidatePath, kCaseSensitiveComparison) == 0;
}
