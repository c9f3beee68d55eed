#include "framework/localization.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "framework/localization_testing.h"
#include "framework/os.h"
#include "framework/text.h"

namespace fw {
namespace {

using Catalog = std::unordered_map<std::string, std::string>;

// ---- Reading a .po file ----------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Reads the C string literal that starts at `pos` (at its opening quote, blanks before it allowed)
// and takes the rest of the line to be blank. Gives nothing when the line does not have that shape.
std::optional<std::string> ReadQuoted(const std::string& line, std::size_t pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  ++pos;
  std::string text;
  for (;;) {
    if (pos >= line.size()) return std::nullopt;  // unterminated
    const char c = line[pos++];
    if (c == '"') break;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (pos >= line.size()) return std::nullopt;
    const char e = line[pos++];
    switch (e) {
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case 'a': text += '\a'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'v': text += '\v'; break;
      case '\\':
      case '"':
      case '\'':
      case '?': text += e; break;
      case 'x': {
        int value = 0, digits = 0;
        for (; digits < 2 && pos < line.size() && HexDigitValue(line[pos]) >= 0; ++digits) {
          value = value * 16 + HexDigitValue(line[pos++]);
        }
        if (digits == 0) return std::nullopt;
        text += static_cast<char>(value);
        break;
      }
      default: {
        if (!IsOctal(e)) return std::nullopt;
        int value = e - '0', digits = 1;
        while (digits < 3 && pos < line.size() && IsOctal(line[pos])) value = value * 8 + (line[pos++] - '0'), ++digits;
        if (value > 0xFF) return std::nullopt;
        text += static_cast<char>(value);
        break;
      }
    }
  }
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos != line.size()) return std::nullopt;
  return text;
}

// One entry while it is read: its flags, its strings, and the string that continuation lines extend.
struct Entry {
  bool fuzzy = false;
  bool hasContext = false;
  bool hasPlural = false;
  bool hasMsgid = false;
  bool hasMsgstr = false;
  std::string msgid;
  std::string msgstr;   // msgstr, or the first of msgstr[n]
  std::string ignored;  // strings that are read but not kept (context, plural forms)
  std::string* continued = nullptr;
};

// Whether `rest` starts with the keyword `word`, followed by a blank or by its string.
bool StartsWithKeyword(const std::string& rest, const std::string& word) {
  return rest.compare(0, word.size(), word) == 0 && rest.size() > word.size() &&
         (IsBlank(rest[word.size()]) || rest[word.size()] == '"');
}

// Reads a .po file's lines, one at a time, into a catalog.
class PoReader {
 public:
  // Reads one line. False when it makes the file malformed.
  bool ReadLine(const std::string& line);

  // Ends the last entry and gives the catalog; nothing when the file ended malformed.
  std::optional<Catalog> Finish() {
    if (!FinishEntry()) return std::nullopt;
    return std::move(catalog_);
  }

 private:
  bool FinishEntry();
  bool Begin(const std::string& rest, std::size_t pos, std::string& target);
  void ReadFlags(const std::string& flags);
  bool ReadKeywordLine(const std::string& rest);

  Catalog catalog_;
  Entry entry_;
};

// Ends the current entry and keeps it when it is a usable translation. A message without a
// msgstr line makes the file malformed; an empty msgstr is a message not translated yet.
bool PoReader::FinishEntry() {
  if (entry_.hasMsgid && !entry_.hasMsgstr) return false;
  if (entry_.hasMsgstr && !entry_.fuzzy && !entry_.hasContext && !entry_.hasPlural && !entry_.msgid.empty() &&
      !entry_.msgstr.empty())
    catalog_.emplace(entry_.msgid, entry_.msgstr);
  entry_ = Entry();
  return true;
}

// Starts reading one string of the entry into `target`.
bool PoReader::Begin(const std::string& rest, std::size_t pos, std::string& target) {
  const auto text = ReadQuoted(rest, pos);
  if (!text) return false;
  target = *text;
  entry_.continued = &target;
  return true;
}

// The flags of a "#," comment, separated by commas: the entry is fuzzy when one of them is "fuzzy".
void PoReader::ReadFlags(const std::string& flags) {
  std::istringstream list(flags);
  std::string flag;
  while (std::getline(list, flag, ',')) {
    const auto first = flag.find_first_not_of(" \t\r");
    const auto last = flag.find_last_not_of(" \t\r");
    if (first != std::string::npos && flag.substr(first, last - first + 1) == "fuzzy") entry_.fuzzy = true;
  }
}

bool PoReader::ReadLine(const std::string& line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  const std::string rest = line.substr(start);
  if (rest.empty()) {
    // A blank line ends an entry whose translation was read.
    return !entry_.hasMsgstr || FinishEntry();
  }
  if (rest[0] == '#') {
    // Comments belong to the entry that follows: they end one whose translation was read.
    if (entry_.hasMsgstr && !FinishEntry()) return false;
    entry_.continued = nullptr;
    if (rest.compare(0, 2, "#,") == 0) ReadFlags(rest.substr(2));
    return true;
  }
  if (rest[0] == '"') {
    // A line of a string alone continues the string read last.
    const auto text = ReadQuoted(rest, 0);
    if (!text || !entry_.continued) return false;
    *entry_.continued += *text;
    return true;
  }
  return ReadKeywordLine(rest);
}

// A line that starts one of the entry's strings: its context, its message, its plural form or a
// translation. A context or a message after a translation starts the next entry.
bool PoReader::ReadKeywordLine(const std::string& rest) {
  bool ok = false;
  if (StartsWithKeyword(rest, "msgctxt")) {
    ok = (!entry_.hasMsgstr || FinishEntry()) && !entry_.hasMsgid && !entry_.hasContext &&
         Begin(rest, 7, entry_.ignored);
    entry_.hasContext = true;
  } else if (StartsWithKeyword(rest, "msgid_plural")) {
    ok = entry_.hasMsgid && !entry_.hasMsgstr && !entry_.hasPlural && Begin(rest, 12, entry_.ignored);
    entry_.hasPlural = true;
  } else if (StartsWithKeyword(rest, "msgid")) {
    ok = (!entry_.hasMsgstr || FinishEntry()) && !entry_.hasMsgid && Begin(rest, 5, entry_.msgid);
    entry_.hasMsgid = true;
  } else if (rest.compare(0, 7, "msgstr[") == 0) {
    const auto close = rest.find(']');
    ok = entry_.hasMsgid && close != std::string::npos &&
         Begin(rest, close + 1, entry_.hasMsgstr ? entry_.ignored : entry_.msgstr);
    entry_.hasMsgstr = true;
  } else if (StartsWithKeyword(rest, "msgstr")) {
    ok = entry_.hasMsgid && !entry_.hasMsgstr && Begin(rest, 6, entry_.msgstr);
    entry_.hasMsgstr = true;
  }
  return ok;
}

// Reads a .po file's entries into a catalog. Gives nothing when the text is not a well-formed
// .po file.
std::optional<Catalog> ParsePo(const std::string& contents) {
  PoReader reader;
  std::istringstream lines(contents);
  std::string line;
  while (std::getline(lines, line)) {
    if (!reader.ReadLine(line)) return std::nullopt;
  }
  return reader.Finish();
}

// ---- Finding the localisation -----------------------------------------------------------------

// The language part of a locale name or language code ("ja" of "ja_JP.UTF-8"), or "" when it
// names no localisation: "C", "POSIX", or anything but a plain name of ASCII letters (which also
// keeps a code from reaching outside the resource folder).
std::string LanguagePart(const std::string& code) {
  const std::string language = code.substr(0, code.find_first_of("_.@"));
  if (language.empty() || language == "C" || language == "POSIX") return "";
  for (char c : language)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return "";
  return language;
}

// Whether a locale name or an entry of LANGUAGE is "C" or "POSIX" (with an encoding or not), the
// locale of the program's own texts.
bool IsUntranslatedLocale(const std::string& code) {
  const std::string language = code.substr(0, code.find_first_of("_.@"));
  return language == "C" || language == "POSIX";
}

// The languages of LANGUAGE's priority list, in order, as gettext reads it: empty entries are
// skipped, and an entry "C" or "POSIX" ends the list there. Nothing when the list has no entry.
std::optional<std::vector<std::string>> LanguageList() {
  const char* list = std::getenv("LANGUAGE");
  if (!list) return std::nullopt;
  std::vector<std::string> languages;
  bool hasEntry = false;
  std::istringstream entries(list);
  for (std::string entry; std::getline(entries, entry, ':');) {
    if (entry.empty()) continue;
    hasEntry = true;
    if (IsUntranslatedLocale(entry)) break;
    const std::string language = LanguagePart(entry);
    if (!language.empty()) languages.push_back(language);
  }
  if (!hasEntry) return std::nullopt;
  return languages;
}

// The languages to look in, in order: LANGUAGE's list when it has an entry, else the language of
// the first non-empty of LC_ALL, LC_MESSAGES and LANG. gettext ignores LANGUAGE when the locale
// is "C"; this lookup reads the variables themselves, and the list counts whatever the locale.
std::vector<std::string> LanguagesInEffect() {
  if (auto listed = LanguageList()) return *listed;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    const std::string language = LanguagePart(value);
    if (language.empty()) return {};
    return {language};
  }
  return {};
}

// Parsed files, kept while the file on disk stays the same.
struct CachedCatalog {
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
  Catalog catalog;
};

std::map<std::filesystem::path, CachedCatalog> cache;

// Gives the entry for `key` in the .po file at `path`, or nothing when there is no usable file or
// no entry.
std::optional<std::string> LookUp(const std::filesystem::path& path, const std::string& key) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    cache.erase(path);
    return std::nullopt;
  }
  auto cached = cache.find(path);
  const bool current = cached != cache.end() && cached->second.device == info.st_dev &&
                       cached->second.inode == info.st_ino && cached->second.size == info.st_size &&
                       cached->second.modified.tv_sec == info.st_mtim.tv_sec &&
                       cached->second.modified.tv_nsec == info.st_mtim.tv_nsec;
  if (!current) {
    std::ifstream file(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Catalog catalog;
    if (!file.bad()) catalog = ParsePo(contents).value_or(Catalog());
    cached = cache
                 .insert_or_assign(
                     path, CachedCatalog{info.st_dev, info.st_ino, info.st_size, info.st_mtim, std::move(catalog)})
                 .first;
  }
  const auto found = cached->second.catalog.find(key);
  if (found == cached->second.catalog.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::string SystemObject::GetLocalizedString(const std::string& key, const std::string& defaultText,
                                             const std::string& languageCode) {
  const std::vector<std::string> languages =
      languageCode.empty() ? LanguagesInEffect() : std::vector<std::string>{LanguagePart(languageCode)};
  const auto folder = ResourceFolder();
  if (folder.empty()) return defaultText;
  // As gettext does, the first language whose localisation translates the key gives the text.
  for (const auto& language : languages) {
    if (language.empty()) continue;
    if (auto text = LookUp(folder / (language + ".po"), key)) return *text;
  }
  return defaultText;
}

namespace {

// The folder a test named in place of the executable's; empty for the executable's own.
std::filesystem::path& NamedResourceFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

void SetResourceFolder(const std::filesystem::path& folder) { NamedResourceFolder() = folder; }

std::filesystem::path SystemObject::ResourceFolder() const {
  const auto& named = NamedResourceFolder();
  return named.empty() ? ExecutableFolder() : named;
}

Ref<SystemObject> System() {
  static const Ref<SystemObject> system = New<SystemObject>();
  return system;
}

}  // namespace fw
