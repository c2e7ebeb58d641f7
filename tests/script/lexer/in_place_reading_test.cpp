// The tokenizer reads most tokens in place, straight from the text. Whatever it
// reads that way must come out exactly as reading the text character by
// character gives it: the same tokens, reader positions, line-end kinds, names,
// numbers, literal texts, variables and errors, for any text at all, up to and
// including its last character.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/events.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"

namespace {

// Everything a token leaves behind.
struct Step {
  Token token = 0;
  std::uint16_t pos = 0;
  std::int16_t endKind = 0;
  std::int16_t error = 0;
  std::string name;
  // Kept as raw bits so that the defaulted comparison is exact: it tells -0.0 from 0.0 and accepts
  // two equal NaN patterns.
  std::uint64_t numberBits = 0;
  std::string text;
  std::int16_t variable = -1;

  bool operator==(const Step&) const = default;
};

std::string Describe(const Step& s) {
  std::ostringstream out;
  out << "token " << s.token << " pos " << s.pos << " end " << s.endKind << " error " << s.error << " name '"
      << s.name << "' number " << s.numberBits << " text '" << s.text << "' variable " << s.variable;
  return out.str();
}

class InPlaceReadingTest : public QuilmarkTest {
 protected:
  // Reads the whole text with one reader; the text lies in a buffer of exactly
  // its length, so that a look past its end is caught by the sanitizers.
  std::vector<Step> ReadAll(const std::string& text, bool byCharacters) {
    // The bytes go in without a terminating zero. ScriptText still points into buffer_ after this
    // function returns, which is why the buffer is a member and not a local. An empty text is
    // passed as a null pointer with length 0.
    buffer_.assign(text.begin(), text.end());
    EngineState.ScriptText = buffer_.empty() ? nullptr : buffer_.data();
    EngineState.ScriptLength = static_cast<std::uint16_t>(buffer_.size());
    // Both readings must start from the same state; otherwise the second would begin with the
    // position, error and line-end kind the first one left behind.
    EngineState.ReadPos = 0;
    EngineState.PushedToken = 0;
    EngineState.ErrorFlag = 0;
    EngineState.SkipMode = 1;
    EngineState.EndKind = 0;
    ClearRecordedEvents();
    std::vector<Step> steps;
    // The bound stops a reader that never reports the end. The longest random text in these tests
    // is 30 pieces of at most 7 characters, 210 in all, well below it.
    for (int i = 0; i < 400; ++i) {
      // Cleared before each token, so that a field the token does not write compares as blank and
      // not as a leftover of the token before. VariableIndex goes to -1 because 0 is a valid
      // index.
      std::memset(EngineState.TokenName, 0, sizeof EngineState.TokenName);
      std::memset(EngineState.TokenText, 0, sizeof EngineState.TokenText);
      EngineState.TokenNumber = 0;
      EngineState.VariableIndex = -1;
      Step s;
      s.token = byCharacters ? NextTokenByCharacters() : NextToken();
      s.pos = EngineState.ReadPos;
      s.endKind = EngineState.EndKind;
      s.error = EngineState.ErrorFlag;
      s.name = EngineState.TokenName;
      std::memcpy(&s.numberBits, &EngineState.TokenNumber, sizeof s.numberBits);
      s.text = EngineState.TokenText;
      s.variable = EngineState.VariableIndex;
      steps.push_back(s);
      if (s.token == TokEndOfText || s.error != 0) break;
    }
    messages_.clear();
    for (const Event& e : RecordedEventsNamed("msgbox")) messages_.push_back(e.Text("text"));
    return steps;
  }

  void ExpectSameReading(const std::string& text) {
    const std::vector<Step> inPlace = ReadAll(text, false);
    // Copied now, because the next ReadAll overwrites messages_.
    const std::vector<std::string> inPlaceMessages = messages_;
    const std::vector<Step> general = ReadAll(text, true);
    // The sizes must match before general[i] is indexed below. A failed ASSERT returns from this
    // helper alone, so the calling test goes on to its next text.
    ASSERT_EQ(inPlace.size(), general.size()) << Escaped(text);
    for (std::size_t i = 0; i < inPlace.size(); ++i) {
      ASSERT_EQ(inPlace[i], general[i])
          << Escaped(text) << "\nstep " << i << "\nin place: " << Describe(inPlace[i])
          << "\ngeneral:  " << Describe(general[i]);
    }
    EXPECT_EQ(inPlaceMessages, messages_) << Escaped(text);
  }

  static std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
        char hex[8];
        // Where char is signed, the byte e9 would be widened with its sign without this cast and
        // print as ffffffe9, cut short by the size of hex.
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        out += hex;
      } else {
        out += c;
      }
    }
    return out;
  }

  std::vector<char> buffer_;
  std::vector<std::string> messages_;
};

TEST_F(InPlaceReadingTest, TokensAtTheEndOfTheTextAndBeforeIt) {
  // Each piece alone, as the last thing in the text, and followed by something.
  const char* pieces[] = {
      "x",
      "If",
      "iF",
      "Next",
      "isselected",
      "IsNumeric1",
      "_a",
      "a_",
      "12",
      "1.5",
      ".5",
      "1.",
      ".",
      "1.2.3",
      "007",
      "123456789012345",
      "1234567890123456",
      "99999999999999999999",
      "\"\"",
      "\"abc\"",
      "\"ab",
      "\"",
      "<",
      "<=",
      "<>",
      ">",
      ">=",
      "=",
      ":",
      "'c",
      "' c\n",
      "\n",
      "\r\n",
      " \t",
      "\n\n  \n",
      "!",
      "%",
      "\x01",
      "\xe9",
      "\x7f",
      "a!b.c",
      "x=x+1",
      "Form1!Text1.Caption",
      "End If",
      "EndIf",
  };
  for (const char* a : pieces) {
    ExpectSameReading(a);
    for (const char* b : {" ", "\n", "x", "1", "\"", "'", ":", "<", "(", "\r\n"}) {
      ExpectSameReading(std::string(a) + b);
      // Joined without a blank, the two can merge into one token: < before > reads as <>, and x
      // before 12 as x12.
      ExpectSameReading(std::string(b) + a);
    }
  }
}

TEST_F(InPlaceReadingTest, NamesAndLiteralsAroundTheirLongestLengths) {
  // Steps through the lengths one by one, so that both sides of a limit in this range are met. The
  // empty follower puts the last character of the name at the very end of the buffer.
  for (int n = 38; n <= 44; ++n) {
    const std::string name(static_cast<std::size_t>(n), 'k');
    for (const char* after : {"", " ", "\n", "=", "\xe9"}) {
      ExpectSameReading(name + after);
      ExpectSameReading("  " + name + after);
    }
  }
  for (int n = 198; n <= 204; ++n) {
    const std::string body(static_cast<std::size_t>(n), 'z');
    ExpectSameReading("\"" + body + "\"");
    ExpectSameReading("\"" + body + "\" x");
    // With no closing quote, the literal runs into the end of the text at each of these lengths.
    ExpectSameReading("\"" + body);
  }
}

TEST_F(InPlaceReadingTest, VariablesAmongOtherNames) {
  VariableTable.variants.clear();
  // Several names share long beginnings, and the texts vary them in case, in length or in the last
  // letter alone, as name and namf do, so a lookup that compared only a prefix would find the
  // wrong variable.
  for (const char* name : {"i", "Count", "count_2", "abcdefgh", "abcdefghi", "abcdefghij_long_name"})
    VariableTable.variants.emplace_back(name);
  for (const char* text :
       {"i = i + 1", "COUNT COUNT_2 count_3", "abcdefgh abcdefghi ABCDEFGHIJ_LONG_NAME abcdefghij_long_namf",
        "ii i1 _i I", "abcdefg abcdefgh", "For i = 1 To Count\nNext"}) {
    ExpectSameReading(text);
  }
  // The table is global, and names left in it would change what later tests find. A mismatch above
  // does not skip this line, since the failed check leaves only the helper.
  VariableTable.variants.clear();
}

// Random texts from the pieces a script is made of, cut off anywhere.
TEST_F(InPlaceReadingTest, RandomTextsReadAlike) {
  VariableTable.variants.clear();
  VariableTable.variants.emplace_back("x");
  VariableTable.variants.emplace_back("Total");
  // Pieces are joined with nothing between them, so If and x make the single name Ifx, and 1 and
  // 42 make 142.
  const char* pieces[] = {
      "x",    "Total", "If",  "Then",    "Else",     "End",   "Wend", "Mod", "and", "q",    "Qz_9", "1", "42",
      "3.25", ".5",    "1e5", "\"a b\"", "\"\"",     "\"'\"", "<",    "<=",  "<>",  ">",    ">=",   "=", "+",
      "-",    "*",     "/",   "\\",      "^",        "&",     "(",    ")",   ",",   ":",    "!",    ".", " ",
      "  ",   "\t",    "\n",  "\r\n",    "' note\n", "'",     "\xe9", "%",   "#",   "\x0b", "\x0c"};
  std::mt19937 random(20261220);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(1, 30);
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    const int n = count(random);
    for (int k = 0; k < n; ++k) text += pieces[pick(random)];
    ExpectSameReading(text);
  }
  VariableTable.variants.clear();
}

}  // namespace
