// Names and blanks read in place inside the text must come out as reading them
// character by character does: same token, same reader position, same errors.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// Feeds short texts to the tokenizer's entry points and compares the token, ReadPos, EndKind and
// ErrorFlag left in the global EngineState with values written out by hand or worked out by a
// plain table walk. Load must run before each fresh text, because readings carry on from wherever
// the last one stopped. The variable test also fills the global VariableTable, and the last test
// calls NamesEqual directly without the reader.
class NameReadingTest : public QuilmarkTest {
 protected:
  void Load(const std::string& text, bool skipping = true) {
    // The text is copied into the member so that its characters outlive this call, and tests can
    // go on reading them through text_.
    text_ = text;
    PointReaderAt(text_, skipping);
    // Later tokens leave EndKind as the last line end or colon set it, so a value from the
    // preceding text would show up in the next case.
    EngineState.EndKind = 0;
  }
  std::string text_;
};

TEST_F(NameReadingTest, IdentifierLimitInsideAndAtTheEndOfTheText) {
  for (const int length : {1, 40, 41, 42, 43}) {
    for (const char* ending : {"", " ", "=", "\n", "\xe9"}) {
      const std::string name(static_cast<std::size_t>(length), 'q');
      const std::string text = name + ending;
      const bool tooLong = length > MaxNameLength;
      // An overlong name is cut at MaxNameLength, and the reader stands on the first character
      // that did not fit.
      const std::uint16_t stop = static_cast<std::uint16_t>(tooLong ? MaxNameLength : length);

      // Both readers keep the same characters and stop at the same place.
      char a[MaxNameLength + 1];
      char b[MaxNameLength + 1];
      Load(text);
      const int kept = ReadIdentifierLength(a);
      // Position and error are saved here because the second reading writes to the same
      // EngineState.
      const std::uint16_t posA = EngineState.ReadPos;
      const int errA = EngineState.ErrorFlag;
      Load(text);
      ReadIdentifier(b);
      EXPECT_EQ(kept, static_cast<int>(stop)) << text;
      EXPECT_EQ(std::strlen(a), static_cast<std::size_t>(kept)) << text;
      EXPECT_STREQ(a, b) << text;
      EXPECT_EQ(posA, stop) << text;
      EXPECT_EQ(EngineState.ReadPos, stop) << text;
      EXPECT_EQ(errA != 0, tooLong) << text;
      EXPECT_EQ(EngineState.ErrorFlag, errA) << text;

      // Through the tokenizer, with blanks before the name.
      Load(" \t" + text);
      EXPECT_EQ(NextToken(), TokNewName) << text;
      // The 2 stands for the space and the tab before the name. A name that is too long still
      // gives TokNewName, with the error flag set beside it.
      EXPECT_EQ(EngineState.ReadPos, stop + 2) << text;
      EXPECT_EQ(EngineState.ErrorFlag != 0, tooLong) << text;
    }
  }
}

TEST_F(NameReadingTest, BlanksLineEndsAndWhatFollowsThem) {
  constexpr Token EOS = TokEndOfStatement;
  constexpr Token EOT = TokEndOfText;
  struct Step {
    Token token;
    std::uint16_t readPos;
    std::uint8_t endKind;
  };
  struct Case {
    const char* text;
    std::vector<Step> steps;
  };
  // In " \t\n  x" the line end is at 2 and x at 5, so the first token stops at 5 and the name at
  // 6, with EndKind still 1. A colon takes no blanks along: " : x" stops at 2, right behind it.
  const Case cases[] = {
      {"  x", {{TokNewName, 3, 0}, {EOT, 4, 0}}},
      {"\t\v\f\rx 1", {{TokNewName, 5, 0}, {TokNumber, 7, 0}, {EOT, 8, 0}}},
      {" \t\n  x", {{EOS, 5, 1}, {TokNewName, 6, 1}}},
      {"x \r\n .5", {{TokNewName, 1, 0}, {EOS, 5, 1}, {TokNumber, 7, 1}}},
      {"   ", {{EOT, 4, 0}, {EOT, 5, 0}}},
      {"  ' note\n x", {{EOS, 10, 1}, {TokNewName, 11, 1}}},
      {" : x", {{EOS, 2, 2}, {TokNewName, 4, 2}}},
      {" 12 +y", {{TokNumber, 3, 0}, {TokPlus, 5, 0}, {TokNewName, 6, 0}}},
      {"  \"a\"", {{TokString, 5, 0}}},
  };
  // A line end takes the blanks behind it along; each read at the end steps one further.
  for (const Case& c : cases) {
    Load(c.text);
    for (const Step& step : c.steps) {
      EXPECT_EQ(NextToken(), step.token) << c.text;
      EXPECT_EQ(EngineState.ReadPos, step.readPos) << c.text;
      EXPECT_EQ(EngineState.EndKind, step.endKind) << c.text;
      EXPECT_EQ(EngineState.ErrorFlag, 0) << c.text;
    }
  }
}

TEST_F(NameReadingTest, VariablesAreTheFirstMatchOfTheirLength) {
  // The expected indexes count from 0, so the table must hold nothing but the names added here.
  VariableTable.variants.clear();
  for (const char* name : {"ab", "A", "a", "AB", "abc_1"}) VariableTable.variants.push_back({name, ""});
  struct Case {
    const char* text;
    Token token;
    int index;
  };
  // "a" gives 1, not 2, because "A" stands earlier in the table and letter case is ignored. "abc"
  // matches nothing, since a mere prefix of "abc_1" does not count.
  const Case cases[] = {
      {"a", TokVariable, 1},   {"A ", TokVariable, 1},  {"aB=", TokVariable, 0}, {"ABC_1", TokVariable, 4},
      {"abc", TokNewName, -1}, {"ab_", TokNewName, -1}, {"b", TokNewName, -1},   {"abc_1x", TokNewName, -1},
  };
  for (const Case& c : cases) {
    Load(c.text);
    // Without this reset, an index left by the preceding case could pass for a match.
    EngineState.VariableIndex = -1;
    EXPECT_EQ(NextToken(), c.token) << c.text;
    if (c.index >= 0) {
      EXPECT_EQ(EngineState.VariableIndex, c.index) << c.text;
      // TokenName must hold the spelling of the text, not of the table: "aB=" finds the entry "ab"
      // but leaves "aB".
      std::string read(c.text);
      read = read.substr(0, read.find_first_of(" ="));
      EXPECT_STREQ(EngineState.TokenName, read.c_str()) << c.text;
    }
    // The whole text is looked up here, ending included, so "aB=" is passed with its "=". Only
    // agreement of the two lookups is checked, not a particular index.
    EXPECT_EQ(FindVariantVariableKey(text_.c_str(), std::strlen(text_.c_str()),
                                     FoldedNameKey(text_.c_str(), std::strlen(text_.c_str()))),
              FindVariantVariable(text_.c_str()))
        << c.text;
  }
  VariableTable.variants.clear();
}

// The keyword of a name by walking the whole table, letter case aside; 0 when none.
Token WalkKeywords(const std::string& name) {
  // Codes start at 1, which leaves 0 free to mean that no keyword matched.
  for (int code = 1; code < KwCount_; ++code) {
    const std::string_view kw = KeywordTable[static_cast<std::size_t>(code)];
    if (kw.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < kw.size() && same; ++i) {
      // Only the name is lowered, so a match relies on the table being in lower case. The cast
      // keeps bytes above 127 from reaching tolower as negative values.
      same = std::tolower(static_cast<unsigned char>(name[i])) == kw[i];
    }
    if (same) return static_cast<Token>(code);
  }
  return 0;
}

TEST_F(NameReadingTest, KeywordsWithOneCharacterChangedToANeighbourInCode) {
  // Characters one bit (the case bit among them) away from a keyword's letters,
  // and the identifier characters that are no letters.
  for (int code = 1; code < KwCount_; ++code) {
    const std::string kw(KeywordTable[static_cast<std::size_t>(code)]);
    // The first character stays as it is, so that the text still starts with a letter and is read
    // as a name.
    for (std::size_t at = 1; at < kw.size(); ++at) {
      std::vector<char> swaps = {'_', '0', '9'};
      for (const unsigned bit : {0x01u, 0x02u, 0x20u, 0x40u}) {
        // For 'a' (0x61), bit 0x02 gives 'c' and bit 0x20 gives 'A', which still spells the
        // keyword.
        swaps.push_back(static_cast<char>(static_cast<unsigned char>(kw[at]) ^ bit));
      }
      for (const char swap : swaps) {
        // Any other character would end the name early, and the token would no longer be that of
        // the whole name.
        if (!IsIdentChar(static_cast<unsigned char>(swap))) continue;
        std::string name = kw;
        name[at] = swap;
        const Token expected = WalkKeywords(name);
        Load(name + " ");
        EXPECT_EQ(NextToken(), expected != 0 ? expected : TokNewName) << name;
      }
    }
  }
}

TEST_F(NameReadingTest, EveryOtherCharacterCodeBeforeAName) {
  struct Known {
    char c;
    Token token;
  };
  const Known known[] = {{',', TokComma},   {'+', TokPlus},          {'-', TokMinus},  {'*', TokTimes},
                         {'/', TokDivide},  {'=', TokEqual},         {'^', TokPower},  {'\\', TokIntDivide},
                         {'&', TokConcat},  {'(', TokLParen},        {')', TokRParen}, {'<', TokLess},
                         {'>', TokGreater}, {':', TokEndOfStatement}};
  for (int code = 1; code < 256; ++code) {
    const unsigned char c = static_cast<unsigned char>(code);
    // These characters start a name, number, string or comment, or are blanks, so they do not
    // stand as a token of their own.
    if (IsLetterChar(c) || IsDigitChar(c) || IsSpaceChar(c) || c == '.' || c == '"' || c == '\'') continue;
    Token expected = TokInvalid;
    for (const Known& k : known) {
      if (static_cast<unsigned char>(k.c) == c) expected = k.token;
    }
    // With nothing behind it, '<' or '>' has to look for a second character at the end of the
    // text. With "x" behind, that character must be left unread, so the position is 1 both times.
    for (const char* behind : {"x", ""}) {
      Load(std::string(1, static_cast<char>(c)) + behind);
      EXPECT_EQ(NextToken(), expected) << code;
      EXPECT_EQ(EngineState.ReadPos, 1) << code;
      EXPECT_EQ(EngineState.ErrorFlag != 0, expected == TokInvalid) << code;
    }
  }
}

TEST(NameEqualityTest, OnlyLettersFold) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Pairs such as "@" (0x40) and "`" (0x60) differ only in bit 0x20, just as 'A' and 'a' do, so
  // folding by that bit alone would wrongly make them equal.
  const Case cases[] = {
      {"abc", "abc", true}, {"aBc", "AbC", true}, {"a", "", false},        {"", "a", false},
      {"@", "`", false},    {"[", "{", false},    {"_", "\x7f", false},    {"^", "~", false},
      {"z1", "Z1", true},   {"a1", "a2", false},  {"\xc9", "\xe9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    // The swapped order matters for "a" against "": a comparison that stops at the end of one name
    // only would fail in one direction.
    EXPECT_EQ(NamesEqual(c.b, c.a), c.equal) << c.a << " " << c.b;
  }
}

}  // namespace
