/*
 * Checks how script text is cut into tokens: operators, keywords, names, numbers, strings, line
 * ends and comments, along with the limits on their length. Each test loads a text, calls
 * NextToken or one of the lower readers, and then looks at EngineState, where the value of a
 * token, the reader's position and the error flag are left. These fields are overwritten as
 * reading goes on, so they are checked right after the call that sets them. Error texts are taken
 * from the recorded message boxes, which pile up within a test until they are cleared.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/events.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// Reads tokens straight from a text held by the fixture, as a run would.
class TokenizerTest : public QuilmarkTest {
 protected:
  // The text is moved into the fixture because the reader is pointed at it and goes on using it
  // after this call returns.
  void Load(std::string text, bool skipping = true) {
    text_ = std::move(text);
    // Names that are neither keyword nor variable come back as TokNewName,
    // so these tests never reach the control-reference resolver.
    PointReaderAt(text_, skipping);
  }
  // The end of the text is not part of the result, so an empty text gives an empty list. The guard
  // stops after 1000 tokens, so a reader that fails to reach the end gives a wrong list instead of
  // hanging the test.
  std::vector<Token> All() {
    std::vector<Token> out;
    for (int guard = 0; guard < 1000; ++guard) {
      const Token t = NextToken();
      if (t == TokEndOfText) break;
      out.push_back(t);
    }
    return out;
  }
  // The texts of the message boxes shown so far.
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const Event& e : RecordedEventsNamed("msgbox")) out.push_back(e.Text("text"));
    return out;
  }
  std::string text_;
};

// EOS is the end of a statement, by line break or colon, not the end of the text, which All()
// leaves out.
constexpr Token EOS = TokEndOfStatement;
constexpr Token NAME = TokNewName;
constexpr Token NUM = TokNumber;

// The codes are written as numbers, so renumbering the operator tokens fails here. The longest
// operator wins: <>= is <> (110) and then = (105). A blank between two characters keeps them
// apart, so "< =" gives 106 and 105, and only < and > can begin a pair, so => stays 105 and 108.
TEST_F(TokenizerTest, OperatorsAndTheirNeighbours) {
  struct Case {
    const char* text;
    std::vector<Token> tokens;
  };
  const Case cases[] = {
      {",+-*/=^\\&()", {100, 101, 102, 103, 104, 105, 111, 113, 114, 115, 116}},
      {"< <= > >= <>", {106, 107, 108, 109, 110}},
      {"a<>b", {NAME, 110, NAME}},
      {"a< >b", {NAME, 106, 108, NAME}},
      {"< =", {106, 105}},
      {"=<", {105, 106}},
      {"=>", {105, 108}},
      {"><", {108, 106}},
      {"<>=", {110, 105}},
      {"1<2", {NUM, 106, NUM}},
  };
  for (const Case& c : cases) {
    Load(c.text);
    EXPECT_EQ(All(), c.tokens) << c.text;
    EXPECT_EQ(EngineState.ErrorFlag, 0) << c.text;
  }
}

TEST_F(TokenizerTest, KeywordsMatchInAnyLetterCase) {
  // A keyword's token is its index in KeywordTable. Code 0 is left out, as it is the value that
  // marks an empty PushedToken.
  for (int code = 1; code < KwCount_; ++code) {
    const std::string lower(KeywordTable[static_cast<std::size_t>(code)]);
    std::string upper = lower, mixed = lower;
    for (std::size_t i = 0; i < lower.size(); ++i) {
      // The cast is needed because toupper is undefined for negative values, which a plain char
      // can hold.
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(lower[i])));
      if (i % 2 == 0) mixed[i] = upper[i];
    }
    for (const std::string& spelling : {lower, upper, mixed}) {
      Load(spelling, /*skipping=*/false);
      EXPECT_EQ(NextToken(), code) << spelling;
      // Reaching the end at once shows that the first call took the whole word and left no letters
      // behind.
      EXPECT_EQ(NextToken(), TokEndOfText) << spelling;
    }
  }
  // A keyword followed by identifier characters is another name.
  for (const char* text : {"Text1", "dims", "if_", "EndIfX"}) {
    Load(text);
    EXPECT_EQ(All(), std::vector<Token>{NAME}) << text;
  }
}

// The table is searched in order and letter case is ignored, so beta matches both Beta and BETA
// and gets index 1, the earlier one. TokenName keeps the spelling of the script, ALPHA, not that
// of the table.
TEST_F(TokenizerTest, VariantVariablesAreFoundLetterCaseAside) {
  VariableTable.variants = {{"alpha", ""}, {"Beta", ""}, {"BETA", ""}};
  Load("ALPHA beta x", /*skipping=*/true);
  EXPECT_EQ(NextToken(), TokVariable);
  EXPECT_EQ(EngineState.VariableIndex, 0);
  EXPECT_EQ(EngineState.VariableKind, 1);
  EXPECT_STREQ(EngineState.TokenName, "ALPHA");
  EXPECT_EQ(NextToken(), TokVariable);
  EXPECT_EQ(EngineState.VariableIndex, 1);  // the first match wins
  EXPECT_EQ(NextToken(), TokNewName);
  // The table is shared with the other tests. The checks above are all EXPECT, so this line is
  // reached even when one of them fails.
  VariableTable.variants.clear();
}

// A literal takes digits and at most one point. In 1.2.3 the second point ends the first number
// and begins the next, giving 1.2 and 0.3, and a point alone counts as 0. The values are compared
// exactly, so the conversion must give the same double as the C++ literal.
TEST_F(TokenizerTest, NumberLiterals) {
  struct Case {
    const char* text;
    std::vector<double> values;  // one TokNumber per value; names in between are not listed
  };
  const Case cases[] = {
      {"12", {12}},           {".5", {0.5}},  {"1.", {1}},  {".", {0}},
      {"1.2.3", {1.2, 0.3}},  {"0.1", {0.1}}, {"007", {7}}, {"123456789012345678", {123456789012345678.0}},
      {"3.14159", {3.14159}}, {"1e5", {1}},  // no exponent in a literal: 1 then the name e5
  };
  for (const Case& c : cases) {
    Load(c.text);
    std::vector<double> got;
    for (Token t = NextToken(); t != TokEndOfText; t = NextToken()) {
      if (t == TokNumber) got.push_back(EngineState.TokenNumber);
    }
    EXPECT_EQ(got, c.values) << c.text;
    EXPECT_EQ(EngineState.ErrorFlag, 0) << c.text;
  }
  Load("12abc");
  EXPECT_EQ(All(), (std::vector<Token>{NUM, NAME}));
}

// A number may have 41 characters. Too long a number still comes back as TokNumber, with the value
// of the characters that were kept: a 2 and 40 zeros make 2e40, and the three fives are read but
// not used, so the plus sign is next.
TEST_F(TokenizerTest, NumberLiteralLimit) {
  const std::string digits41(41, '1');
  Load(digits41);
  EXPECT_EQ(NextToken(), TokNumber);
  EXPECT_EQ(EngineState.ErrorFlag, 0);
  EXPECT_EQ(EngineState.TokenNumber, std::stod(digits41));

  // Every further character is dropped with one report; reading goes on to the end of the literal.
  Load("2" + std::string(40, '0') + "555+");
  EXPECT_EQ(NextToken(), TokNumber);
  EXPECT_EQ(EngineState.TokenNumber, 2e40);
  EXPECT_EQ(EngineState.ErrorFlag, 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Number too large in line 1"});
  EngineState.ErrorFlag = 0;
  EXPECT_EQ(NextToken(), TokPlus);
}

TEST_F(TokenizerTest, IdentifierLimit) {
  const std::string name41 = "a" + std::string(40, 'b');
  Load(name41 + " ");
  EXPECT_EQ(NextToken(), TokNewName);
  EXPECT_EQ(EngineState.ErrorFlag, 0);

  // Room for the 41 characters of the longest name and the closing zero. ReadIdentifier is not
  // told the size, so a smaller array would be overrun.
  char buffer[42];
  Load(name41 + "cd");
  ReadIdentifier(buffer);
  EXPECT_EQ(std::string(buffer), name41);
  EXPECT_EQ(EngineState.ErrorFlag, 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Identifier too long in line 1"});
  // The reader stands just behind the stored characters.
  EXPECT_EQ(EngineState.ReadPos, 41);

  // An empty run of identifier characters gives an empty name and reads nothing.
  Load("+x");
  ReadIdentifier(buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(EngineState.ReadPos, 0);
}

// ClassifyName is called directly because NextToken would take the 1 as the start of a number. The
// blanks in front are passed over and are not what is refused.
TEST_F(TokenizerTest, ClassifyNameNeedsALetter) {
  Load("  1abc", /*skipping=*/true);
  EXPECT_EQ(ClassifyName(true), TokFailed);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Illegal identifier in line 1"});
}

// A string may hold 201 characters. One more gives TokFailed, where a number that is too long
// still gives its token. Two quotes in a row don't stand for a quote: the first closes one string
// and the second opens the next, so the text in the middle comes back as two strings.
TEST_F(TokenizerTest, StringLiterals) {
  const std::string s201(201, 'x');
  Load("\"" + s201 + "\"");
  EXPECT_EQ(NextToken(), TokString);
  EXPECT_EQ(std::string(EngineState.TokenText), s201);
  EXPECT_EQ(EngineState.ErrorFlag, 0);

  // Line breaks and every other byte are taken as they are; there is no escape.
  Load("\"a\r\nb\xff\x80'c\"\"d\"");
  EXPECT_EQ(NextToken(), TokString);
  EXPECT_EQ(std::string(EngineState.TokenText), "a\r\nb\xff\x80'c");
  EXPECT_EQ(NextToken(), TokString);
  EXPECT_STREQ(EngineState.TokenText, "d");

  Load("\"" + s201 + "y\"");
  EXPECT_EQ(NextToken(), TokFailed);
  EXPECT_EQ(Messages(), std::vector<std::string>{"String too long in line 1"});

  // Messages() returns every box since the last clearing, so the "String too long" box has to go
  // before the next check.
  ClearRecordedEvents();
  Load("x = \"open");
  EXPECT_EQ(NextToken(), TokNewName);
  EXPECT_EQ(NextToken(), TokEqual);
  EXPECT_EQ(NextToken(), TokFailed);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Illegal string in line 1"});
}

TEST_F(TokenizerTest, CharactersThatStartNoToken) {
  for (const char* text : {"%", "!", "[", "]", "_", "#", ";", "?", "\x01", "\x80", "\xff"}) {
    ClearRecordedEvents();
    // The 5 shows that reading goes on just behind the refused character: one character is
    // consumed, and the next token is a number.
    Load(std::string(text) + "5");
    EXPECT_EQ(NextToken(), TokInvalid) << int(static_cast<unsigned char>(text[0]));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Syntax error in line 1"});
    EXPECT_EQ(EngineState.ReadPos, 1);  // consumed
    EngineState.ErrorFlag = 0;
    EXPECT_EQ(NextToken(), TokNumber);
  }
}

// EndKind is 1 for a line break and 2 for a colon. Breaks, blank lines and comments in a row make
// a single end of statement, and none at all if no token follows. Colons are not merged: "a::b"
// gives two ends, and "a:" before a line break gives one of each kind.
TEST_F(TokenizerTest, LineEndsCommentsAndEndKind) {
  struct Case {
    const char* text;
    std::vector<Token> tokens;
    std::vector<int> endKinds;  // EndKind right after each TokEndOfStatement, in order
  };
  const Case cases[] = {
      {"", {}, {}},
      {"  \r\n\t\r\n ' only a comment\r\n'another", {}, {}},
      {"\r\n\r\n' top\r\nx", {EOS, NAME}, {1}},
      {"x = 1 ' note\r\ny = 2", {NAME, 105, NUM, EOS, NAME, 105, NUM}, {1}},
      {"a = 1: b = 2", {NAME, 105, NUM, EOS, NAME, 105, NUM}, {2}},
      {"a:\r\nb", {NAME, EOS, EOS, NAME}, {2, 1}},
      {"a::b", {NAME, EOS, EOS, NAME}, {2, 2}},
      {"a\r\n\r\n   \r\n' c1\r\n  ' c2\r\n\r\nb", {NAME, EOS, NAME}, {1}},
      {"a\r\n", {NAME}, {}},
      {"a 'x\r\n'y\r\n", {NAME}, {}},
      {"a\rb", {NAME, NAME}, {}},  // CR alone is white space
  };
  for (const Case& c : cases) {
    Load(c.text);
    std::vector<Token> got;
    std::vector<int> kinds;
    for (Token t = NextToken(); t != TokEndOfText; t = NextToken()) {
      got.push_back(t);
      // Noted before the next token is read, since a later end of statement overwrites it.
      if (t == TokEndOfStatement) kinds.push_back(EngineState.EndKind);
      if (got.size() > 50) break;
    }
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_EQ(kinds, c.endKinds) << c.text;
    EXPECT_EQ(EngineState.ErrorFlag, 0) << c.text;
  }
}

TEST_F(TokenizerTest, EndOfTextRepeatsAndCharReadersStepPastTheEnd) {
  Load("ab");
  EXPECT_EQ(NextChar(), 'a');
  EXPECT_EQ(PeekChar(), 'b');
  EXPECT_EQ(NextChar(), 'b');
  EXPECT_EQ(PeekChar(), EndOfTextChar);
  // Reading at the end still moves the position, from 2 to 3 here, so that UngetChar can take back
  // one step after any NextChar without asking whether the end was reached.
  EXPECT_EQ(NextChar(), EndOfTextChar);
  EXPECT_EQ(EngineState.ReadPos, 3);
  UngetChar();
  EXPECT_EQ(EngineState.ReadPos, 2);

  Load("x");
  EXPECT_EQ(NextToken(), TokNewName);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextToken(), TokEndOfText);

  // Byte 255 is a character, not the end marker.
  Load("\"\xff\"");
  EXPECT_EQ(NextToken(), TokString);
  EXPECT_EQ(static_cast<unsigned char>(EngineState.TokenText[0]), 255);
}

// A pushed token is handed over before the text is looked at, and the slot goes back to 0, which
// means empty. The text does not move meanwhile, so the plus sign is still the next token.
TEST_F(TokenizerTest, PushBackSlotHoldsOneToken) {
  Load("1 + 2");
  EXPECT_EQ(NextToken(), TokNumber);
  EngineState.PushedToken = TokComma;
  EngineState.PushedToken = TokRParen;  // a second store replaces the first
  EXPECT_EQ(NextToken(), TokRParen);
  EXPECT_EQ(EngineState.PushedToken, 0);
  EXPECT_EQ(NextToken(), TokPlus);
}

// While skipping, a reference falls apart into its pieces. A point with no digits reads as the
// number 0, so .Caption gives a number and a name, and .Text a number and the keyword.
TEST_F(TokenizerTest, SkippedReferencesAreOrdinaryTokens) {
  Load("Forms(0).Caption = Text1.Text");
  EXPECT_EQ(All(), (std::vector<Token>{NAME, 115, NUM, 116, NUM, NAME, 105, NAME, NUM, KwText}));
  EXPECT_EQ(EngineState.ErrorFlag, 0);
}

// All 256 byte values are tried. Bytes from 128 up belong to no class, so accented letters can't
// be part of a name, and the end marker must not count as a letter or as white space.
TEST(CharClassTableTest, Classes) {
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    const bool space = c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
    EXPECT_EQ(IsLetterChar(c), letter) << c;
    EXPECT_EQ(IsDigitChar(c), digit) << c;
    EXPECT_EQ(IsSpaceChar(c), space) << c;
    EXPECT_EQ(IsIdentChar(c), letter || digit || c == '_') << c;
    if (c >= 128) {
      EXPECT_EQ(CharClassTable[static_cast<std::size_t>(c)], 0) << c;
    }
  }
  EXPECT_FALSE(IsLetterChar(EndOfTextChar));
  EXPECT_FALSE(IsSpaceChar(EndOfTextChar));
}

TEST(NamesEqualTest, LetterCaseAside) {
  EXPECT_TRUE(NamesEqual("Text1", "TEXT1"));
  EXPECT_TRUE(NamesEqual("", ""));
  EXPECT_FALSE(NamesEqual("a", "ab"));
  EXPECT_FALSE(NamesEqual("a_", "a"));
  // These two differ by the same single bit as a capital and its small letter, so folding by that
  // bit without first checking for a letter would make them equal.
  EXPECT_FALSE(NamesEqual("[", "{"));  // only letters fold
}

}  // namespace
