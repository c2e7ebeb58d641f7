// The tokenizer: one token per call, read straight from the locked script text.
//
// Nothing is tokenized ahead. A name is classified the moment it is read, and a
// name that is neither keyword nor Variant variable goes to the control-reference
// resolver, which may read a whole reference (Form1!Text1.Caption) in one call.
#include "script/lexer/tokenizer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "script/eval/control_ref.h"
#include "script/eval/current_value.h"
#include "script/lexer/diagnostics.h"
#include "script/state.h"

namespace {

inline constexpr const char* MsgSyntaxError = "Syntax error";
inline constexpr const char* MsgIdentifierTooLong = "Identifier too long";
inline constexpr const char* MsgIllegalIdentifier = "Illegal identifier";
inline constexpr const char* MsgNumberTooLarge = "Number too large";
inline constexpr const char* MsgStringTooLong = "String too long";
inline constexpr const char* MsgIllegalString = "Illegal string";

// The ASCII lower case of a character; other codes stay as they are.
inline unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

inline constexpr std::size_t LongestKeyword = 10;

// The packed key of a keyword is FoldedNameKey of its text: a keyword is
// written in small letters, which folding leaves as they are.
constexpr std::uint64_t KeywordKey(std::string_view kw) { return FoldedNameKey(kw.data(), kw.size()); }

// The keywords in an open-addressed table by their key: a name is compared
// with the one or two keywords its key leads to, instead of a walk.
inline constexpr std::size_t KeywordSlots = 128;
struct KeywordSlot {
  std::uint64_t key = 0;
  std::uint8_t length = 0;
  std::uint8_t code = 0;  // 0: an empty slot, which ends a search
};

constexpr std::size_t KeywordHash(std::uint64_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 57);  // 7 bits: 0..127
}

constexpr std::array<KeywordSlot, KeywordSlots> MakeKeywordSlots() {
  std::array<KeywordSlot, KeywordSlots> t{};
  for (int code = 1; code < KwCount_; ++code) {
    const std::string_view kw = KeywordTable[static_cast<std::size_t>(code)];
    std::size_t h = KeywordHash(KeywordKey(kw));
    while (t[h].code != 0) h = (h + 1) % KeywordSlots;
    t[h] = {KeywordKey(kw), static_cast<std::uint8_t>(kw.size()), static_cast<std::uint8_t>(code)};
  }
  return t;
}
inline constexpr std::array<KeywordSlot, KeywordSlots> KeywordSlotTable = MakeKeywordSlots();

// Every keyword is a non-empty run of lower-case letters no longer than
// LongestKeyword, each keyword has its slot, and the table keeps empty slots.
constexpr bool KeywordSlotsHoldEveryKeyword() {
  int placed = 0;
  for (const KeywordSlot& slot : KeywordSlotTable) placed += slot.code != 0;
  for (int code = 1; code < KwCount_; ++code) {
    const std::string_view kw = KeywordTable[static_cast<std::size_t>(code)];
    if (kw.empty() || kw.size() > LongestKeyword) return false;
    for (char c : kw) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return placed == KwCount_ - 1 && placed < static_cast<int>(KeywordSlots);
}
static_assert(KeywordSlotsHoldEveryKeyword(), "every keyword must have a slot of the keyword table");

// The keyword code of a name of that many identifier characters whose folded
// key is key, or 0 when it is none.
inline Token FindKeywordKey(const char* name, std::size_t length, std::uint64_t key) {
  for (std::size_t h = KeywordHash(key);; h = (h + 1) % KeywordSlots) {
    const KeywordSlot& slot = KeywordSlotTable[h];
    if (slot.code == 0) return 0;
    if (slot.key != key || slot.length != length) continue;
    // Beyond the key: kw[i] is a lower-case letter, and setting bit 5 maps
    // exactly its two cases onto it.
    const std::string_view kw = KeywordTable[slot.code];
    std::size_t i = 8;
    while (i < length && (static_cast<unsigned char>(name[i]) | 0x20u) == static_cast<unsigned char>(kw[i])) ++i;
    if (i >= length) return static_cast<Token>(slot.code);
  }
}

// The operators of one character that no following character changes, by
// character code; 0 for every other character.
constexpr std::array<Token, 256> MakeSingleCharTokens() {
  std::array<Token, 256> t{};
  t[','] = TokComma;
  t['+'] = TokPlus;
  t['-'] = TokMinus;
  t['*'] = TokTimes;
  t['/'] = TokDivide;
  t['='] = TokEqual;
  t['^'] = TokPower;
  t['\\'] = TokIntDivide;
  t['&'] = TokConcat;
  t['('] = TokLParen;
  t[')'] = TokRParen;
  return t;
}
inline constexpr std::array<Token, 256> SingleCharTokens = MakeSingleCharTokens();

// What the tokenizer's in-place paths need to know of a character, in one
// load, derived from the language's own character classes.
inline constexpr std::uint8_t LexIdent = 0x01;   // letters, digits, underscore
inline constexpr std::uint8_t LexLetter = 0x02;  // A..Z, a..z
inline constexpr std::uint8_t LexBlank = 0x04;   // white space other than the line feed
inline constexpr std::uint8_t LexSpace = 0x08;   // white space, the line feed included
inline constexpr std::uint8_t LexNumber = 0x10;  // digits and the point: a number starts

constexpr std::array<std::uint8_t, 256> MakeLexTable() {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint8_t cls = CharClassTable[c];
    std::uint8_t v = 0;
    if (cls & (ClassUpper | ClassLower)) v |= LexLetter | LexIdent;
    if (cls & ClassDigit) v |= LexIdent | LexNumber;
    if (c == '_') v |= LexIdent;
    if (c == '.') v |= LexNumber;
    if (cls & ClassSpace) v |= (c == '\n') ? LexSpace : (LexSpace | LexBlank);
    t[c] = v;
  }
  return t;
}
inline constexpr std::array<std::uint8_t, 256> LexTable = MakeLexTable();

inline std::uint8_t Lex(char c) { return LexTable[static_cast<unsigned char>(c)]; }

}  // namespace

// Case-insensitive equality of two names: ASCII letters match in either case.
bool NamesEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Equal characters need no case folding.
    if (*a == *b) {
      if (*a == 0) return true;
      continue;
    }
    const unsigned char ca = LowerAscii(static_cast<unsigned char>(*a));
    const unsigned char cb = LowerAscii(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// The character at ReadPos (0..255), or the end marker; always advances.
int NextChar() {
  EngineStateRecord& s = EngineState;
  const std::uint16_t pos = s.ReadPos;
  // Advancing past the end keeps a following UngetChar exact; the position
  // never wraps around (the driver keeps ScriptLength below 0xFFFF).
  if (pos != 0xFFFF) s.ReadPos = static_cast<std::uint16_t>(pos + 1);
  if (pos >= s.ScriptLength || s.ScriptText == nullptr) return EndOfTextChar;
  return static_cast<unsigned char>(s.ScriptText[pos]);
}

// What NextChar would return, without advancing.
int PeekChar() {
  const EngineStateRecord& s = EngineState;
  if (s.ReadPos >= s.ScriptLength || s.ScriptText == nullptr) return EndOfTextChar;
  return static_cast<unsigned char>(s.ScriptText[s.ReadPos]);
}

// Moves ReadPos back by one character.
void UngetChar() {
  if (EngineState.ReadPos > 0) EngineState.ReadPos = static_cast<std::uint16_t>(EngineState.ReadPos - 1);
}

// Identifier characters into a 42-byte buffer; a 42nd one is an error and ends the name.
void ReadIdentifier(char* buffer42) { (void)ReadIdentifierLength(buffer42); }

// ReadIdentifier, telling how many characters it kept.
int ReadIdentifierLength(char* buffer42) {
  int stored = 0;
  // The characters of the name that lie inside the text are taken straight
  // from it, as NextChar would hand them over one by one; the character that
  // ends the name (or a 42nd one) goes the general way below.
  EngineStateRecord& s = EngineState;
  if (s.ScriptText != nullptr) {
    std::uint16_t pos = s.ReadPos;
    while (stored < MaxNameLength && pos < s.ScriptLength &&
           IsIdentChar(static_cast<unsigned char>(s.ScriptText[pos]))) {
      buffer42[stored++] = s.ScriptText[pos];
      ++pos;
    }
    s.ReadPos = pos;
    // Ended inside the text by a character that continues no name: NextChar
    // would hand it over and UngetChar step back onto it.
    if (stored < MaxNameLength && pos < s.ScriptLength) {
      buffer42[stored] = 0;
      return stored;
    }
  }
  for (;;) {
    const int c = NextChar();
    if (!IsIdentChar(c)) break;
    if (stored == MaxNameLength) {
      ReportError(MsgIdentifierTooLong);
      break;
    }
    buffer42[stored++] = static_cast<char>(c);
  }
  buffer42[stored] = 0;
  UngetChar();
  return stored;
}

// A name: keyword, Variant variable, or whatever the control-reference resolver makes of it.
Token ClassifyName(bool declaring) {
  // White space and a letter inside the text are looked at in place; the
  // reader then stands on the letter, as reading it and stepping back leaves it.
  EngineStateRecord& s = EngineState;
  std::uint16_t pos = s.ReadPos;
  if (s.ScriptText != nullptr) {
    while (pos < s.ScriptLength && IsSpaceChar(static_cast<unsigned char>(s.ScriptText[pos]))) ++pos;
  }
  if (s.ScriptText != nullptr && pos < s.ScriptLength && IsLetterChar(static_cast<unsigned char>(s.ScriptText[pos]))) {
    s.ReadPos = pos;
  } else {
    int c = NextChar();
    while (IsSpaceChar(c)) c = NextChar();
    if (!IsLetterChar(c)) {
      ReportError(MsgIllegalIdentifier);
      return TokFailed;
    }
    UngetChar();
  }
  return ClassifyNameAtLetter(declaring);
}

// ClassifyNameAtLetter the general way: the name copied out character by character.
// A name that is neither keyword nor Variant variable: the control-reference
// resolver takes it from where the reader stands behind it.
[[gnu::noinline]] static Token ClassifyOtherName(const char* name, std::size_t length, bool declaring) {
  EngineStateRecord& s = EngineState;
  if (s.SkipMode != 0) return TokNewName;
  // The resolver reads the name from here as well as from its argument.
  char copy[MaxNameLength + 1];
  std::memcpy(copy, name, length);
  copy[length] = 0;
  std::memcpy(s.TokenName, copy, length + 1);
  return ResolveControlRef(copy, declaring);
}

// A name just read (the reader stands behind it), by its length and folded
// key: a keyword, a Variant variable, or whatever the resolver makes of it.
[[gnu::always_inline]] inline Token ClassifyReadName(const char* name, std::size_t length, std::uint64_t key,
                                                     bool declaring) {
  if (const Token kw = FindKeywordKey(name, length, key); kw != 0) return kw;
  const int index = FindVariantVariableKey(name, length, key);
  if (index < 0) return ClassifyOtherName(name, length, declaring);
  EngineStateRecord& s = EngineState;
  for (std::size_t i = 0; i < length; ++i) s.TokenName[i] = name[i];
  s.TokenName[length] = 0;
  s.VariableIndex = static_cast<std::int16_t>(index);
  s.VariableKind = 1;
  return TokVariable;
}

static Token ClassifyNameSlowly(bool declaring) {
  char name[MaxNameLength + 1];
  const std::size_t length = static_cast<std::size_t>(ReadIdentifierLength(name));
  return ClassifyReadName(name, length, FoldedNameKey(name, length), declaring);
}


// The name that starts at start inside the text, looked at where it stands. A
// name that reaches the longest length goes the general way, which reports
// one that is too long.
[[gnu::always_inline]] inline Token ClassifyNameAt(EngineStateRecord& s, const char* text, unsigned start,
                                                   unsigned end, bool declaring) {
  const char* name = text + start;
  const char* limit = end - start > MaxNameLength ? name + MaxNameLength : text + end;
  const char* p = name;
  while (p < limit && (Lex(*p) & LexIdent)) ++p;
  const auto length = static_cast<unsigned>(p - name);
  if (length == MaxNameLength || length == 0) return ClassifyNameSlowly(declaring);
  s.ReadPos = static_cast<std::uint16_t>(start + length);

  std::uint64_t key = 0;
  if (std::endian::native == std::endian::little && end - start >= 8) {
    // Eight characters at once; those behind the name are masked off.
    std::uint64_t word = 0;
    std::memcpy(&word, name, 8);
    const std::uint64_t kept = length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    key = (word | 0x2020202020202020ull) & kept;
  } else {
    key = FoldedNameKey(name, length);
  }
  return ClassifyReadName(name, length, key, declaring);
}

// ClassifyName once the reader stands on the name's first letter.
Token ClassifyNameAtLetter(bool declaring) {
  EngineStateRecord& s = EngineState;
  if (s.ScriptText == nullptr) return ClassifyNameSlowly(declaring);
  return ClassifyNameAt(s, s.ScriptText, s.ReadPos, s.ScriptLength, declaring);
}

[[gnu::noinline]] static Token ReadNumberLiteralGenerally();

// The usual literal, at most 15 digits and no point, ended inside the text by
// a character that continues no number: its value is exact, as the general
// reading gives it. Anything else goes the general way.
inline Token ReadNumberLiteralAt(EngineStateRecord& s, const char* text, unsigned pos, unsigned end) {
  const unsigned first = pos;
  const unsigned limit = end - pos > 16 ? pos + 16 : end;
  std::uint64_t whole = 0;
  while (pos < limit) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[pos])) - unsigned{'0'};
    if (digit > 9) break;
    whole = whole * 10 + digit;
    ++pos;
  }
  const unsigned count = pos - first;
  if (count > 0 && count <= 15 && pos < end && text[pos] != '.') {
    s.ReadPos = static_cast<std::uint16_t>(pos);
    s.TokenNumber = static_cast<double>(whole);
    return TokNumber;
  }
  return ReadNumberLiteralGenerally();
}

Token ReadNumberLiteral() {
  EngineStateRecord& s = EngineState;
  if (s.ScriptText == nullptr) return ReadNumberLiteralGenerally();
  return ReadNumberLiteralAt(s, s.ScriptText, s.ReadPos, s.ScriptLength);
}

// The literal read character by character.
static Token ReadNumberLiteralGenerally() {
  char buffer[MaxNameLength + 1];
  int stored = 0;
  bool seenPoint = false;
  int pointAt = -1;  // where the point was stored, if it was
  int c = NextChar();
  for (;;) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (!IsDigitChar(c)) {
      break;
    }
    if (stored < MaxNameLength) {
      if (c == '.') pointAt = stored;
      buffer[stored++] = static_cast<char>(c);
    } else {
      ReportError(MsgNumberTooLarge);
    }
    c = NextChar();
  }
  buffer[stored] = 0;
  UngetChar();

  // Few digits are read exactly by the shortcut, which gives the same double.
  const std::string_view digits(buffer, static_cast<std::size_t>(stored));
  const std::size_t point = static_cast<std::size_t>(pointAt);
  double quick = 0;
  if (pointAt < 0 ? ReadShortDecimal(digits, {}, 0, quick)
                  : ReadShortDecimal(digits.substr(0, point), digits.substr(point + 1), 0, quick)) {
    EngineState.TokenNumber = quick;
    return TokNumber;
  }

  // Digits before the point are the integer part, digits after it the
  // fraction; a lone point is 0. from_chars rounds correctly to the nearest
  // double and, unlike strtod, depends on no locale.
  char normal[MaxNameLength + 3];
  int n = 0;
  normal[n++] = '0';
  for (int i = 0; i < stored; ++i) normal[n++] = buffer[i];
  if (normal[n - 1] == '.') normal[n++] = '0';  // "1." and "." read as "01.0" and "0.0"
  double value = 0;
  const auto result = std::from_chars(normal, normal + n, value, std::chars_format::fixed);
  if (result.ec != std::errc{}) value = 0;
  EngineState.TokenNumber = value;
  return TokNumber;
}

// A string literal after its opening quote: everything up to the next quote, at most 201 characters.
Token ReadStringLiteral() {
  char* text = EngineState.TokenText;
  int stored = 0;
  for (;;) {
    const int c = NextChar();
    if (c == EndOfTextChar) {
      text[stored] = 0;
      ReportError(MsgIllegalString);
      return TokFailed;
    }
    if (c == '"') break;
    if (stored == MaxTextLength) {
      text[stored] = 0;
      ReportError(MsgStringTooLong);
      return TokFailed;
    }
    text[stored++] = static_cast<char>(c);
  }
  text[stored] = 0;
  return TokString;
}

// The general way: character by character from ReadPos, white space and
// comments first, then one token by its first character.
[[gnu::noinline]] Token NextTokenByCharacters() {
  EngineStateRecord& s = EngineState;
  bool lineEnded = false;
  int c = NextChar();
  for (;;) {
    while (IsSpaceChar(c)) {
      if (c == '\n') {
        lineEnded = true;
        s.EndKind = 1;
      }
      c = NextChar();
    }
    if (c != '\'') break;
    // A comment runs up to and including the next line feed.
    do {
      c = NextChar();
    } while (c != '\n' && c != EndOfTextChar);
    if (c == EndOfTextChar) break;
    lineEnded = true;
    s.EndKind = 1;
    c = NextChar();
  }

  if (c == EndOfTextChar) return TokEndOfText;
  if (lineEnded) {
    UngetChar();
    return TokEndOfStatement;
  }
  if (IsLetterChar(c)) {
    UngetChar();
    return ClassifyNameSlowly(false);
  }
  if (IsDigitChar(c) || c == '.') {
    UngetChar();
    return ReadNumberLiteral();
  }
  switch (c) {
    case '"': return ReadStringLiteral();
    case ',': return TokComma;
    case '+': return TokPlus;
    case '-': return TokMinus;
    case '*': return TokTimes;
    case '/': return TokDivide;
    case '=': return TokEqual;
    case '^': return TokPower;
    case '\\': return TokIntDivide;
    case '&': return TokConcat;
    case '(': return TokLParen;
    case ')': return TokRParen;
    case '<':
      if (PeekChar() == '=') {
        NextChar();
        return TokLessEqual;
      }
      if (PeekChar() == '>') {
        NextChar();
        return TokNotEqual;
      }
      return TokLess;
    case '>':
      if (PeekChar() == '=') {
        NextChar();
        return TokGreaterEqual;
      }
      return TokGreater;
    case ':':
      s.EndKind = 2;
      return TokEndOfStatement;
    default:
      ReportError(MsgSyntaxError);
      return TokInvalid;
  }
}

// The tokens of punctuation read in place: a line end (white space, line
// feeds and comments up to the next token, which must start inside the text),
// a colon, < and >, and a string literal closed inside the text within the
// longest length. Anything else goes the general way.
[[gnu::noinline]] static Token NextTokenAt(unsigned pos) {
  EngineStateRecord& s = EngineState;
  const char* text = s.ScriptText;
  const unsigned end = s.ScriptLength;
  switch (text[pos]) {
    case '\n':
    case '\'': {
      unsigned p = pos;
      for (;;) {
        while (p < end && (Lex(text[p]) & LexSpace)) ++p;
        if (p >= end || text[p] != '\'') break;
        const void* lineFeed = std::memchr(text + p, '\n', end - p);
        if (lineFeed == nullptr) {
          p = end;
          break;
        }
        p = static_cast<unsigned>(static_cast<const char*>(lineFeed) - text) + 1;
      }
      if (p >= end) break;
      s.EndKind = 1;
      s.ReadPos = static_cast<std::uint16_t>(p);
      return TokEndOfStatement;
    }
    case ':':
      s.EndKind = 2;
      s.ReadPos = static_cast<std::uint16_t>(pos + 1);
      return TokEndOfStatement;
    case '<': {
      const char next = pos + 1 < end ? text[pos + 1] : '\0';
      const Token t = next == '=' ? TokLessEqual : next == '>' ? TokNotEqual : TokLess;
      s.ReadPos = static_cast<std::uint16_t>(pos + (t == TokLess ? 1 : 2));
      return t;
    }
    case '>': {
      const bool orEqual = pos + 1 < end && text[pos + 1] == '=';
      s.ReadPos = static_cast<std::uint16_t>(pos + (orEqual ? 2 : 1));
      return orEqual ? TokGreaterEqual : TokGreater;
    }
    case '"': {
      const unsigned from = pos + 1;
      const unsigned limit = end - from > MaxTextLength ? from + MaxTextLength + 1 : end;
      unsigned q = from;
      while (q < limit && text[q] != '"') ++q;
      if (q < limit) {
        const unsigned n = q - from;
        std::memcpy(s.TokenText, text + from, n);
        s.TokenText[n] = 0;
        s.ReadPos = static_cast<std::uint16_t>(q + 1);
        return TokString;
      }
      break;
    }
    default:
      break;
  }
  return NextTokenByCharacters();
}

// The next token: push-back first, then white space and comments, then one token by its first character.
//
// Tokens that begin and end inside the text are read in place, as the general
// way reads them character by character: the same token, the same reader
// position, the same state. Anything at the very end of the text (and every
// error) goes the general way.
Token NextToken() {
  EngineStateRecord& s = EngineState;
  if (s.PushedToken != 0) {
    const Token t = s.PushedToken;
    s.PushedToken = 0;
    return t;
  }
  const char* text = s.ScriptText;
  if (text == nullptr) return NextTokenByCharacters();
  const unsigned end = s.ScriptLength;
  unsigned pos = s.ReadPos;
  while (pos < end && (Lex(text[pos]) & LexBlank)) ++pos;
  if (pos >= end) return NextTokenByCharacters();
  const char first = text[pos];
  const std::uint8_t cls = Lex(first);
  if (cls & LexLetter) {
    s.ReadPos = static_cast<std::uint16_t>(pos);
    return ClassifyNameAt(s, text, pos, end, false);
  }
  if (cls & LexNumber) {
    s.ReadPos = static_cast<std::uint16_t>(pos);
    return ReadNumberLiteralAt(s, text, pos, end);
  }
  if (const Token op = SingleCharTokens[static_cast<unsigned char>(first)]; op != 0) {
    s.ReadPos = static_cast<std::uint16_t>(pos + 1);
    return op;
  }
  return NextTokenAt(pos);
}
