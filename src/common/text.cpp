#include "common/text.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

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

namespace common {

namespace {

// One iconv descriptor per code page and direction, opened when first needed.
// Conversions are short (one character at a time), so one lock serves them all.
struct Converters {
  std::mutex lock;
  std::map<std::pair<int, bool>, iconv_t> open;  // {code page, to UTF-8}
  ~Converters() {
    for (auto& [key, cd] : open) iconv_close(cd);
  }
};

Converters& TheConverters() {
  static Converters c;
  return c;
}

std::string IconvName(int codePage) { return "CP" + std::to_string(codePage); }

// Converts `in` whole; false when iconv refuses any of it.
bool ConvertLocked(iconv_t cd, std::string_view in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[64];
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  // A code page that holds a character back to see what follows (1258) gives it now.
  char* dst = buf;
  std::size_t dstLeft = sizeof buf;
  if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
  out.append(buf, static_cast<std::size_t>(dst - buf));
  return true;
}

bool Convert(int codePage, bool toUtf8, std::string_view in, std::string& out) {
  if (!IsKnownCodePage(codePage)) return false;
  Converters& c = TheConverters();
  std::lock_guard<std::mutex> g(c.lock);
  auto key = std::make_pair(codePage, toUtf8);
  auto it = c.open.find(key);
  if (it == c.open.end()) {
    const std::string name = IconvName(codePage);
    iconv_t cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    it = c.open.emplace(key, cd).first;
  }
  return ConvertLocked(it->second, in, out);
}

// The Unicode code point of one UTF-8 sequence at s[i]; advances i. 0xFFFD for a broken one.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  const int more = b0 > 0xF4 ? -1 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  std::uint32_t cp = b0 & (0x3Fu >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
  }
  static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// Letters of the scripts the single-byte code pages hold, by code point.
bool IsNationalLetter(std::uint32_t cp) {
  if (cp == 0xAA || cp == 0xB5 || cp == 0xBA) return true;
  if (cp >= 0xC0 && cp <= 0x24F) return cp != 0xD7 && cp != 0xF7;
  if (cp >= 0x386 && cp <= 0x3FF) return cp != 0x387;               // Greek
  if (cp >= 0x400 && cp <= 0x4FF) return cp < 0x482 || cp > 0x489;  // Cyrillic
  if (cp >= 0x5D0 && cp <= 0x5EA) return true;                      // Hebrew
  if (cp >= 0x620 && cp <= 0x64A) return true;                      // Arabic
  if (cp >= 0x671 && cp <= 0x6D3) return true;
  if (cp >= 0x1E00 && cp <= 0x1EFF) return true;  // Vietnamese
  return false;
}

}  // namespace

namespace {
std::atomic<int> gDisplayCodePage{kDefaultCodePage};
}  // namespace

void SetDisplayCodePage(int codePage) {
  gDisplayCodePage.store(IsKnownCodePage(codePage) ? codePage : kDefaultCodePage, std::memory_order_relaxed);
}
int DisplayCodePage() { return gDisplayCodePage.load(std::memory_order_relaxed); }

bool IsKnownCodePage(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
         (codePage >= 1250 && codePage <= 1258);
}

bool IsDoubleByteCodePage(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

std::size_t CharLengthAt(std::string_view s, std::size_t i, int codePage) {
  if (i + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[i]), codePage)) return 2;
  return 1;
}

bool IsCodePageLetterAt(std::string_view s, std::size_t i, int codePage) {
  if (i >= s.size() || static_cast<unsigned char>(s[i]) < 0x80) return false;
  const std::size_t n = CharLengthAt(s, i, codePage);
  if (IsDoubleByteCodePage(codePage) && IsLeadByte(static_cast<unsigned char>(s[i]), codePage) && n == 1)
    return false;  // a lead byte without its trail
  std::string u;
  if (!Convert(codePage, true, s.substr(i, n), u) || u.empty()) return false;
  std::size_t k = 0;
  const std::uint32_t cp = DecodeUtf8(u, k);
  if (n == 2) return cp != 0xFFFD && cp >= 0x80;
  // 932's single-byte half-width katakana are letters too.
  if (codePage == 932) return cp >= 0xFF66 && cp <= 0xFF9F;
  return IsNationalLetter(cp);
}

std::string CodePageToUtf8(std::string_view bytes, int codePage, Unconvertible unconvertible) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t n = CharLengthAt(bytes, i, codePage);
    std::string u;
    if (!Convert(codePage, true, bytes.substr(i, n), u) || u.empty()) {
      n = 1;  // the trail of a pair may begin a character of its own
      if (unconvertible == Unconvertible::Escaped) {
        u = "\\x";
        u.push_back(kHex[b >> 4]);
        u.push_back(kHex[b & 0xF]);
      } else {
        u = "\xEF\xBF\xBD";
      }
    }
    out += u;
    i += n;
  }
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const std::uint32_t cp = DecodeUtf8(utf8, i);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    std::string b;
    if (cp == 0xFFFD || !Convert(codePage, false, utf8.substr(start, i - start), b) || b.empty()) b = "?";
    out += b;
  }
  return out;
}

std::string PathWithSlashes(std::string_view path, int codePage) {
  std::string out(path);
  for (std::size_t i = 0; i < out.size(); i += CharLengthAt(out, i, codePage))
    if (out[i] == '\\') out[i] = '/';
  return out;
}

std::size_t FileNameStart(std::string_view path, int codePage) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += CharLengthAt(path, i, codePage))
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  return start;
}

std::string FoldFileName(std::string_view name, int codePage) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); i += CharLengthAt(out, i, codePage)) out[i] = AsciiLower(out[i]);
  return out;
}

bool EqualsFileNameNoCase(std::string_view a, std::string_view b, int codePage) {
  return a.size() == b.size() && FoldFileName(PathWithSlashes(a, codePage), codePage) ==
                                     FoldFileName(PathWithSlashes(b, codePage), codePage);
}

}  // namespace common
