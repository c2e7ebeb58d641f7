// Case folding of the texts that names and comparisons are made of. Texts are
// bytes in the project's code page; ASCII folding is what names of windows,
// classes and files use, code-page folding what a person reads as one letter.
#pragma once

#include <array>
#include <cstdint>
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
