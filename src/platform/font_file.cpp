#include "platform/font_file.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TYPE1_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace platform {
namespace {

// FreeType keeps everything of a face inside its library object, so one library per read keeps
// reads independent of each other and of threads.
struct Library {
  FT_Library handle = nullptr;
  Library() {
    if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
  }
  ~Library() {
    if (handle) FT_Done_FreeType(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16BE, as the Windows and Unicode records of a name table hold their text. A lone surrogate
// or an odd trailing byte becomes U+FFFD rather than being dropped silently.
std::string FromUtf16BigEndian(const FT_Byte* data, FT_UInt length) {
  std::string out;
  FT_UInt i = 0;
  while (i + 1 < length) {
    std::uint32_t unit = (static_cast<std::uint32_t>(data[i]) << 8) | data[i + 1];
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      std::uint32_t low = (static_cast<std::uint32_t>(data[i]) << 8) | data[i + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 2;
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        continue;
      }
    }
    AppendUtf8(out, unit);
  }
  if (i < length) AppendUtf8(out, 0xFFFD);
  return out;
}

// The upper half of Mac OS Roman, the encoding of the Macintosh records of a name table.
constexpr std::uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

std::string FromMacRoman(const FT_Byte* data, FT_UInt length) {
  std::string out;
  for (FT_UInt i = 0; i < length; ++i) AppendUtf8(out, data[i] < 0x80 ? data[i] : kMacRomanHigh[data[i] - 0x80]);
  return out;
}

// A name of the face's name table, preferring the Windows English record (the one every current
// font has), then any Unicode record, then the Macintosh Roman record. Empty when the face has no
// name table or no usable record of that name.
std::string SfntName(FT_Face face, FT_UShort nameId) {
  constexpr int kNone = 0;
  int bestRank = kNone;
  std::string best;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId || name.string_len == 0) continue;
    int rank = kNone;
    bool utf16 = false;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS ||
         name.encoding_id == TT_MS_ID_UCS_4)) {
      rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 5 : 4;
      utf16 = true;
    } else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE) {
      rank = 3;
      utf16 = true;
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
      rank = name.language_id == TT_MAC_LANGID_ENGLISH ? 2 : 1;
    }
    if (rank > bestRank) {
      bestRank = rank;
      best = utf16 ? FromUtf16BigEndian(name.string, name.string_len) : FromMacRoman(name.string, name.string_len);
    }
  }
  return best;
}

FontFaceNames NamesOf(FT_Face face) {
  FontFaceNames names;
  // FreeType's own family name of an sfnt font is cut down to ASCII, so the name table is read
  // directly: the typographic family first, as font menus group faces by it, then the family.
  if (FT_IS_SFNT(face)) {
    names.family = SfntName(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (names.family.empty()) names.family = SfntName(face, TT_NAME_ID_FONT_FAMILY);
    names.full = SfntName(face, TT_NAME_ID_FULL_NAME);
  }
  if (names.family.empty() && face->family_name) names.family = face->family_name;
  if (const char* postScript = FT_Get_Postscript_Name(face)) names.postScript = postScript;
  if (names.full.empty()) {
    PS_FontInfoRec info;
    if (FT_Get_PS_Font_Info(face, &info) == 0 && info.full_name) names.full = info.full_name;
  }
  if (names.full.empty()) {
    // A format without a full name (a bitmap font, say): the family and the style, as a font
    // menu would show them.
    names.full = names.family;
    if (face->style_name && *face->style_name)
      names.full += (names.full.empty() ? "" : " ") + std::string(face->style_name);
  }
  return names;
}

Face OpenFace(FT_Library library, const FT_Open_Args& args, FT_Long index) {
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &args, index, &face) != 0) return Face();
  return Face(face);
}

std::optional<FontFaceNames> ReadFace(FT_Library library, const FT_Open_Args& args, FT_Long index) {
  Face face = OpenFace(library, args, index);
  if (!face) return std::nullopt;
  return NamesOf(face.get());
}

// Where the bytes of a font come from: memory, or a file read at offsets.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Copies up to `count` bytes from `offset` into `buffer` and answers how many it copied: fewer
  // than asked at the end, or when the file has become shorter since its size was taken.
  virtual std::size_t Read(std::uint64_t offset, unsigned char* buffer, std::size_t count) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t Read(std::uint64_t offset, unsigned char* buffer, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    count = std::min<std::size_t>(count, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::string_view bytes_;
};

// A file read with pread at the size it had when the reading began.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, unsigned char* buffer, std::size_t count) const override {
    std::size_t done = 0;
    while (done < count && offset + done < size_) {
      const ssize_t n = pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

std::optional<std::uint32_t> BigEndian32(const ByteSource& source, std::uint64_t at) {
  unsigned char bytes[4];
  if (source.Read(at, bytes, sizeof bytes) != sizeof bytes) return std::nullopt;
  std::uint32_t value = 0;
  for (unsigned char byte : bytes) value = (value << 8) | byte;
  return value;
}

// A collection's header: its tag, version and face count, then one offset a face.
constexpr std::size_t kCollectionHeaderSize = 12;
// The header of a collection of one face, which OneFaceOfCollection puts in front of the bytes.
constexpr std::size_t kOneFaceHeaderSize = kCollectionHeaderSize + 4;

// A FreeType stream that reads its bytes from a source, with `header` (possibly empty) standing in
// for the source's first bytes.
class SourceStream {
 public:
  SourceStream(const ByteSource& source, std::string_view header) : source_(source), header_(header) {
    stream_.size = static_cast<unsigned long>(source.size());
    stream_.descriptor.pointer = this;
    stream_.read = &Read;
    args_.flags = FT_OPEN_STREAM;
    args_.stream = &stream_;
  }
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  const FT_Open_Args& args() const { return args_; }

 private:
  // FreeType's stream reading: a count of 0 asks for a seek, answered 0 when it is possible.
  // Fewer bytes than asked make FreeType give up the face with an error.
  static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const auto& self = *static_cast<const SourceStream*>(stream->descriptor.pointer);
    if (count == 0) return offset <= stream->size ? 0 : 1;
    unsigned long done = 0;
    for (; done < count && offset + done < self.header_.size(); ++done) {
      buffer[done] = static_cast<unsigned char>(self.header_[offset + done]);
    }
    if (done < count) done += static_cast<unsigned long>(self.source_.Read(offset + done, buffer + done, count - done));
    return done;
  }

  const ByteSource& source_;
  std::string_view header_;
  FT_StreamRec stream_{};
  FT_Open_Args args_{};
};

// The bytes of a collection seen through a header that names one face only. FreeType reads a
// collection's whole offset table each time it opens one of its faces; opening the faces of a
// collection that claims n of them through this view costs n steps instead of n * n. A face's
// tables are found by offsets from the start of the file, so everything after the header stays
// where it was.
class OneFaceOfCollection {
 public:
  OneFaceOfCollection(const ByteSource& source, std::uint32_t faceOffset) : stream_(source, HeaderView()) {
    const std::uint32_t header[] = {0x74746366 /* ttcf */, 0x00010000, 1, faceOffset};
    for (std::size_t i = 0; i < kOneFaceHeaderSize; ++i) {
      header_[i] = static_cast<char>(header[i / 4] >> (24 - 8 * (i % 4)));
    }
  }
  const FT_Open_Args& args() const { return stream_.args(); }

 private:
  std::string_view HeaderView() const { return std::string_view(header_, kOneFaceHeaderSize); }

  char header_[kOneFaceHeaderSize] = {};
  SourceStream stream_;
};

// The faces of a file as they are read: each kept once, in the order first met. Two faces with
// the same names are one font to every reader of them, and a crafted collection can repeat one
// face thousands of times.
class DistinctFaces {
 public:
  void Add(FontFaceNames names) {
    if (!known_.insert(names).second) return;
    nameBytes_ += names.family.size() + names.full.size() + names.postScript.size();
    faces_.push_back(std::move(names));
  }
  bool Full() const { return nameBytes_ >= kMaxFontNameBytes; }
  std::vector<FontFaceNames> Take() { return std::move(faces_); }

 private:
  std::vector<FontFaceNames> faces_;
  std::set<FontFaceNames> known_;
  std::size_t nameBytes_ = 0;
};

// The face at `index` of a collection, found by its offset alone.
std::optional<FontFaceNames> ReadCollectionFace(FT_Library library, const FT_Open_Args& whole, const ByteSource& source,
                                                std::size_t index, std::uint32_t offset) {
  // A face whose tables begin inside the one-face header could not be seen through it.
  if (offset < kOneFaceHeaderSize) return ReadFace(library, whole, static_cast<FT_Long>(index));
  const OneFaceOfCollection view(source, offset);
  return ReadFace(library, view.args(), 0);
}

// Every face FreeType can open through `whole`, which reads the bytes of `source`.
std::vector<FontFaceNames> ReadFacesOf(const FT_Open_Args& whole, const ByteSource& source) {
  Library library;
  if (!library.handle || source.size() == 0) return {};
  Face first = OpenFace(library.handle, whole, 0);
  if (!first) return {};
  DistinctFaces faces;
  faces.Add(NamesOf(first.get()));
  // FreeType has checked the face count against the size of the file.
  const auto count = static_cast<std::size_t>(std::max<FT_Long>(first->num_faces, 1));
  const auto firstOffset = BigEndian32(source, kCollectionHeaderSize);
  const bool collection = FT_IS_SFNT(first.get()) && BigEndian32(source, 0) == 0x74746366 /* ttcf */ && firstOffset;
  first.reset();

  // A collection's face is found by its offset alone, so a face at an offset met before is that
  // face again and is not read.
  std::set<std::uint32_t> offsetsRead;
  if (collection) offsetsRead.insert(*firstOffset);
  for (std::size_t index = 1; index < std::min(count, kMaxFontFaces) && !faces.Full(); ++index) {
    std::optional<FontFaceNames> names;
    if (!collection) {
      names = ReadFace(library.handle, whole, static_cast<FT_Long>(index));
    } else if (const auto offset = BigEndian32(source, kCollectionHeaderSize + 4 * index)) {
      if (offsetsRead.insert(*offset).second) names = ReadCollectionFace(library.handle, whole, source, index, *offset);
    }
    // A face that does not open is left out; the others still count.
    if (names) faces.Add(std::move(*names));
  }
  return faces.Take();
}

// The largest file read into memory in one go. Nearly every font is smaller: one read costs less
// than the dozens FreeType makes through a stream. A larger file is read through the stream, so
// that it costs only the parts FreeType looks at, not its whole size in memory.
constexpr std::uint64_t kWholeReadLimit = 4 << 20;

std::vector<FontFaceNames> ReadFacesOf(const FileSource& source) {
  if (source.size() > kWholeReadLimit) {
    const SourceStream stream(source, {});
    return ReadFacesOf(stream.args(), source);
  }
  std::string bytes(source.size(), '\0');
  // A file that has become shorter is read as far as it goes.
  bytes.resize(source.Read(0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
  return ReadFontFaces(bytes);
}

// What tells one version of a file from another: a change of its content changes its size or
// its modification and change times.
bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// How often a file that changes while it is read is read again before it counts as unreadable.
constexpr int kReadAttempts = 3;

}  // namespace

std::vector<FontFaceNames> ReadFontFaces(std::string_view bytes) {
  FT_Open_Args whole{};
  whole.flags = FT_OPEN_MEMORY;
  whole.memory_base = reinterpret_cast<const FT_Byte*>(bytes.data());
  whole.memory_size = static_cast<FT_Long>(bytes.size());
  return ReadFacesOf(whole, MemorySource(bytes));
}

OpenFontFile::OpenFontFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer before it could be refused.
  fd_.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (fd_.get() >= 0 && (fstat(fd_.get(), &status) != 0 || !S_ISREG(status.st_mode))) fd_.Close();
}

std::vector<FontFaceNames> OpenFontFile::ReadFaces() const {
  const int fd = fd_.get();
  for (int attempt = 0; fd >= 0 && attempt < kReadAttempts; ++attempt) {
    struct stat before, after;
    if (fstat(fd, &before) != 0 || before.st_size <= 0) return {};
    const FileSource source(fd, static_cast<std::uint64_t>(before.st_size));
    auto faces = ReadFacesOf(source);
    if (fstat(fd, &after) != 0) return {};
    if (SameVersion(before, after)) return faces;
  }
  return {};
}

std::vector<FontFaceNames> ReadFontFile(const std::filesystem::path& path) { return OpenFontFile(path).ReadFaces(); }

}  // namespace platform
