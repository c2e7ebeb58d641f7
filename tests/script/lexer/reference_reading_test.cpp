// The tokenizer reads from a cursor into the text, several characters at a
// time. Whatever it reads must come out exactly as the rules read the text one
// character at a time with NextChar, PeekChar and UngetChar: the same tokens,
// reader positions, line-end kinds, names, numbers, literal texts, variables,
// error messages and error positions, for any text and from any position,
// beyond the end of the text included.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/events.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"

namespace {

// The rules read literally, one character at a time. Names are classified as
// in code that is passed over: keyword, Variant variable, else a new name.
namespace rules {

int ReadIdentifier(char* buffer) {
  int stored = 0;
  for (;;) {
    const int c = NextChar();
    if (!IsIdentChar(c)) break;
    if (stored == MaxNameLength) {
      ReportError("Identifier too long");
      break;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  UngetChar();
  return stored;
}

Token ClassifyName() {
  int c = NextChar();
  while (IsSpaceChar(c)) c = NextChar();
  if (!IsLetterChar(c)) {
    ReportError("Illegal identifier");
    return TokFailed;
  }
  UngetChar();
  char name[MaxNameLength + 1];
  ReadIdentifier(name);
  for (int code = 1; code < KwCount_; ++code) {
    if (NamesEqual(name, std::string(KeywordTable[static_cast<std::size_t>(code)]).c_str()))
      return static_cast<Token>(code);
  }
  const int index = FindVariantVariable(name);
  if (index >= 0) {
    std::strcpy(EngineState.TokenName, name);
    EngineState.VariableIndex = static_cast<std::int16_t>(index);
    EngineState.VariableKind = 1;
    return TokVariable;
  }
  return TokNewName;
}

Token ReadNumberLiteral() {
  char buffer[MaxNameLength + 1];
  int stored = 0;
  bool point = false;
  for (int c = NextChar();; c = NextChar()) {
    if (c == '.' && !point) {
      point = true;
    } else if (!IsDigitChar(c)) {
      break;
    }
    if (stored < MaxNameLength) {
      buffer[stored++] = static_cast<char>(c);
    } else {
      ReportError("Number too large");
    }
  }
  UngetChar();
  // Digits before the point are the integer part, those after it the fraction.
  std::string normal = "0" + std::string(buffer, static_cast<std::size_t>(stored));
  if (normal.back() == '.') normal += "0";
  double value = 0;
  std::from_chars(normal.data(), normal.data() + normal.size(), value, std::chars_format::fixed);
  EngineState.TokenNumber = value;
  return TokNumber;
}

Token ReadStringLiteral() {
  char* text = EngineState.TokenText;
  int stored = 0;
  for (;;) {
    const int c = NextChar();
    if (c == EndOfTextChar) {
      text[stored] = 0;
      ReportError("Illegal string");
      return TokFailed;
    }
    if (c == '"') break;
    if (stored == MaxTextLength) {
      text[stored] = 0;
      ReportError("String too long");
      return TokFailed;
    }
    text[stored++] = static_cast<char>(c);
  }
  text[stored] = 0;
  return TokString;
}

Token NextToken() {
  bool lineEnded = false;
  int c = NextChar();
  for (;;) {
    while (IsSpaceChar(c)) {
      if (c == '\n') {
        lineEnded = true;
        EngineState.EndKind = 1;
      }
      c = NextChar();
    }
    if (c != '\'') break;
    do {
      c = NextChar();
    } while (c != '\n' && c != EndOfTextChar);
    if (c == EndOfTextChar) break;
    lineEnded = true;
    EngineState.EndKind = 1;
    c = NextChar();
  }
  if (c == EndOfTextChar) return TokEndOfText;
  if (lineEnded) {
    UngetChar();
    return TokEndOfStatement;
  }
  if (IsLetterChar(c)) {
    UngetChar();
    return ClassifyName();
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
    case ':': EngineState.EndKind = 2; return TokEndOfStatement;
    default: ReportError("Syntax error"); return TokInvalid;
  }
}

}  // namespace rules

// Everything one reading leaves behind.
struct Step {
  Token token = 0;
  std::uint16_t pos = 0;
  std::int16_t endKind = 0;
  std::int16_t error = 0;
  std::string name;
  std::uint64_t numberBits = 0;
  std::string text;
  std::int16_t variable = -1;
  std::string events;  // the message boxes and caret positions of the reports

  bool operator==(const Step&) const = default;
};

std::string Describe(const Step& s) {
  std::ostringstream out;
  out << "token " << s.token << " pos " << s.pos << " end " << s.endKind << " error " << s.error << " name '"
      << s.name << "' number " << s.numberBits << " text '" << s.text << "' variable " << s.variable
      << " events " << s.events;
  return out.str();
}

// The readers compared, each by its own entry point and by the rules.
enum class Reader { Token, Identifier, Name, Number, String };
struct ReaderCase {
  const char* what;
  Reader reader;
};
const ReaderCase Readers[] = {{"NextToken", Reader::Token},
                              {"ReadIdentifier", Reader::Identifier},
                              {"ClassifyName", Reader::Name},
                              {"ReadNumberLiteral", Reader::Number},
                              {"ReadStringLiteral", Reader::String}};

class ReferenceReadingTest : public QuilmarkTest {
 protected:
  // Points the reader at text, in a buffer of exactly its length so that a
  // look past its end is caught by the sanitizers.
  void Load(const std::string& text) {
    buffer_.assign(text.begin(), text.end());
    EngineState.ScriptText = buffer_.empty() ? nullptr : buffer_.data();
    EngineState.ScriptLength = static_cast<std::uint16_t>(buffer_.size());
    EngineState.PushedToken = 0;
    EngineState.SkipMode = 1;
  }

  static Step ReadOne(Reader reader, bool byRules) {
    std::memset(EngineState.TokenName, 0, sizeof EngineState.TokenName);
    std::memset(EngineState.TokenText, 0, sizeof EngineState.TokenText);
    EngineState.TokenNumber = 0;
    EngineState.VariableIndex = -1;
    ClearRecordedEvents();
    Step s;
    char identifier[MaxNameLength + 1] = {};
    switch (reader) {
      case Reader::Token: s.token = byRules ? rules::NextToken() : NextToken(); break;
      case Reader::Identifier:
        s.token = static_cast<Token>(byRules ? rules::ReadIdentifier(identifier)
                                             : ReadIdentifierLength(identifier));
        s.name = identifier;
        break;
      case Reader::Name: s.token = byRules ? rules::ClassifyName() : ClassifyName(true); break;
      case Reader::Number: s.token = byRules ? rules::ReadNumberLiteral() : ReadNumberLiteral(); break;
      case Reader::String: s.token = byRules ? rules::ReadStringLiteral() : ReadStringLiteral(); break;
    }
    s.pos = EngineState.ReadPos;
    s.endKind = EngineState.EndKind;
    s.error = EngineState.ErrorFlag;
    s.name += EngineState.TokenName;
    std::memcpy(&s.numberBits, &EngineState.TokenNumber, sizeof s.numberBits);
    s.text = EngineState.TokenText;
    s.variable = EngineState.VariableIndex;
    for (const Event& e : RecordedEvents()) {
      if (e.name == "msgbox") s.events += "[" + e.Text("text") + "]";
      if (e.name == "caret") s.events += "@" + std::to_string(e.Number("pos"));
    }
    return s;
  }

  // One reader from one position, with and without an error reported before.
  void ExpectSameFrom(const std::string& text, Reader reader, const char* what, std::uint16_t from) {
    for (const std::int16_t errorBefore : {0, 1}) {
      Step got[2];
      for (const bool byRules : {false, true}) {
        Load(text);
        EngineState.ReadPos = from;
        EngineState.ErrorFlag = errorBefore;
        EngineState.EndKind = 0;
        got[byRules ? 1 : 0] = ReadOne(reader, byRules);
      }
      ASSERT_EQ(got[0], got[1]) << what << " from " << from << " of '" << Escaped(text) << "' error before "
                                << errorBefore << "\ntokenizer: " << Describe(got[0])
                                << "\nrules:     " << Describe(got[1]);
    }
  }

  // The whole text token by token, up to the first error.
  void ExpectSameTokens(const std::string& text) {
    std::vector<Step> got[2];
    for (const bool byRules : {false, true}) {
      Load(text);
      EngineState.ReadPos = 0;
      EngineState.ErrorFlag = 0;
      EngineState.EndKind = 0;
      for (int i = 0; i < 400; ++i) {
        const Step s = ReadOne(Reader::Token, byRules);
        got[byRules ? 1 : 0].push_back(s);
        if (s.token == TokEndOfText || s.error != 0) break;
      }
    }
    ASSERT_EQ(got[0].size(), got[1].size()) << Escaped(text);
    for (std::size_t i = 0; i < got[0].size(); ++i) {
      ASSERT_EQ(got[0][i], got[1][i])
          << Escaped(text) << "\nstep " << i << "\ntokenizer: " << Describe(got[0][i])
          << "\nrules:     " << Describe(got[1][i]);
    }
  }

  static std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u > 126) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", u);
        out += hex;
      } else {
        out += c;
      }
    }
    return out;
  }

  std::vector<char> buffer_;
};

// Texts at the edges of every reader: longest names, literals and strings,
// blanks and comments before the end, errors next to white space.
const std::vector<std::string>& EdgeTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t = {
        "",           " ",     "\n",     "\r\n \t",  "x",       "ab12_ c", "' c",      "' c\n",
        "a 'c\n\n b", "1.2.3", ".",      "12abc",    "\"ab",    "\"a\"\"", "\"  ",     "x  %",
        "<>=<",       "> =",   "a:\n:b", "\xe9\xff", "Dim  \n", "  \n  1", "\"\n\n\"", "x\x0b\x0c:"};
    for (const int n : {40, 41, 42, 43}) {
      t.push_back(std::string(static_cast<std::size_t>(n), 'n'));
      t.push_back(std::string(static_cast<std::size_t>(n), 'n') + "  ");
      t.push_back(std::string(static_cast<std::size_t>(n), '7') + ".5 ");
      t.push_back("." + std::string(static_cast<std::size_t>(n), '3'));
    }
    for (const int n : {15, 16, 22, 23}) t.push_back("0." + std::string(static_cast<std::size_t>(n), '9'));
    // Few digits far behind the point: one division is exact only up to 1e22.
    for (const int zeros : {20, 21, 22}) {
      for (const char* digits : {"1", "3", "7", "123", "4503599627370497"}) {
        t.push_back("0." + std::string(static_cast<std::size_t>(zeros), '0') + digits);
      }
    }
    t.push_back("9007199254740993 9007199254740992.5 123456789012345.6");
    for (const int n : {200, 201, 202, 203}) {
      t.push_back("\"" + std::string(static_cast<std::size_t>(n), 's') + "\"");
      t.push_back("\"" + std::string(static_cast<std::size_t>(n), ' '));
    }
    return t;
  }();
  return texts;
}

TEST_F(ReferenceReadingTest, EveryReaderFromEveryPositionOfTheEdgeTexts) {
  VariableTable.variants = {{"x", ""}, {"ab12_", ""}};
  for (const ReaderCase& r : Readers) {
    for (const std::string& text : EdgeTexts()) {
      for (std::size_t from = 0; from <= text.size() + 2; ++from) {
        ExpectSameFrom(text, r.reader, r.what, static_cast<std::uint16_t>(from));
      }
    }
  }
  VariableTable.variants.clear();
}

TEST_F(ReferenceReadingTest, TheLastPositionsOfTheLongestText) {
  // The reader's position is 16-bit: past the end of the longest text it stops
  // at the top of its range, and stepping back from there is exact.
  const std::string text(0xFFFF, ' ');
  for (const ReaderCase& r : Readers) {
    for (const std::uint16_t from : {0xFFFD, 0xFFFE, 0xFFFF}) ExpectSameFrom(text, r.reader, r.what, from);
  }
}

// Random texts from the pieces a script is made of, read token by token.
TEST_F(ReferenceReadingTest, RandomTextsReadAsTheRulesReadThem) {
  VariableTable.variants = {{"x", ""}, {"Total", ""}, {"abcdefghij", ""}};
  const char* pieces[] = {
      "x",    "Total", "If",     "Then",        "abcdefghij", "ABCDEFGHIJK", "q", "Qz_9", "1",  "42",
      "3.25", ".5",    "1e5",    "\"a b\"",     "\"\"",       "\"'\"",       "<", "<=",   "<>", ">",
      ">=",   "=",     "+",      "\\",          "&",          "(",           ")", ",",    ":",  "!",
      ".",    " ",     "\t",     "\n",          "\r\n",       "' note\n",    "'", "\xe9", "%",  "\x0b",
      "\"",   "_",     "000000", "12345678901", "\x7f",       "\x00"};
  std::mt19937 random(71);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(1, 40);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int n = count(random);
    for (int k = 0; k < n; ++k) {
      const char* piece = pieces[pick(random)];
      text += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    ExpectSameTokens(text);
    // And every reader from a few positions inside it.
    for (int k = 0; k < 3; ++k) {
      const auto from = static_cast<std::uint16_t>(random() % (text.size() + 2));
      const ReaderCase& r = Readers[random() % std::size(Readers)];
      ExpectSameFrom(text, r.reader, r.what, from);
    }
  }
  VariableTable.variants.clear();
}

}  // namespace
