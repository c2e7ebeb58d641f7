// Case folding of the texts that names and comparisons are made of. Texts are
// bytes in the project's code page; ASCII folding is what names of windows,
// classes and files use, code-page folding what a person reads as one letter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal when the two differ at most in the case of ASCII letters.
constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The single-byte code pages whose letters fold; every other code page folds
// its ASCII letters only (the double-byte ones keep their lead and trail bytes).
constexpr int kDefaultCodePage = 1252;

// The upper-case byte of `c` in `codePage` (ASCII letters in every code page).
unsigned char CodePageUpper(unsigned char c, int codePage = kDefaultCodePage);

// Equal when the two differ at most in the case of letters of `codePage`.
// A double-byte code page folds ASCII letters only and never a trail byte.
bool EqualsCodePageNoCase(std::string_view a, std::string_view b, int codePage = kDefaultCodePage);

// <0, 0, >0 as the texts compare after folding to upper case in `codePage`.
int CompareCodePageNoCase(std::string_view a, std::string_view b, int codePage = kDefaultCodePage);

// True for the lead byte of a double-byte character in `codePage` (932, 936, 949, 950).
bool IsLeadByte(unsigned char c, int codePage);

}  // namespace common

namespace common {

// File names a form or project writes are in the project's code page, where
// '\\' (0x5C) may be the trail byte of a double-byte character (表 is 95 5C in
// 932, 乗 81 5C in 936, 功 A5 5C in 950): they are split, folded and compared by
// characters, never by bytes. '/' is never a trail byte.
//
// The name with every '\\' that is a character of its own turned into '/'.
std::string PathWithSlashes(std::string_view path, int codePage);
// Where the last part of the path begins: behind its last '\\' or '/' character.
std::size_t FileNameStart(std::string_view path, int codePage);
// The name with the ASCII letters that are characters of their own in lower
// case (a trail byte is never folded), for keys and comparisons of file names.
std::string FoldFileName(std::string_view name, int codePage);
// Equal as two file names of the code page: '\\' and '/' alike, ASCII letters
// in either case.
bool EqualsFileNameNoCase(std::string_view a, std::string_view b, int codePage);

// The code pages a person may choose for how texts are shown and typed.
bool IsKnownCodePage(int codePage);

// The code page texts are shown and typed in (the trace, standard output, typed
// answers, the page): chosen once when the program starts; 1252 unless set.
void SetDisplayCodePage(int codePage);
int DisplayCodePage();
bool IsDoubleByteCodePage(int codePage);

// The length in bytes of the character at s[i]: 2 for a lead byte followed by
// its trail in a double-byte code page, else 1 (a lead byte with nothing behind
// it stands alone).
std::size_t CharLengthAt(std::string_view s, std::size_t i, int codePage);

// True when the character at s[i] (of CharLengthAt's length) is a letter of the
// code page above ASCII: an accented or other national letter of a single-byte
// code page, or any double-byte character.
bool IsCodePageLetterAt(std::string_view s, std::size_t i, int codePage);

// What stands for a byte that is no character of the code page: U+FFFD, or
// the byte escaped as \xNN (for a terminal, where nothing may be dropped).
enum class Unconvertible { Replacement, Escaped };
// Bytes of the code page as UTF-8, for a person to read. Bytes the code page does
// not define (a lead byte without its trail is one) are shown as unconvertible says.
std::string CodePageToUtf8(std::string_view bytes, int codePage,
                           Unconvertible unconvertible = Unconvertible::Replacement);
// UTF-8 a person typed as bytes of the code page; characters it cannot hold
// (and bytes that are no UTF-8) become '?'.
std::string Utf8ToCodePage(std::string_view utf8, int codePage);

}  // namespace common
