// A run remembers its expressions of numbers, texts and variables as the steps
// they compute. What the steps give must be what reading the expression gives,
// the plain reading kept as the reference: the same value and kind, the reader
// left at the same place with the same token pushed back and the same fields,
// and wherever a pass cannot go by the steps (a text where a number was, an
// operator that fails, nesting too deep), the same report at the same moment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/events.h"
#include "script/eval/expression.h"
#include "script/lexer/tokenizer.h"
#include "script/limits.h"
#include "script/state.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class ExpressionMemoryRunTest : public BothReadingsTest {};

TEST_P(ExpressionMemoryRunTest, RunsAsThePlainReadingRunsIt) { ExpectReadingsAlike(GetParam(), true); }

// Loops evaluate the same expressions again and again; what the operands hold
// changes from pass to pass.
const ScriptCase Cases[] = {
    {"a_variable_that_turns_into_a_text",
     "Dim i, x As Variant\nFor i = 1 To 4\nx = x + i\nMsgBox x\nIf i = 2 Then x = \"abc\"\nNext",
     "1|3|Expected: end-of-statement in line 3"},
    {"a_text_that_turns_into_a_number_before_an_operator",
     "Dim i, s, n As Variant\ns = \"a\"\nFor i = 1 To 3\nn = s\nMsgBox n & \"|\" & Len(s)\ns = i * 10\nNext",
     "a|1|10|2|20|2"},
    {"division_by_zero_on_a_later_pass",
     "Dim i, x As Variant\nFor i = 1 To 3\nx = 10 / (3 - i)\nMsgBox x\nNext",
     "5|10|Division by zero in line 3"},
    {"overflow_on_a_later_pass",
     "Dim i, x As Variant\nx = 10\nFor i = 1 To 12\nx = x * x\nIf i > 7 Then MsgBox i\nNext",
     "8|Overflow in line 4"},
    {"integer_division_and_mod_by_variables",
     "Dim i, x As Variant\nFor i = -3 To 3\nx = 7 \\ (i + 4) & \":\" & 7 Mod (i + 4) & \":\" & (i Mod 2 = "
     "0)\nMsgBox "
     "x\nNext",
     "7:0:0|3:1:-1|2:1:0|1:3:-1|1:2:0|1:1:-1|1:0:0"},
    {"unary_operators_and_truth_values",
     "Dim i As Variant\nFor i = 1 To 3\nMsgBox -i + 2 ^ 2 * Not (i = 2) - True Or False And i\nNext",
     "-1|-6|-3"},
    {"comparisons_of_numbers_and_of_texts_by_turns",
     "Dim i, a As Variant\nFor i = 1 To 4\nIf i Mod 2 = 0 Then a = \"10\" Else a = 9\nIf a < 2 Then MsgBox "
     "\"less\" Else "
     "MsgBox \"more\"\nNext",
     "more|more|more|more"},
    {"texts_joined_with_numbers_of_every_form",
     "Dim i, s, t As Variant\nFor i = 1 To 3\nt = i / 4\ns = s & \"-\" & i & t & 2.5 & \"\"\nNext\nMsgBox s "
     "& \"|\" "
     "& Len(s) & \"|\" & Len(t)",
     "-1.252.5-2.52.5-3.752.5|23|3"},
    {"a_joined_text_that_reads_as_a_number",
     "Dim i, s As Variant\nFor i = 1 To 3\ns = s & i\nMsgBox s + 1\nNext", "2|13|124"},
    {"len_of_numbers_texts_and_long_texts",
     "Dim i, s, n As Variant\nFor i = 1 To 3\ns = s & \"abcdefghijklmnopqrstuvwxyz0123456789\"\nn = -i * "
     "1000\nMsgBox "
     "Len(s) & \":\" & Len(n) & \":\" & Len(i)\nNext",
     "36:5:1|72:5:1|108:5:1"},
    {"the_host_count_is_asked_every_pass",
     "Dim i, n As Variant\nFor i = 0 To 2\nn = Forms.Count + i\nMsgBox n & \" \" & Controls.Count - i\nNext",
     "3 21|4 20|5 19"},
    {"conditions_of_while_and_do_by_variables",
     "Dim i, c As Variant\nWhile i < 7\nIf i Mod 3 = 0 Then c = c + 1\ni = i + 1\nWend\nDo Until c >= 5\nc = "
     "c + "
     "2\nLoop\nMsgBox c & \" \" & i",
     "5 7"},
    {"a_string_literal_alone_and_empty",
     "Dim i, s As Variant\nFor i = 1 To 3\ns = \"\"\ns = \"x y\"\nMsgBox s & Len(\"\")\nNext",
     "x y0|x y0|x y0"},
    {"long_names_and_short_names",
     "Dim i, abcdefghijklmnop, q As Variant\nFor i = 1 To 3\nabcdefghijklmnop = abcdefghijklmnop + i\nq = q "
     "& "
     "abcdefghijklmnop\nNext\nMsgBox q",
     "136"},
    {"an_expression_ended_by_an_operator_it_cannot_take",
     "Dim i, s As Variant\ns = \"t\"\nFor i = 1 To 2\nMsgBox s * 2\nNext",
     "t|Expected: end-of-statement in line 4"},
    {"conditions_that_start_with_typeof_or_a_variable",
     "Dim i As Variant\nDim c As Control\nFor i = 0 To 3\nc = Controls(i Mod 2)\nIf TypeOf c Is TextBox Then "
     "MsgBox "
     "\"t\" & i Else MsgBox i\nIf i Then MsgBox \"-\"\nNext",
     "t0|1|-|t2|-|3|-"},
    // A long text joined with a literal is appended where the variable keeps
    // it; what reads it next, and a copy taken before, see what they would.
    {"a_long_text_appended_to_where_it_stands",
     "Dim i, s, t, n As Variant\ns = 12\nFor i = 1 To 40\ns = s & \"ab\"\nIf i = 20 Then t = s\nn = "
     "s\nNext\nMsgBox "
     "Len(s) & \" \" & Len(t) & \" \" & Len(n) & \" \" & Right(s, 3) & \" \" & Left(t, 4) & \" \" & (s = n)",
     "82 42 82 bab 12ab -1"},
    {"a_run_that_ends_appending",
     "Dim i, s As Variant\nFor i = 1 To 30\ns = s & \"xyz\"\nNext\nMsgBox Len(s)\ns = s & \"!\"", "90"},
    {"a_text_appended_to_that_reads_as_a_number",
     "Dim i, s As Variant\ns = \"0000000000000000000000000\"\nFor i = 1 To 3\ns = s & \"1\"\nMsgBox s + "
     "1\nNext",
     "2|12|112"},
    {"nesting_just_within_the_limit",
     "Dim i, x As Variant\nFor i = 1 To 2\nx = ((((((((((((((((((((i)))))))))))))))))))) + 1\nMsgBox x\nNext",
     "2|3"},
};
INSTANTIATE_TEST_SUITE_P(Runs, ExpressionMemoryRunTest, ::testing::ValuesIn(Cases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Everything an evaluation leaves behind.
struct Outcome {
  ValueKind kind = KindFailed;
  std::uint64_t numberBits = 0;
  std::string text;
  std::uint16_t pos = 0;
  Token pushed = 0;
  std::int16_t endKind = 0;
  std::int16_t error = 0;
  std::string name;
  std::uint64_t tokenNumberBits = 0;
  std::string tokenText;
  std::int16_t variable = 0;
  std::int16_t variableKind = 0;
  int depth = 0;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "kind " << o.kind << " number " << o.numberBits << " text '" << o.text << "' pos " << o.pos
             << " pushed " << o.pushed << " end " << o.endKind << " error " << o.error << " name '" << o.name
             << "' token number " << o.tokenNumberBits << " token text '" << o.tokenText << "' variable "
             << o.variable << " kind " << o.variableKind << " depth " << o.depth;
}

class ExpressionMemoryTest : public QuilmarkTest {
 protected:
  void TearDown() override {
    ForgetExpressions();
    ForgetTokens();
    SetTokenMemory(true);
    VariableTable.variants.clear();
    QuilmarkTest::TearDown();
  }

  // Evaluates the expression at the start of text once per value of x (a
  // number or a text each), starting at depth, as a loop would; with
  // pushFirst, its first token is read and pushed back first, as a condition
  // is read.
  std::vector<Outcome> Passes(const std::string& text, const std::vector<std::string>& values, bool remember,
                              bool pushFirst, int depth = 0) {
    buffer_.assign(text.begin(), text.end());
    VariableTable.variants = {{"x", ""}, {"Total", "5"}, {"abcdefghij", "abc"}};
    EngineState.ScriptText = buffer_.data();
    EngineState.ScriptLength = static_cast<std::uint16_t>(buffer_.size());
    EngineState.ErrorFlag = 0;
    EngineState.SkipMode = 0;
    SetTokenMemory(remember);
    RememberTokens();
    RememberExpressions();
    std::vector<Outcome> outcomes;
    for (const std::string& value : values) {
      if (!value.empty() && value[0] == '#') {
        CurrentValue.number = std::stod(value.substr(1));
        CurrentValue.textPending = true;
      } else {
        (void)SetCurrentText(value);
      }
      VariableTable.variants[0].Store(CurrentValue, 0);
      EngineState.ReadPos = 0;
      EngineState.PushedToken = 0;
      EngineState.EndKind = 0;
      EngineState.ExpressionDepth = depth;
      if (pushFirst) EngineState.PushedToken = NextToken();
      Outcome o;
      o.kind = EvaluateExpression();
      std::memcpy(&o.numberBits, &CurrentValue.number, sizeof o.numberBits);
      o.text = CurrentValue.Text();
      o.pos = EngineState.ReadPos;
      o.pushed = EngineState.PushedToken;
      o.endKind = EngineState.EndKind;
      o.error = EngineState.ErrorFlag;
      o.name = EngineState.TokenName;
      std::memcpy(&o.tokenNumberBits, &EngineState.TokenNumber, sizeof o.tokenNumberBits);
      o.tokenText = EngineState.TokenText;
      o.variable = EngineState.VariableIndex;
      o.variableKind = EngineState.VariableKind;
      o.depth = EngineState.ExpressionDepth;
      outcomes.push_back(o);
      EngineState.ErrorFlag = 0;
    }
    ForgetExpressions();
    ForgetTokens();
    return outcomes;
  }

  void ExpectSame(const std::string& text, const std::vector<std::string>& values, bool pushFirst,
                  int depth = 0) {
    const std::vector<Outcome> plain = Passes(text, values, false, pushFirst, depth);
    const std::vector<Outcome> remembered = Passes(text, values, true, pushFirst, depth);
    ASSERT_EQ(plain.size(), remembered.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
      EXPECT_EQ(remembered[i], plain[i]) << text << " pass " << i + 1 << " x = " << values[i];
  }

  std::vector<char> buffer_;
};

// x takes these values, one a pass: numbers (#), number texts, other texts.
const std::vector<std::string> Values = {"#1", "#2", "#-0",    "7",  "#0.5", "abc",
                                         "#3", "",   "#1e300", "#4", " 12"};

TEST_F(ExpressionMemoryTest, EveryPassLeavesWhatReadingLeaves) {
  const char* expressions[] = {
      "x\n",
      "x + 1\n",
      "x + Total Then",
      "x Mod 3 = 0 Then",
      "1 / x, 2",
      "x \\ 2 To 5",
      "x ^ 2 Step 1",
      "-x + 2 ^ x\n",
      "Not (x = 2) Or x And 0:",
      "(x) * (Total - x)\n",
      "x * x * x * x\n",
      "x < Total\n",
      "x & \"a\" & 1.5 & Total\n",
      "\"lit\" & x:",
      "\"lit\"\n",
      "Len(x) > 1 Then",
      "Len(abcdefghij) + Len(x)\n",
      "x + 1 2\n",
      "x ' note\n\n  next",
      "x)",
      "True\n",
      "5",
      "abcdefghij & x\n",
  };
  for (const char* text : expressions) {
    ExpectSame(text, Values, false);
    ExpectSame(text, Values, true);
  }
}

// An evaluation that starts deeper takes no steps that would nest past the
// limit: it reads, and reports as reading does.
TEST_F(ExpressionMemoryTest, NestingThatWouldGoTooDeepIsRead) {
  const std::vector<std::string> numbers = {"#1", "#2", "#3"};
  for (int depth : {0, MaxExpressionNesting - 4, MaxExpressionNesting - 3, MaxExpressionNesting - 1}) {
    ExpectSame("((x)) + 1\n", numbers, false, depth);
    ExpectSame("-(x)\n", numbers, false, depth);
  }
}

}  // namespace
