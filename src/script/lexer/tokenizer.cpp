// The tokenizer: one token per call, read straight from the locked script text.
//
// Nothing is tokenized ahead. Every reader works on a cursor into the text (the
// next character and the end) and ends by setting ReadPos where reading the
// text character by character with NextChar and UngetChar would leave it:
// behind a token, or one past the character that showed the end of the text.
// A name is handed to ClassifyReadName the moment it is read; a name that is
// neither keyword nor Variant variable goes on to the control-reference
// resolver, which may read a whole reference (Form1!Text1.Caption) in one call.
//
// While a run remembers (RememberTokens), each position's first reading goes
// this one way and what it gave is kept, so that loops, which read the same
// positions again and again, get it handed over: everything that depends on
// the text alone, never the resolver's answer and never a reading that
// reported an error.
#include "script/lexer/tokenizer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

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
inline unsigned char LowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// What a character means where a token may start, by its code: the one switch
// of the tokenizer runs over these, derived from the language's character
// classes. The kinds up to CharComment pass over white space and comments.
enum CharKind : std::uint8_t {
  CharBlank,     // white space other than the line feed
  CharLineFeed,  // ends a line
  CharComment,   // the apostrophe: a comment up to the line feed
  CharLetter,    // a name starts
  CharNumber,    // a digit or the point: a number starts
  CharQuote,     // a string literal starts
  CharOperator,  // an operator of one character that no following character changes
  CharLess,      // < <= <>
  CharGreater,   // > >=
  CharColon,     // ends a statement
  CharOther,     // starts no token
};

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

constexpr std::array<CharKind, 256> MakeCharKinds() {
  std::array<CharKind, 256> t{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint8_t cls = CharClassTable[c];
    CharKind k = CharOther;
    if (cls & ClassSpace) {
      k = c == '\n' ? CharLineFeed : CharBlank;
    } else if (cls & (ClassUpper | ClassLower)) {
      k = CharLetter;
    } else if ((cls & ClassDigit) || c == '.') {
      k = CharNumber;
    } else if (SingleCharTokens[c] != 0) {
      k = CharOperator;
    } else if (c == '\'') {
      k = CharComment;
    } else if (c == '"') {
      k = CharQuote;
    } else if (c == '<') {
      k = CharLess;
    } else if (c == '>') {
      k = CharGreater;
    } else if (c == ':') {
      k = CharColon;
    }
    t[c] = k;
  }
  return t;
}
inline constexpr std::array<CharKind, 256> CharKinds = MakeCharKinds();

// Identifier characters (letters, digits, underscore), by character code.
constexpr std::array<bool, 256> MakeNameChars() {
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < 256; ++c)
    t[c] = (CharClassTable[c] & (ClassUpper | ClassLower | ClassDigit)) || c == '_';
  return t;
}
inline constexpr std::array<bool, 256> NameChars = MakeNameChars();

inline bool IsNameChar(char c) { return NameChars[static_cast<unsigned char>(c)]; }
inline unsigned DigitValue(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// Where NextChar leaves the reader once it has shown the end of the text at
// pos: one further, short of the 16-bit range's end.
inline std::uint16_t StepPast(unsigned pos) {
  return static_cast<std::uint16_t>(pos != 0xFFFF ? pos + 1 : pos);
}

// The reader's view of the text: its first byte and its end. A run without
// text reads as an empty one.
struct Cursor {
  const char* text;
  const char* end;
  std::uint16_t Pos(const char* at) const { return static_cast<std::uint16_t>(at - text); }
};

// The cursor of the current text, and whether ReadPos lies inside it.
inline bool CursorInside(const EngineStateRecord& s, Cursor& c) {
  const unsigned length = s.ScriptText != nullptr ? s.ScriptLength : 0;
  c.text = s.ScriptText;
  c.end = s.ScriptText + length;
  return s.ReadPos < length;
}

// The identifier characters from name on, at most 41 kept: a 42nd one is
// reported and ends the name as if the run had ended there. ReadPos ends just
// behind the kept characters.
[[gnu::always_inline]] inline std::size_t ScanName(Cursor c, const char* name) {
  const char* limit = c.end - name > MaxNameLength ? name + MaxNameLength : c.end;
  const char* p = name;
  while (p < limit && IsNameChar(*p)) ++p;
  return static_cast<std::size_t>(p - name);
}

// Whether a name of that many kept characters goes on with a 42nd one.
inline bool NameGoesOn(Cursor c, const char* name, std::size_t length) {
  return length == MaxNameLength && name + length < c.end && IsNameChar(name[length]);
}

// The 42nd identifier character is read, reported, and put back.
[[gnu::noinline]] void ReportLongName(EngineStateRecord& s, Cursor c, const char* name) {
  s.ReadPos = c.Pos(name + MaxNameLength + 1);
  ReportError(MsgIdentifierTooLong);
  UngetChar();
}

// The folded key of a name of that many characters at name.
[[gnu::always_inline]] inline std::uint64_t NameKey(Cursor c, const char* name, std::size_t length) {
  if (std::endian::native == std::endian::little && c.end - name >= 8) {
    // Eight characters at once; those behind the name are masked off.
    std::uint64_t word = 0;
    std::memcpy(&word, name, 8);
    const std::uint64_t kept = length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    return (word | 0x2020202020202020ull) & kept;
  }
  return FoldedNameKey(name, length);
}

// A name of more than 41 characters: cut to 41 after the report, then classified.
[[gnu::noinline]] Token ReadLongName(EngineStateRecord& s, Cursor c, const char* name, bool declaring) {
  ReportLongName(s, c, name);
  return ClassifyReadName(name, MaxNameLength, NameKey(c, name, MaxNameLength), declaring);
}

// A name that starts with the letter at name: read, then classified.
[[gnu::always_inline]] inline Token ReadName(EngineStateRecord& s, Cursor c, const char* name,
                                             bool declaring) {
  const std::size_t length = ScanName(c, name);
  if (NameGoesOn(c, name, length)) return ReadLongName(s, c, name, declaring);
  s.ReadPos = c.Pos(name + length);
  return ClassifyReadName(name, length, NameKey(c, name, length), declaring);
}

// The value of a literal's kept characters: digits with at most one point.
// Digits below 2^53 scaled by a power of ten up to 1e22 are read with one
// division of two exact doubles, which rounds once, to the nearest double;
// anything else goes through from_chars, which rounds correctly too and,
// unlike strtod, depends on no locale.
double LiteralValue(const char* chars, std::size_t n) {
  static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t Exact = std::uint64_t{1} << 53;
  std::uint64_t whole = 0;
  std::size_t fraction = 0;
  bool point = false;
  bool exact = true;
  for (std::size_t i = 0; i < n && exact; ++i) {
    if (chars[i] == '.') {
      point = true;
      continue;
    }
    if (whole > (Exact - 9) / 10) exact = false;
    whole = whole * 10 + DigitValue(chars[i]);
    fraction += point ? 1 : 0;
  }
  if (exact && fraction <= 22) return static_cast<double>(whole) / PowersOfTen[fraction];

  // Digits before the point are the integer part, digits after it the
  // fraction: "1." and "." read as "01.0" and "0.0".
  char normal[MaxNameLength + 3];
  std::size_t k = 0;
  normal[k++] = '0';
  for (std::size_t i = 0; i < n; ++i) normal[k++] = chars[i];
  if (normal[k - 1] == '.') normal[k++] = '0';
  double value = 0;
  const auto result = std::from_chars(normal, normal + k, value, std::chars_format::fixed);
  if (result.ec != std::errc{}) value = 0;
  return value;
}

// A literal with a point or of many characters. Only the first 41 characters
// are kept; the first one beyond is reported (every further report would be
// dropped), and reading goes on to the end of the literal.
[[gnu::noinline]] Token ReadLongNumber(EngineStateRecord& s, Cursor c, const char* start, const char* p) {
  if (p < c.end && *p == '.') {
    ++p;
    while (p < c.end && DigitValue(*p) <= 9) ++p;
  }
  const auto count = static_cast<std::size_t>(p - start);
  if (count > MaxNameLength) {
    s.ReadPos = c.Pos(start + MaxNameLength + 1);
    ReportError(MsgNumberTooLarge);
  }
  s.ReadPos = c.Pos(p);
  s.TokenNumber = LiteralValue(start, count < MaxNameLength ? count : MaxNameLength);
  return TokNumber;
}

// A number literal from start: digits, then a point and digits again; no sign,
// no exponent. The usual literal of at most 15 digits and no point is its
// whole number.
[[gnu::always_inline]] inline Token ReadNumber(EngineStateRecord& s, Cursor c, const char* start) {
  const char* p = start;
  std::uint64_t whole = 0;
  while (p < c.end && DigitValue(*p) <= 9) {
    whole = whole * 10 + DigitValue(*p);
    ++p;
  }
  if (p - start <= 15 && (p == c.end || *p != '.')) {
    s.ReadPos = c.Pos(p);
    s.TokenNumber = static_cast<double>(whole);
    return TokNumber;
  }
  return ReadLongNumber(s, c, start, p);
}

// A string literal from the character behind its opening quote: everything up
// to the next quote, at most 201 characters, line breaks included.
[[gnu::noinline]] Token ReadString(EngineStateRecord& s, Cursor c, const char* from) {
  const auto available = static_cast<std::size_t>(c.end - from);
  // The closing quote may stand behind the 201st character at the latest.
  const std::size_t scanned = available > MaxTextLength ? MaxTextLength + 1 : available;
  const void* quote = std::memchr(from, '"', scanned);
  std::size_t stored = quote != nullptr ? static_cast<std::size_t>(static_cast<const char*>(quote) - from)
                                        : (scanned > MaxTextLength ? MaxTextLength : scanned);
  std::memcpy(s.TokenText, from, stored);
  s.TokenText[stored] = 0;
  if (quote != nullptr) {
    s.ReadPos = c.Pos(from + stored + 1);
    return TokString;
  }
  if (available > MaxTextLength) {
    // The 202nd character was read before the report.
    s.ReadPos = c.Pos(from + MaxTextLength + 1);
    ReportError(MsgStringTooLong);
  } else {
    s.ReadPos = StepPast(c.Pos(c.end));
    ReportError(MsgIllegalString);
  }
  return TokFailed;
}

// White space, line feeds and comments from a line feed or an apostrophe on:
// they make one end of statement, unless the text ends first. A token can only
// be met behind a line feed (a comment that is not ended by one ends the
// text), so meeting one ends the statement.
[[gnu::noinline]] Token ReadLineEnd(EngineStateRecord& s, Cursor c, const char* p) {
  for (;;) {
    // The end of the text wins over a pending line end.
    if (p == c.end) {
      s.ReadPos = StepPast(c.Pos(p));
      return TokEndOfText;
    }
    const CharKind kind = CharKinds[static_cast<unsigned char>(*p)];
    if (kind == CharBlank) {
      ++p;
    } else if (kind == CharLineFeed) {
      s.EndKind = 1;
      ++p;
    } else if (kind == CharComment) {
      // A comment runs up to and including the next line feed.
      const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(c.end - p));
      if (lineFeed == nullptr) {
        p = c.end;
        continue;
      }
      p = static_cast<const char*>(lineFeed) + 1;
      s.EndKind = 1;
    } else {
      // Blank lines, white space and comment lines make one end of statement.
      s.ReadPos = c.Pos(p);
      return TokEndOfStatement;
    }
  }
}

// A character that starts no token: it is consumed and reported.
[[gnu::noinline]] Token ReportStray(EngineStateRecord& s, Cursor c, const char* p) {
  s.ReadPos = c.Pos(p + 1);
  ReportError(MsgSyntaxError);
  return TokInvalid;
}

// The one reading of a token from ReadPos: white space first, then the token
// by the kind of its first character.
[[gnu::always_inline]] inline Token ReadToken(EngineStateRecord& s) {
  Cursor c;
  if (!CursorInside(s, c)) {
    s.ReadPos = StepPast(s.ReadPos);
    return TokEndOfText;
  }
  const char* p = c.text + s.ReadPos;
  for (;;) {
    if (p == c.end) {
      s.ReadPos = StepPast(c.Pos(p));
      return TokEndOfText;
    }
    const auto ch = static_cast<unsigned char>(*p);
    switch (CharKinds[ch]) {
      case CharBlank: ++p; continue;
      case CharLineFeed:
      case CharComment: return ReadLineEnd(s, c, p);
      case CharLetter: return ReadName(s, c, p, false);
      case CharNumber: return ReadNumber(s, c, p);
      case CharQuote: return ReadString(s, c, p + 1);
      case CharOperator: s.ReadPos = c.Pos(p + 1); return SingleCharTokens[ch];
      case CharLess: {
        // Two-character operators have nothing between their characters.
        const char next = p + 1 < c.end ? p[1] : '\0';
        const Token t = next == '=' ? TokLessEqual : next == '>' ? TokNotEqual : TokLess;
        s.ReadPos = c.Pos(p + (t == TokLess ? 1 : 2));
        return t;
      }
      case CharGreater: {
        const bool orEqual = p + 1 < c.end && p[1] == '=';
        s.ReadPos = c.Pos(p + (orEqual ? 2 : 1));
        return orEqual ? TokGreaterEqual : TokGreater;
      }
      case CharColon:
        s.EndKind = 2;
        s.ReadPos = c.Pos(p + 1);
        return TokEndOfStatement;
      case CharOther: break;
    }
    return ReportStray(s, c, p);
  }
}

using compiled::RememberedToken;
using compiled::Replay;
static_assert(MaxTextLength < 256, "a string's length fits a remembered token");

// The run's memory of its tokens, in the run's state.
constexpr compiled::TokenMemory& Memory = Compiled.tokens;

[[gnu::noinline]] Token ReadAndRemember(EngineStateRecord& s, std::uint16_t pos);

// The forms that are rarer in loops, and the first reading at pos.
[[gnu::noinline]] Token ReplayOther(EngineStateRecord& s, const RememberedToken& e, std::uint16_t pos) {
  switch (e.form) {
    case Replay::Unknown: s.ReadPos = pos; return ReadAndRemember(s, pos);
    case Replay::EndKindOne: s.EndKind = 1; return e.token;
    case Replay::EndKindTwo: s.EndKind = 2; return e.token;
    case Replay::Variable:
      return TakeVariantVariable(Memory.text + e.aux, e.length, static_cast<int>(e.payload));
    case Replay::String:
      std::memcpy(s.TokenText, Memory.text + e.aux, e.length);
      s.TokenText[e.length] = 0;
      return TokString;
    case Replay::OtherName: return ClassifyOtherName(Memory.text + e.aux, e.length, false);
    default: return e.token;
  }
}

// A remembered token handed over as its reading handed it over: the same
// reader position, the same fields, and names of anything but keywords and
// Variant variables resolved now. An entry not known yet is read at pos.
[[gnu::always_inline]] inline Token ReplayToken(EngineStateRecord& s, const RememberedToken& e,
                                                std::uint16_t pos) {
  s.ReadPos = e.next;
  if (e.form == Replay::Token) return e.token;
  if (e.form == Replay::ShortVariable) {
    // The name and its terminator, in one store.
    std::memcpy(s.TokenName, &e.payload, sizeof e.payload);
    s.VariableIndex = static_cast<std::int16_t>(e.aux);
    s.VariableKind = 1;
    return TokVariable;
  }
  if (e.form == Replay::EndKindOne) {
    s.EndKind = 1;
    return e.token;
  }
  if (e.form == Replay::Number) {
    s.TokenNumber = std::bit_cast<double>(e.payload);
    return TokNumber;
  }
  return ReplayOther(s, e, pos);
}

// What the first reading of a name gives, remembered: the name's span and what
// the text alone tells of it.
RememberedToken RememberName(Cursor c, const char* name, std::size_t length) {
  RememberedToken e;
  e.next = c.Pos(name + length);
  e.length = static_cast<std::uint8_t>(length);
  e.aux = c.Pos(name);
  std::int16_t variable = 0;
  const Token meaning = FixedNameMeaning(name, length, NameKey(c, name, length), variable);
  if (meaning == TokVariable) {
    e.token = TokVariable;
    if (length < sizeof e.payload) {
      e.form = Replay::ShortVariable;
      e.aux = static_cast<std::uint16_t>(variable);
      char word[sizeof e.payload] = {};
      std::memcpy(word, name, length);
      std::memcpy(&e.payload, word, sizeof word);
    } else {
      e.form = Replay::Variable;
      e.payload = static_cast<std::uint64_t>(variable);
    }
  } else if (meaning != 0) {
    e.token = meaning;
    e.form = Replay::Token;
  } else {
    e.token = TokNewName;
    e.form = Replay::OtherName;
  }
  return e;
}

// The first reading at pos, inside the remembered text: read as always, and
// remembered unless it reported an error. A name is read up to its end and
// remembered by what the text alone tells of it, then handed over as every
// later reading hands it over.
[[gnu::noinline]] Token ReadAndRemember(EngineStateRecord& s, std::uint16_t pos) {
  if (s.ErrorFlag != 0) return ReadToken(s);
  const Cursor c = {Memory.text, Memory.text + Memory.length};
  const char* first = c.text + pos;
  while (first < c.end && CharKinds[static_cast<unsigned char>(*first)] == CharBlank) ++first;
  if (first < c.end && CharKinds[static_cast<unsigned char>(*first)] == CharLetter) {
    const std::size_t length = ScanName(c, first);
    if (NameGoesOn(c, first, length)) return ReadToken(s);
    Memory.at[pos] = RememberName(c, first, length);
    return ReplayToken(s, Memory.at[pos], pos);
  }
  // Whether the reading writes EndKind shows in a value it never writes.
  const std::int16_t endKindBefore = s.EndKind;
  s.EndKind = 0;
  const Token t = ReadToken(s);
  const std::int16_t written = s.EndKind;
  if (written == 0) s.EndKind = endKindBefore;
  if (s.ErrorFlag != 0) return t;
  RememberedToken e;
  e.token = t;
  e.next = s.ReadPos;
  e.form = Replay::Token;
  if (written != 0) {
    e.form = written == 1 ? Replay::EndKindOne : Replay::EndKindTwo;
  } else if (t == TokNumber) {
    e.form = Replay::Number;
    e.payload = std::bit_cast<std::uint64_t>(s.TokenNumber);
  } else if (t == TokString) {
    e.form = Replay::String;
    e.aux = c.Pos(first + 1);
    e.length = static_cast<std::uint8_t>(s.ReadPos - e.aux - 1);
  }
  Memory.at[pos] = e;
  return t;
}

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
  EngineStateRecord& s = EngineState;
  Cursor c;
  if (!CursorInside(s, c)) {
    // The end marker is read and put back.
    s.ReadPos = StepPast(s.ReadPos);
    UngetChar();
    buffer42[0] = 0;
    return 0;
  }
  const char* name = c.text + s.ReadPos;
  const std::size_t length = ScanName(c, name);
  if (NameGoesOn(c, name, length)) {
    ReportLongName(s, c, name);
  } else {
    s.ReadPos = c.Pos(name + length);
  }
  std::memcpy(buffer42, name, length);
  buffer42[length] = 0;
  return static_cast<int>(length);
}

// A name after white space (line feeds included, EndKind untouched): keyword,
// Variant variable, or whatever the control-reference resolver makes of it.
Token ClassifyName(bool declaring) {
  EngineStateRecord& s = EngineState;
  Cursor c;
  const char* p = nullptr;
  if (CursorInside(s, c)) {
    p = c.text + s.ReadPos;
    while (p < c.end && IsSpaceChar(static_cast<unsigned char>(*p))) ++p;
  }
  if (p == nullptr || p == c.end) {
    s.ReadPos = StepPast(p == nullptr ? s.ReadPos : c.Pos(p));
    ReportError(MsgIllegalIdentifier);
    return TokFailed;
  }
  if (!IsLetterChar(static_cast<unsigned char>(*p))) {
    s.ReadPos = c.Pos(p + 1);
    ReportError(MsgIllegalIdentifier);
    return TokFailed;
  }
  return ReadName(s, c, p, declaring);
}

// A number literal at ReadPos.
Token ReadNumberLiteral() {
  EngineStateRecord& s = EngineState;
  Cursor c;
  if (!CursorInside(s, c)) {
    // No digit: the end marker is read and put back, and the literal is 0.
    s.ReadPos = StepPast(s.ReadPos);
    UngetChar();
    s.TokenNumber = 0;
    return TokNumber;
  }
  return ReadNumber(s, c, c.text + s.ReadPos);
}

// A string literal after its opening quote: everything up to the next quote, at most 201 characters.
Token ReadStringLiteral() {
  EngineStateRecord& s = EngineState;
  Cursor c;
  if (!CursorInside(s, c)) {
    s.TokenText[0] = 0;
    s.ReadPos = StepPast(s.ReadPos);
    ReportError(MsgIllegalString);
    return TokFailed;
  }
  return ReadString(s, c, c.text + s.ReadPos);
}

// The next token from the text itself; the push-back slot is not looked at.
Token NextTokenByCharacters() { return ReadToken(EngineState); }

Token ReadNextToken() {
  EngineStateRecord& s = EngineState;
  const std::uint16_t pos = s.ReadPos;
  if (pos < Memory.length) return ReplayToken(s, Memory.at[pos], pos);
  return ReadToken(s);
}

Token TakeVariantVariable(const char* name, std::size_t length, int index) {
  EngineStateRecord& s = EngineState;
  for (std::size_t i = 0; i < length; ++i) s.TokenName[i] = name[i];
  s.TokenName[length] = 0;
  s.VariableIndex = static_cast<std::int16_t>(index);
  s.VariableKind = 1;
  return TokVariable;
}

bool TakeWordOnLine(const char* lowerWord) {
  EngineStateRecord& s = EngineState;
  // In place: the reader moves only when the word is there.
  const char* text = s.ScriptText;
  const unsigned end = text != nullptr ? s.ScriptLength : 0;
  unsigned p = s.ReadPos;
  while (p < end && text[p] != '\n' && IsSpaceChar(static_cast<unsigned char>(text[p]))) ++p;
  for (const char* w = lowerWord; *w != '\0'; ++w, ++p) {
    if (p >= end) return false;
    const int c = static_cast<unsigned char>(text[p]);
    const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    if (lower != static_cast<unsigned char>(*w)) return false;
  }
  if (p < end && IsIdentChar(static_cast<unsigned char>(text[p]))) return false;
  s.ReadPos = static_cast<std::uint16_t>(p);
  return true;
}
