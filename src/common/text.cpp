#include "common/text.h"

namespace common {

namespace {

using FoldTable = std::array<unsigned char, 256>;

constexpr FoldTable AsciiTable() {
  FoldTable t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  for (int i = 'a'; i <= 'z'; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i - 'a' + 'A');
  return t;
}

// Windows-1252: à–þ fold to À–Þ (but ÷ and ß stay), š Š, œ Œ, ž Ž, ÿ Ÿ.
constexpr FoldTable Table1252() {
  FoldTable t = AsciiTable();
  for (int i = 0xE0; i <= 0xFE; ++i)
    if (i != 0xF7) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i - 0x20);
  t[0x9A] = 0x8A;
  t[0x9C] = 0x8C;
  t[0x9E] = 0x8E;
  t[0xFF] = 0x9F;
  return t;
}

// Windows-1250 (Central Europe): the Latin-2 letters of the upper half.
constexpr FoldTable Table1250() {
  FoldTable t = AsciiTable();
  for (int i = 0xE0; i <= 0xFE; ++i)
    if (i != 0xF7) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i - 0x20);
  t[0x9A] = 0x8A;  // š
  t[0x9C] = 0x8C;  // ś
  t[0x9D] = 0x8D;  // ť
  t[0x9E] = 0x8E;  // ž
  t[0x9F] = 0x8F;  // ź
  t[0xB3] = 0xA3;  // ł
  t[0xB9] = 0xA5;  // ą
  t[0xBA] = 0xAA;  // ş
  t[0xBE] = 0xBC;  // ľ
  t[0xBF] = 0xAF;  // ż
  return t;
}

// Windows-1251 (Cyrillic): а–я with А–Я and the letters of the 0x80–0xBF rows.
constexpr FoldTable Table1251() {
  FoldTable t = AsciiTable();
  for (int i = 0xE0; i <= 0xFF; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i - 0x20);
  t[0x90] = 0x80;  // ђ
  t[0x83] = 0x81;  // ѓ
  t[0x9A] = 0x8A;  // љ
  t[0x9C] = 0x8C;  // њ
  t[0x9D] = 0x8D;  // ќ
  t[0x9E] = 0x8E;  // ћ
  t[0x9F] = 0x8F;  // џ
  t[0xA2] = 0xA1;  // ў
  t[0xBC] = 0xA3;  // ј
  t[0xB4] = 0xA5;  // ґ
  t[0xB8] = 0xA8;  // ё
  t[0xBA] = 0xAA;  // є
  t[0xBF] = 0xAF;  // ї
  t[0xB3] = 0xB2;  // і
  t[0xBE] = 0xBD;  // ѕ
  return t;
}

// Windows-1253 (Greek): α–ω with Α–Ω (final sigma with Σ), accented vowels.
constexpr FoldTable Table1253() {
  FoldTable t = AsciiTable();
  for (int i = 0xE1; i <= 0xFB; ++i)
    if (i != 0xF2) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i - 0x20);
  t[0xF2] = 0xD3;
  t[0xDC] = 0xA2;
  t[0xDD] = 0xB8;
  t[0xDE] = 0xB9;
  t[0xDF] = 0xBA;
  t[0xFC] = 0xBC;
  t[0xFD] = 0xBE;
  t[0xFE] = 0xBF;
  return t;
}

// Windows-1254 (Turkish) is 1252 but for ğ ı ş: ı folds to I, i to İ would
// change ASCII, so i stays with I as everywhere else.
constexpr FoldTable Table1254() {
  FoldTable t = Table1252();
  t[0xFD] = 'I';
  return t;
}

// Windows-1257 (Baltic): the upper half as 1252's rows, with ø æ ŗ below them.
constexpr FoldTable Table1257() {
  FoldTable t = AsciiTable();
  for (int i = 0xE0; i <= 0xFE; ++i)
    if (i != 0xF7) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i - 0x20);
  t[0xB8] = 0xA8;
  t[0xBA] = 0xAA;
  t[0xBF] = 0xAF;
  return t;
}

constexpr FoldTable kAscii = AsciiTable();
constexpr FoldTable k1257 = Table1257();
constexpr FoldTable k1250 = Table1250();
constexpr FoldTable k1251 = Table1251();
constexpr FoldTable k1252 = Table1252();
constexpr FoldTable k1253 = Table1253();
constexpr FoldTable k1254 = Table1254();

const FoldTable& TableFor(int codePage) {
  switch (codePage) {
    case 1250: return k1250;
    case 1251: return k1251;
    case 1252:
    case 1258: return k1252;  // 1258 leaves 1252's rows of š and ž unassigned
    case 1257: return k1257;
    case 1253: return k1253;
    case 1254: return k1254;
    default: return kAscii;  // 1255, 1256 and the double-byte code pages have no cased letters above ASCII
  }
}

}  // namespace

bool IsLeadByte(unsigned char c, int codePage) {
  switch (codePage) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
  }
}

unsigned char CodePageUpper(unsigned char c, int codePage) { return TableFor(codePage)[c]; }

int CompareCodePageNoCase(std::string_view a, std::string_view b, int codePage) {
  const FoldTable& t = TableFor(codePage);
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  bool trail = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    const unsigned char fa = trail ? ca : t[ca];
    const unsigned char fb = trail ? cb : t[cb];
    if (fa != fb) return fa < fb ? -1 : 1;
    trail = !trail && IsLeadByte(ca, codePage);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsCodePageNoCase(std::string_view a, std::string_view b, int codePage) {
  return a.size() == b.size() && CompareCodePageNoCase(a, b, codePage) == 0;
}

}  // namespace common
