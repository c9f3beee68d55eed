/*
 * Builds TrueType fonts and collections byte by byte for the tests. Tables makes each table of a
 * two-glyph font with Bytes, and NameTable adds the caller's naming. AppendFont lays the tables
 * out behind a sorted table directory, fills in each table's checksum and finally patches the head
 * table's checksum adjustment. TrueTypeCollection and CollectionClaimingFaces put fonts behind a
 * collection header whose offsets Put32 patches in once each font's place is known, and
 * WriteFontFile stores the bytes.
 */
#include "tests/support/font_writer.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>

namespace testing_support {
namespace {

// Big-endian writers: every number in a font file is big-endian.
struct Bytes {
  std::string data;
  Bytes& u8(std::uint8_t v) {
    data += static_cast<char>(v);
    return *this;
  }
  // Keeps only the low 16 bits of v, since the cast in u8 drops the rest.
  Bytes& u16(std::uint32_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }
  // Two's complement in 16 bits: -700 becomes 0xFD44.
  Bytes& i16(std::int32_t v) { return u16(static_cast<std::uint32_t>(v) & 0xFFFF); }
  Bytes& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  // Appends the four characters of a literal such as "glyf", without its terminating NUL.
  Bytes& tag(const char (&t)[5]) {
    data.append(t, 4);
    return *this;
  }
  Bytes& raw(const std::string& s) {
    data += s;
    return *this;
  }
};

// Overwrites four bytes already present, big-endian; at + 4 must not pass the end of data.
void Put32(std::string& data, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Sums big-endian 32-bit words modulo 2^32, a last partial word padded with zero bytes: for five
// bytes the second word is the fifth byte shifted left 24, so zero padding never changes a sum.
std::uint32_t Checksum(const std::string& data, std::size_t begin, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      word <<= 8;
      if (i + j < length) word |= static_cast<std::uint8_t>(data[begin + i + j]);
    }
    sum += word;
  }
  return sum;
}

// The code points of a UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<std::uint32_t> CodePoints(const std::string& text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<std::uint8_t>(text[i]);
    // The lead byte gives the count of continuation bytes: 110xxxxx one, 1110xxxx two, 11110xxx
    // three; any other non-ASCII byte gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A multi-byte sequence must end inside the text; the added 1 keeps an ASCII byte from ever
    // failing this test.
    if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits, 0x1F for one extra byte down to 0x07 for three:
    // C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    out.push_back(code);
    i += extra + 1;
  }
  return out;
}

std::string Utf16BigEndian(const std::string& text) {
  Bytes b;
  for (std::uint32_t code : CodePoints(text)) {
    // Beyond 0xFFFF a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD83D
    // then 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      b.u16(0xD800 + (code >> 10)).u16(0xDC00 + (code & 0x3FF));
    } else {
      b.u16(code);
    }
  }
  return b.data;
}

// Mac Roman for the Macintosh records: ASCII stays, anything else becomes "?" (the Windows
// records carry the exact text).
std::string MacRoman(const std::string& text) {
  std::string out;
  for (std::uint32_t code : CodePoints(text)) out += code < 0x80 ? static_cast<char>(code) : '?';
  return out;
}

std::string NameTable(const FontNaming& naming) {
  const std::string full = naming.fullName.empty() ? naming.family + " " + naming.style : naming.fullName;
  // The PostScript name is stored twice, under name IDs 3 and 6.
  const std::vector<std::pair<int, std::string>> names = {
      {1, naming.family}, {2, naming.style}, {3, naming.postScriptName}, {4, full}, {6, naming.postScriptName}};
  struct Record {
    int platform, encoding, language, id;
    std::string text;
  };
  std::vector<Record> records;
  // All platform 1 records come before the platform 3 ones, keeping the records sorted by
  // platform.
  for (const auto& [id, text] : names) records.push_back({1, 0, 0, id, MacRoman(text)});
  for (const auto& [id, text] : names) records.push_back({3, 1, 0x409, id, Utf16BigEndian(text)});
  Bytes b;
  // Format 0, the record count, and where the strings start: past the 6-byte header and 12 bytes a
  // record, 126 for the ten records here.
  b.u16(0).u16(static_cast<std::uint32_t>(records.size())).u16(static_cast<std::uint32_t>(6 + 12 * records.size()));
  std::string strings;
  for (const auto& r : records) {
    // A record states its text's offset and length in 16 bits; names too long for that would be
    // written as some other, damaged font.
    if (strings.size() > 0xFFFF || r.text.size() > 0xFFFF) throw std::length_error("the names do not fit a name table");
    b.u16(r.platform).u16(r.encoding).u16(r.language).u16(r.id);
    // The offset is the strings' length before this text is appended.
    b.u16(static_cast<std::uint32_t>(r.text.size())).u16(static_cast<std::uint32_t>(strings.size()));
    strings += r.text;
  }
  return b.raw(strings).data;
}

std::map<std::string, std::string> Tables(const FontNaming& naming) {
  std::map<std::string, std::string> t;
  // Glyph 0 (.notdef) is empty; glyph 1 ("A") is a rectangle of four on-curve points.
  Bytes glyph;
  // The bounds of the rectangle the deltas below trace.
  glyph.i16(1).i16(100).i16(0).i16(400).i16(700);  // one contour and its bounds
  glyph.u16(3).u16(0);                             // last point 3, no instructions
  for (int i = 0; i < 4; ++i) glyph.u8(0x01);      // on-curve, coordinates as 16-bit deltas
  // The deltas walk the points (100,0), (100,700), (400,700), (400,0).
  glyph.i16(100).i16(0).i16(300).i16(0);           // x deltas
  glyph.i16(0).i16(700).i16(0).i16(-700);          // y deltas
  // Short loca offsets count 2-byte units, so the glyph needs an even length; these 34 bytes
  // already have one.
  if (glyph.data.size() % 2) glyph.u8(0);
  t["glyf"] = glyph.data;
  // Offsets halved, matching the 0 index-to-loca value in head: glyph 0 spans 0 to 0 and so is
  // empty, glyph 1 spans 0 to 17 units, its 34 bytes.
  t["loca"] = Bytes().u16(0).u16(0).u16(static_cast<std::uint32_t>(glyph.data.size() / 2)).data;
  // Advance 500 for both glyphs; glyph 1's left side bearing 100 is its xMin, and hhea's last
  // field counts these two metrics.
  t["hmtx"] = Bytes().u16(500).i16(0).u16(500).i16(100).data;

  Bytes head;
  head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0x000B).u16(1000);
  head.u32(0).u32(0).u32(0).u32(0);  // created and modified
  head.i16(0).i16(0).i16(500).i16(700).u16(0).u16(8).i16(2).i16(0).i16(0);
  t["head"] = head.data;

  Bytes hhea;
  hhea.u32(0x00010000).i16(800).i16(-200).i16(0).u16(500).i16(0).i16(0).i16(400);
  hhea.i16(1).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).u16(2);
  t["hhea"] = hhea.data;

  Bytes maxp;
  // Two glyphs, at most four points and one contour, as in the glyph above.
  maxp.u32(0x00010000).u16(2).u16(4).u16(1).u16(0).u16(0).u16(2);
  for (int i = 0; i < 8; ++i) maxp.u16(0);
  t["maxp"] = maxp.data;

  Bytes os2;
  os2.u16(4).i16(500).u16(400).u16(5).u16(0);
  os2.i16(650).i16(600).i16(0).i16(75).i16(650).i16(600).i16(0).i16(350).i16(50).i16(300).i16(0);
  for (int i = 0; i < 10; ++i) os2.u8(0);  // PANOSE
  // First and last character are both 0x41, the only character the cmap maps to a glyph.
  os2.u32(1).u32(0).u32(0).u32(0).tag("NONE").u16(0x0040).u16(0x41).u16(0x41);
  os2.i16(800).i16(-200).i16(0).u16(800).u16(200).u32(1).u32(0);
  os2.i16(500).i16(700).u16(0).u16(0x20).u16(1);
  t["OS/2"] = os2.data;

  Bytes cmap;
  // One encoding record, platform 3 encoding 1, whose subtable starts at byte 12, right after this
  // header.
  cmap.u16(0).u16(1).u16(3).u16(1).u32(12);
  cmap.u16(4).u16(32).u16(0).u16(4).u16(4).u16(1).u16(0);
  cmap.u16(0x41).u16(0xFFFF).u16(0).u16(0x41).u16(0xFFFF);
  // 0x41 + (1 - 0x41) = 1 maps "A" to glyph 1; in the closing 0xFFFF segment 0xFFFF + 1 wraps to
  // glyph 0.
  cmap.i16(1 - 0x41).i16(1).u16(0).u16(0);
  t["cmap"] = cmap.data;

  Bytes post;
  post.u32(0x00030000).u32(0).i16(-100).i16(50).u32(0).u32(0).u32(0).u32(0).u32(0);
  t["post"] = post.data;

  t["name"] = NameTable(naming);
  return t;
}

// Appends one font's table directory and tables to `out`, its offsets counted from the start of
// `out` (as a collection needs), and sets the head table's checksum adjustment for the font.
void AppendFont(std::string& out, const FontNaming& naming) {
  const auto tables = Tables(naming);  // std::map keeps the tags sorted, as the directory must be
  const std::size_t start = out.size();
  const auto count = static_cast<std::uint32_t>(tables.size());
  // power is the largest power of two not above count: for these ten tables 8, so log2 3, a search
  // range of 128 and a range shift of 32.
  std::uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  Bytes dir;
  dir.u32(0x00010000).u16(count).u16(power * 16).u16(log2).u16(count * 16 - power * 16);
  // The first table starts past the 12-byte header and one 16-byte entry per table: start + 172
  // for ten tables.
  std::size_t offset = start + dir.data.size() + 16 * tables.size();
  std::string body;
  std::size_t headOffset = 0;
  for (const auto& [tag, data] : tables) {
    // Tables start on 4-byte boundaries; the entry keeps the unpadded length.
    std::string padded = data;
    while (padded.size() % 4) padded += '\0';
    dir.raw(tag).u32(Checksum(padded, 0, padded.size())).u32(static_cast<std::uint32_t>(offset));
    dir.u32(static_cast<std::uint32_t>(data.size()));
    // The head checksum is taken while its adjustment field is still 0.
    if (tag == "head") headOffset = offset;
    body += padded;
    offset += padded.size();
  }
  out += dir.data;
  out += body;
  // The adjustment field is 8 bytes into head; with 4-byte aligned offsets it was a zero word in
  // this sum, so writing it makes the font's words sum to 0xB1B0AFBA.
  Put32(out, headOffset + 8, 0xB1B0AFBA - Checksum(out, start, out.size() - start));
}

}  // namespace

std::string TrueTypeFont(const FontNaming& naming) {
  std::string out;
  AppendFont(out, naming);
  return out;
}

std::string TrueTypeFont(const std::string& family, const std::string& postScriptName) {
  return TrueTypeFont(FontNaming{family, postScriptName});
}

std::string TrueTypeCollection(const std::vector<FontNaming>& faces) {
  Bytes header;
  header.tag("ttcf").u32(0x00010000).u32(static_cast<std::uint32_t>(faces.size()));
  // A 12-byte header, then one 4-byte offset per face, filled in as each face is appended; as
  // fonts are whole words, every face stays 4-byte aligned.
  std::string out = header.data + std::string(4 * faces.size(), '\0');
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // The face's offset counts from the start of the whole file.
    Put32(out, 12 + 4 * i, static_cast<std::uint32_t>(out.size()));
    AppendFont(out, faces[i]);
  }
  return out;
}

std::string CollectionClaimingFaces(const FontNaming& naming, std::uint32_t count, OtherFaceOffsets others) {
  Bytes header;
  header.tag("ttcf").u32(0x00010000).u32(count);
  // The one real font sits right after the header and its count offsets.
  const auto fontOffset = static_cast<std::uint32_t>(header.data.size() + 4 * std::size_t{count});
  std::string out = header.data + std::string(4 * std::size_t{count}, '\0');
  AppendFont(out, naming);
  // Where the font ends and the zero bytes added below begin.
  const auto padding = static_cast<std::uint32_t>(out.size());
  Put32(out, 12, fontOffset);
  for (std::uint32_t i = 1; i < count; ++i) {
    Put32(out, 12 + 4 * std::size_t{i}, others == OtherFaceOffsets::kFirstFace ? fontOffset : padding + 4 * i);
  }
  // Grows the file to 32 bytes a claimed face, 32000 bytes for count 1000, and never shrinks it.
  out.resize(std::max<std::size_t>(out.size(), 32 * std::size_t{count}), '\0');
  return out;
}

std::vector<FontNaming> LongNamedFaces(int count, std::size_t familyLength) {
  std::vector<FontNaming> faces;
  for (int i = 0; i < count; ++i) {
    // familyLength must be at least the digit count of 100 + i or the size_t subtraction wraps;
    // with 6, face 0 gets the family "100FFF".
    const std::string number = std::to_string(100 + i);
    faces.push_back(
        {number + std::string(familyLength - number.size(), 'F'), "Face-" + number, "Regular", "Face " + number});
  }
  return faces;
}

std::filesystem::path WriteFontFile(const std::filesystem::path& path, const std::string& bytes) {
  // A bare file name has no parent, so no folder is made.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also fails when the file could not be opened, since the write then set the stream's failbit.
  if (!file.flush()) throw std::runtime_error("cannot write the font file " + path.string());
  return path;
}

std::filesystem::path WriteTrueTypeFont(const std::filesystem::path& path, const std::string& family,
                                        const std::string& postScriptName) {
  return WriteFontFile(path, TrueTypeFont(family, postScriptName));
}

}  // namespace testing_support
