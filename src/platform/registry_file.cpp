#include "platform/registry_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <system_error>

#include "framework/file_descriptor.h"
#include "framework/os.h"
#include "framework/text.h"
#include "platform/registry_file_testing.h"

namespace platform {
namespace {

constexpr std::string_view kHeaderName = "font-registry ";
constexpr std::string_view kMarkedHeader = "font-registry 2 ";
constexpr std::size_t kMarkLength = 32;
constexpr std::string_view kTrailer = "end ";

// The entries this process last read or wrote of each registry, with that version's mark. A run
// unregisters its fonts one by one, each a change of the registry; while the file still holds the
// version this process knows (no other writer came between), the next change starts from these
// entries instead of reading and decoding the whole file again.
struct KnownVersion {
  RegistryVersion version;
  std::vector<RegisteredFont> entries;
  std::vector<std::string> lines;  // each entry's line in the file
};

std::map<std::string, KnownVersion> knownVersions;

// The entries of `file` as this process knows them, taken out of the cache, when `current` is
// still the version it knows.
std::optional<KnownVersion> TakeKnownVersion(const std::filesystem::path& file, const RegistryVersion& current) {
  auto found = knownVersions.find(file.string());
  if (found == knownVersions.end()) return std::nullopt;
  std::optional<KnownVersion> version;
  if (current.Known() && found->second.version == current) version = std::move(found->second);
  knownVersions.erase(found);
  return version;
}

void KeepKnownVersion(const std::filesystem::path& file, KnownVersion version) {
  knownVersions[file.string()] = std::move(version);
}

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int error) {
  throw FontRegistryException("The font registry \"" + file.string() + "\" " + what + ": " + fw::SystemReason(error) +
                              ".");
}

FontRegistryException Damaged(const std::string& file, const std::string& what) {
  return FontRegistryException("The font registry \"" + file + "\" is damaged (" + what +
                               "). It was left unchanged; move it aside to start a new registry.");
}

// Whether a byte is written as it is: printable ASCII other than the backslash. Everything else
// is escaped, so that no path or name can break a line or a field.
bool IsPlain(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7f && c != '\\';
}

// Paths are almost always plain, and a run over thousands of fonts rewrites the registry once per
// change, so runs of plain bytes are copied whole rather than byte by byte.
void Escape(std::string& out, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsPlain(text[i])) continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    auto byte = static_cast<unsigned char>(text[i]);
    if (text[i] == '\\') {
      out += "\\\\";
    } else {
      out += "\\x";
      fw::AppendHexDigits(out, byte);
    }
  }
  out.append(text.data() + plain, text.size() - plain);
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t plainEnd = i;
    while (plainEnd < text.size() && IsPlain(text[plainEnd])) ++plainEnd;
    out.append(text.data() + i, plainEnd - i);
    i = plainEnd;
    if (i == text.size()) break;
    // An encoder never writes any other byte raw, so meeting one means the text is not ours.
    if (text[i] != '\\') return false;
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && fw::SmallHexDigitValue(text[i + 2]) >= 0 &&
               fw::SmallHexDigitValue(text[i + 3]) >= 0) {
      out += static_cast<char>(fw::SmallHexDigitValue(text[i + 2]) * 16 + fw::SmallHexDigitValue(text[i + 3]));
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// The fields of `line` between the separators, into `fields` (whose storage is reused line after
// line).
void Split(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

namespace {

// One entry's line, its line end included.
std::string EncodeEntry(const RegisteredFont& entry) {
  std::string line;
  line.reserve(24 + entry.path.size() + entry.canonicalPath.size());
  line += std::to_string(entry.order);
  line += '\t';
  Escape(line, entry.path);
  line += '\t';
  Escape(line, entry.canonicalPath);
  for (const auto& name : entry.postScriptNames) {
    line += '\t';
    Escape(line, name);
  }
  line += '\n';
  return line;
}

// A new version mark: random, so that no two versions of any registry share one.
std::string NewMark() {
  unsigned char bytes[kMarkLength / 2];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw FontRegistryException("No random version mark can be made for a font registry: " + fw::SystemReason(errno) +
                                  ".");
    got += static_cast<std::size_t>(n);
  }
  std::string mark;
  for (unsigned char byte : bytes) fw::AppendHexDigits(mark, byte);
  return mark;
}

// Whether `line` is a header this program reads; its mark goes to `mark`.
bool ParseHeader(std::string_view line, std::string& mark) {
  mark.clear();
  if (!line.starts_with(kMarkedHeader) || line.size() != kMarkedHeader.size() + kMarkLength) return false;
  const auto text = line.substr(kMarkedHeader.size());
  if (!std::all_of(text.begin(), text.end(), [](char c) { return fw::SmallHexDigitValue(c) >= 0; })) return false;
  mark = text;
  return true;
}

std::string AssembleRegistry(const std::vector<std::string>& lines, const std::string& mark) {
  std::size_t size = kMarkedHeader.size() + kMarkLength + kTrailer.size() + 32;
  for (const auto& line : lines) size += line.size();
  std::string out;
  out.reserve(size);
  out += kMarkedHeader;
  out += mark;
  out += '\n';
  for (const auto& line : lines) out += line;
  out += kTrailer;
  out += std::to_string(lines.size());
  out += '\n';
  return out;
}

std::vector<std::string> EncodeLines(const std::vector<RegisteredFont>& entries) {
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const auto& entry : entries) lines.push_back(EncodeEntry(entry));
  return lines;
}

}  // namespace

RegistryEdit::RegistryEdit(std::vector<RegisteredFont>& entries, std::vector<std::string>* lines)
    : entries_(entries), lines_(lines) {}

void RegistryEdit::Append(RegisteredFont entry) {
  if (lines_) lines_->push_back(EncodeEntry(entry));
  entries_.push_back(std::move(entry));
  changed_ = true;
}

void RegistryEdit::Erase(std::size_t index) {
  if (index >= entries_.size()) return;
  if (lines_) lines_->erase(lines_->begin() + static_cast<std::ptrdiff_t>(index));
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  changed_ = true;
}

void RegistryEdit::OnWriteFailure(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

// Undoes the change's outside effects, the last first.
void RegistryEdit::WriteFailed() {
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
  undo_.clear();
}

std::string EncodeRegistry(const std::vector<RegisteredFont>& entries) {
  return AssembleRegistry(EncodeLines(entries), NewMark());
}

std::vector<RegisteredFont> DecodeRegistry(std::string_view text, const std::string& file, std::string* mark) {
  auto damaged = [&](std::size_t line, const std::string& what) {
    return Damaged(file, "line " + std::to_string(line) + ": " + what);
  };
  if (text.empty()) throw damaged(1, "the file is empty");
  if (text.back() != '\n')
    throw damaged(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
                  "the file ends in the middle of a line");
  text.remove_suffix(1);
  std::vector<std::string_view> lines;
  Split(text, '\n', lines);
  std::string headerMark;
  if (!ParseHeader(lines.front(), headerMark)) {
    if (lines.front().starts_with(kHeaderName)) throw damaged(1, "it has a format version this program does not know");
    throw damaged(1, "it does not start with the registry header");
  }
  if (lines.size() < 2 || !lines.back().starts_with(kTrailer))
    throw damaged(lines.size(), "the closing line is missing");
  std::uint64_t count = 0;
  if (!ParseNumber(lines.back().substr(kTrailer.size()), count) || count != lines.size() - 2) {
    throw damaged(lines.size(), "the closing line does not match the number of entries");
  }
  std::vector<RegisteredFont> entries;
  entries.reserve(lines.size() - 2);
  std::vector<std::string_view> fields;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    Split(lines[i], '\t', fields);
    RegisteredFont entry;
    if (fields.size() < 3 || !ParseNumber(fields[0], entry.order)) throw damaged(i + 1, "not an entry");
    if (!Unescape(fields[1], entry.path) || !Unescape(fields[2], entry.canonicalPath) || entry.path.empty() ||
        entry.path.front() != '/' || entry.canonicalPath.empty() || entry.canonicalPath.front() != '/') {
      throw damaged(i + 1, "not a valid path");
    }
    for (std::size_t f = 3; f < fields.size(); ++f) {
      std::string name;
      if (!Unescape(fields[f], name)) throw damaged(i + 1, "not a valid font name");
      entry.postScriptNames.push_back(std::move(name));
    }
    entries.push_back(std::move(entry));
  }
  if (mark) *mark = std::move(headerMark);
  return entries;
}

RegistryFile::RegistryFile(std::filesystem::path file, bool syncToDisk)
    : file_(std::move(file)), syncToDisk_(syncToDisk) {}

std::filesystem::path RegistryFile::LockPath() const { return file_.string() + ".lock"; }
std::filesystem::path RegistryFile::NewFilePath() const { return file_.string() + ".new"; }

namespace {

// The version of a file as far as its status tells; the mark is read separately.
RegistryVersion IdentityOf(const struct stat& status) {
  const auto modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  return {"", status.st_dev, status.st_ino, status.st_size, modified};
}

// Opens a registry file for reading; -1 when it does not exist. It is opened without blocking, so
// that a FIFO or a device in its place is found out at once, and refused unless it is a regular
// file of a sane size. The file's identity goes to `version`.
int OpenRegistry(const std::filesystem::path& file, RegistryVersion& version) {
  version = {};
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return -1;
    Fail(file, "cannot be opened", errno);
  }
  fw::FileDescriptor opened(fd);
  struct stat status;
  if (fstat(fd, &status) != 0) Fail(file, "cannot be examined", errno);
  if (!S_ISREG(status.st_mode)) throw Damaged(file.string(), "it is not a regular file");
  if (static_cast<std::uint64_t>(status.st_size) > kLargestRegistry) {
    throw Damaged(file.string(),
                  "it is " + std::to_string(status.st_size) + " bytes long, more than a registry can be");
  }
  version = IdentityOf(status);
  return opened.Release();
}

// The whole text, from the start; a file that grew past the largest registry while it was read
// counts as damaged like one that was that large when it was opened.
std::string ReadText(int fd, const std::filesystem::path& file) {
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(file, "cannot be read", errno);
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kLargestRegistry) throw Damaged(file.string(), "it is larger than a registry can be");
  }
}

// The version mark in the header of the open file; empty when it has none that this program reads.
std::string ReadMark(int fd, const std::filesystem::path& file) {
  char buffer[128];
  ssize_t got;
  do {
    got = pread(fd, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) Fail(file, "cannot be read", errno);
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  std::string mark;
  const auto end = text.find('\n');
  if (end == std::string_view::npos || !ParseHeader(text.substr(0, end), mark)) mark.clear();
  return mark;
}

}  // namespace

std::vector<RegisteredFont> RegistryFile::Read(RegistryVersion* version) const {
  RegistryVersion opened;
  fw::FileDescriptor file(OpenRegistry(file_, opened));
  std::vector<RegisteredFont> entries;
  if (file.get() >= 0) entries = DecodeRegistry(ReadText(file.get(), file_), file_.string(), &opened.mark);
  if (version) *version = std::move(opened);
  return entries;
}

RegistryVersion RegistryFile::CurrentVersion() const {
  RegistryVersion version;
  fw::FileDescriptor file(OpenRegistry(file_, version));
  if (file.get() >= 0) version.mark = ReadMark(file.get(), file_);
  return version;
}

void RegistryFile::Update(const std::function<void(RegistryEdit&)>& change) const {
  fw::FileDescriptor lock(open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) Fail(LockPath(), "lock file cannot be opened", errno);
  // The kernel drops the lock when its holder dies, so a writer killed here never blocks the next.
  while (flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) Fail(LockPath(), "lock file cannot be locked", errno);
  }

  // A damaged registry stops the change here, before anything is written. While the lock is held
  // no one else writes, so the version read now stays the current one. The version this process
  // knows is used only when the file's mark says it is still that version.
  KnownVersion version = TakeKnownVersion(file_, CurrentVersion()).value_or(KnownVersion{});
  if (!version.version.Known()) {
    version.entries = Read(&version.version);
    version.lines = EncodeLines(version.entries);
  }
  // The change works on the version itself, not a copy: should the write fail, the version is
  // dropped with it, and the next change reads the file again.
  RegistryEdit edit(version.entries, &version.lines);
  change(edit);
  if (!edit.changed()) {
    KeepKnownVersion(file_, std::move(version));
    return;
  }
  try {
    const std::string mark = NewMark();
    version.version = Write(AssembleRegistry(version.lines, mark));
    version.version.mark = mark;
  } catch (...) {
    edit.WriteFailed();
    throw;
  }
  KeepKnownVersion(file_, std::move(version));
}

RegistryVersion RegistryFile::Write(const std::string& text) const {
  // The next version's file is ours alone while we hold the lock; one left by a writer that died
  // before its rename is simply replaced.
  const auto fresh = NewFilePath();
  if (unlink(fresh.c_str()) != 0 && errno != ENOENT)
    Fail(fresh, "(an unfinished new version) cannot be removed", errno);
  fw::FileDescriptor out(open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.get() < 0) Fail(fresh, "(the new version) cannot be created", errno);
  auto abandon = [&](const std::filesystem::path& what, const std::string& doing) {
    int error = errno;
    unlink(fresh.c_str());
    Fail(what, doing, error);
  };
  if (!fw::WriteAll(out.get(), text)) abandon(fresh, "(the new version) cannot be written");
  if (syncToDisk_ && fsync(out.get()) != 0) abandon(fresh, "(the new version) cannot be saved to disk");
  // The file's identity is taken before the rename, which changes neither.
  struct stat status;
  if (fstat(out.get(), &status) != 0) abandon(fresh, "(the new version) cannot be examined");
  if (rename(fresh.c_str(), file_.c_str()) != 0) abandon(file_, "cannot be replaced by its new version");
  if (syncToDisk_) {
    // Make the rename itself durable, so a crash right after it cannot bring the old version back.
    fw::FileDescriptor folder(open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) fsync(folder.get());
  }
  return IdentityOf(status);
}

}  // namespace platform
