#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/shown_text.h"  // WellFormedUTF8, with the other helpers that show a text

// The framework's text helpers. Texts are UTF-8 byte strings. Where a helper counts characters, a
// character is one code point of a well-formed UTF-8 sequence, and every byte that is not part of
// such a sequence (a stray continuation byte, a truncated or overlong sequence, a surrogate) counts
// as one character of its own. Texts from the file system may hold such bytes, so no helper ever
// fails on them.

namespace fw {

// The first `count` characters of `s`: "" when count <= 0, the whole text when count goes beyond it.
std::string Left(const std::string& s, std::int64_t count);

// The last `count` characters of `s`, with the same rules as Left.
std::string Right(const std::string& s, std::int64_t count);

// The length of `s` in bytes.
std::int64_t LenB(const std::string& s);

// The items joined with `delimiter` between each two of them; "" for no items.
std::string Join(const std::vector<std::string>& items, const std::string& delimiter);

// The native line end: a line feed.
std::string EndOfLine();

bool IsEmpty(const std::string& s);

// `c` in lower case when it is an ASCII capital letter (A-Z), else `c` itself: no other byte is
// changed, so that no byte of a multi-byte UTF-8 character is ever taken for a letter.
char LowerAscii(char c);

// Compares two texts: below 0 when `self` sorts first, 0 when they are equal, above 0 otherwise.
// Option 1 compares the bytes as they are (case-sensitive); option 0 ignores the case of the ASCII
// letters A-Z and a-z and compares everything else byte by byte. Any other option raises
// UnsupportedOperationException.
int Compare(const std::string& self, const std::string& other, int option);

// The framework's ordinary text equality. It ignores the case of ASCII letters and of nothing else,
// so ".OTF" equals ".otf" and "\B" equals "\b". Every other byte, multi-byte UTF-8 included, must
// be the same.
bool TextEquals(const std::string& a, const std::string& b);

// The value of `c` as a hexadecimal digit, capital or small, or -1 when it is none.
int HexDigitValue(char c);

// The value of `c` as a small hexadecimal digit (0-9, a-f), or -1 when it is none, a capital
// letter included: a format that only ever writes small digits takes any other for a text that
// is not its own.
int SmallHexDigitValue(char c);

// Appends `byte` to `out` as two small hexadecimal digits, the high one first.
void AppendHexDigits(std::string& out, unsigned char byte);

}  // namespace fw
