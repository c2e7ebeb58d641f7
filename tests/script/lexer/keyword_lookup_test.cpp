// The grouped keyword lookup and the number literal shortcut must answer as a
// walk over the keyword table and a general decimal reading would.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class KeywordLookupTest : public QuilmarkTest {
 protected:
  // The token of one text read alone, names passed over as in skipped code.
  Token FirstToken(const std::string& text) {
    text_ = text;
    PointReaderAt(text_, true);
    return NextToken();
  }
  std::string text_;
};

// The keyword of a name by walking the whole table, letter case aside; 0 when none.
Token WalkKeywordTable(const std::string& name) {
  for (int code = 1; code < KwCount_; ++code) {
    const std::string_view kw = KeywordTable[static_cast<std::size_t>(code)];
    if (kw.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < kw.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) == kw[i];
    }
    if (same) return static_cast<Token>(code);
  }
  return 0;
}

TEST_F(KeywordLookupTest, EveryKeywordAndItsNearMissesAnswerAsTheTableWalk) {
  std::mt19937 rng(53);
  std::vector<std::string> names;
  for (int code = 1; code < KwCount_; ++code) {
    const std::string kw(KeywordTable[static_cast<std::size_t>(code)]);
    std::string mixed = kw;
    for (char& c : mixed) {
      if (rng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    names.push_back(kw);
    names.push_back(mixed);
    names.push_back(kw.substr(0, kw.size() - 1));  // a prefix
    names.push_back(kw + "s");                     // one letter longer
    names.push_back(kw + "1");
    names.push_back(kw + "_");
    std::string changed = kw;
    changed.back() = changed.back() == 'z' ? 'a' : static_cast<char>(changed.back() + 1);
    names.push_back(changed);
    std::string first = kw;
    first[0] = first[0] == 'z' ? 'a' : static_cast<char>(first[0] + 1);
    names.push_back(first);
  }
  names.insert(names.end(), {"x", "i", "A", "Z", "isselectedx", "IsSelected",
                             "abcdefghijklmnopqrstuvwxyzabcdefghijklmno"});
  for (const std::string& name : names) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) continue;
    const Token expected = WalkKeywordTable(name);
    EXPECT_EQ(FirstToken(name), expected != 0 ? expected : TokNewName) << name;
    EXPECT_EQ(EngineState.ErrorFlag, 0) << name;
  }
}

TEST_F(KeywordLookupTest, ANameIsReadWholeUpToWhatEndsIt) {
  // Behind the name the reader stands on the character that ended it.
  struct Case {
    const char* text;
    Token token;
    std::uint16_t readPos;
  };
  const Case cases[] = {
      {"count=1", TokNewName, 5}, {"Next\r\n", KwNext, 4}, {"a_1 ", TokNewName, 3},
      {"wend", KwWend, 4},        {"If(", KwIf, 2},        {"x\xe9", TokNewName, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstToken(c.text), c.token) << c.text;
    EXPECT_EQ(EngineState.ReadPos, c.readPos) << c.text;
  }
}

TEST_F(KeywordLookupTest, NumberLiteralsReadAsTheGeneralDecimalReading) {
  std::mt19937_64 rng(41);
  for (int n = 0; n < 20000; ++n) {
    std::string literal;
    const std::size_t intCount = rng() % 22;
    for (std::size_t i = 0; i < intCount; ++i) literal.push_back(static_cast<char>('0' + rng() % 10));
    const bool point = rng() % 2 == 0;
    std::size_t fracCount = 0;
    if (point) {
      literal.push_back('.');
      fracCount = rng() % 21;
      for (std::size_t i = 0; i < fracCount; ++i) literal.push_back(static_cast<char>('0' + rng() % 10));
    }
    if (literal.empty()) continue;
    // The general reading: "0" before the digits, "0" behind a closing point.
    std::string normal = "0" + literal;
    if (normal.back() == '.') normal.push_back('0');
    double expected = 0;
    std::from_chars(normal.data(), normal.data() + normal.size(), expected, std::chars_format::fixed);
    ASSERT_EQ(FirstToken(literal + " "), TokNumber) << literal;
    std::uint64_t got = 0, want = 0;
    std::memcpy(&got, &EngineState.TokenNumber, sizeof got);
    std::memcpy(&want, &expected, sizeof want);
    ASSERT_EQ(got, want) << literal;
    ASSERT_EQ(EngineState.ReadPos, literal.size()) << literal;
  }
}

}  // namespace
