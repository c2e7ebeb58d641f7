/*
 * Evaluates short expression texts and checks the kind returned, the value left in CurrentValue,
 * the token pushed back and, for a failure, the message shown. Eval points the shared reader at a
 * text, sets the compare mode, empties the event record and runs EvaluateExpression. What it
 * leaves lives in CurrentValue, EngineState and the recorded events, so a test must look at it
 * before the next Eval. The last test calls the comparison functions directly, without a reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events.h"
#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// Evaluates expressions read straight from a text, as a statement would.
class ExpressionTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    // One variable that reads as a number, one that does not, and an empty one, which counts as 0
    // in a sum and as nothing in a joined text.
    VariableTable.variants = {{"x", "5"}, {"s", "abc"}, {"empty", ""}};
  }
  ValueKind Eval(std::string text, std::int16_t compareMode = 1) {
    // The text is kept in a member so that it outlives this call: tests go on reading tokens after
    // Eval returns.
    text_ = std::move(text);
    PointReaderAt(text_, true);  // stray names are TokNewName, never the resolver
    // Set on every call, so a case run in mode 2 cannot change how the next one compares.
    EngineState.CompareMode = compareMode;
    // Must come before the evaluation, or Messages would also return what earlier cases showed.
    ClearRecordedEvents();
    return EvaluateExpression();
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    // Keeps the order in which the boxes were shown, so a test can check the number of messages as
    // well as their wording.
    for (const Event& e : RecordedEventsNamed("msgbox")) out.push_back(e.Text("text"));
    return out;
  }
  std::string text_;
};

// Equal operators group from the left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64, not 2 ^ 9. Comparisons chain the
// same way: 3 > 2 gives -1, and -1 > 1 gives 0.
TEST_F(ExpressionTest, ValuesPrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    ValueKind kind;
    const char* value;  // CurrentValue.Text()
  };
  const Case cases[] = {
      {"1 + 2 * 3", KindNumber, "7"},
      {"(1 + 2) * 3", KindNumber, "9"},
      {"2 ^ 3 ^ 2", KindNumber, "64"},
      {"10 - 4 - 3", KindNumber, "3"},
      {"100 / 10 / 5", KindNumber, "2"},
      // Unary minus and Not take a whole expression as their operand.
      {"-2 + 3", KindNumber, "-5"},
      {"(-2) + 3", KindNumber, "1"},
      {"3 - -2", KindNumber, "5"},
      {"2 * -3 + 1", KindNumber, "-8"},
      {"-2 ^ 2", KindNumber, "-4"},
      {"-x < 0", KindNumber, "0"},  // -(5 < 0) is -0, written 0
      {"Not 0", KindNumber, "1"},
      {"Not 5", KindNumber, "0"},
      {"Not True", KindNumber, "0"},
      {"Not 1 = 2", KindNumber, "1"},
      {"Not 0 Or 1", KindNumber, "0"},
      {"True", KindNumber, "-1"},
      {"False", KindNumber, "0"},
      {"True = -1", KindNumber, "-1"},
      {"1 Or 0", KindNumber, "1"},
      {"0 Or 0", KindNumber, "0"},
      {"(-1) And (-1)", KindNumber, "1"},
      {"-1 And -1", KindNumber, "-1"},  // the minus takes all of 1 And -1
      {"2 And 4", KindNumber, "1"},
      {"2 And 0", KindNumber, "0"},
      {"\"10\" > \"9\"", KindNumber, "-1"},
      {"\"10a\" > \"9\"", KindNumber, "-1"},
      {"\"abc\" < \"abd\"", KindNumber, "-1"},
      {"\"abc\" < \"b\"", KindNumber, "-1"},
      {"5 = \"5.0\"", KindNumber, "-1"},
      {"1 < 2 < 3", KindNumber, "-1"},
      {"3 > 2 > 1", KindNumber, "0"},
      {"1 <= 1", KindNumber, "-1"},
      {"1 >= 2", KindNumber, "0"},
      {"1 <> 2", KindNumber, "-1"},
      {"1 & 2", KindNumber, "12"},
      {"1 & 2 + 3", KindNumber, "15"},
      {"\"a\" & 1", KindText, "a1"},
      {"\"\" & \"\"", KindNumber, ""},
      {"1 + \"2\"", KindNumber, "3"},
      {"\"12\" + 1", KindNumber, "13"},
      {"\"12\" = 12.0", KindNumber, "-1"},
      {"1 / 0.5", KindNumber, "2"},
      {"1 / 3", KindNumber, ".333333333333333"},
      {"7 \\ 2", KindNumber, "3"},
      {"-7 \\ 2", KindNumber, "-3"},
      {"7.5 \\ 2", KindNumber, "4"},
      {"7 \\ 2.5", KindNumber, "2"},
      {"2.5 \\ 1", KindNumber, "3"},
      {"7 Mod 3", KindNumber, "1"},
      {"-7 Mod 3", KindNumber, "-1"},
      {"7 Mod -3", KindNumber, "1"},
      {"5.5 Mod 2", KindNumber, "0"},
      {"6 mod 3", KindNumber, "0"},
      {"0 * -1", KindNumber, "0"},
      {"1.50", KindNumber, "1.5"},
      {"x * 2", KindNumber, "10"},
      {"s", KindText, "abc"},
      {"s & x", KindText, "abc5"},
      {"empty + 1", KindNumber, "1"},
      {"empty & \"z\"", KindText, "z"},
      {"X + 1", KindNumber, "6"},  // variables are found letter case aside
      {"((((1))))", KindNumber, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text), c.kind) << c.text;
    EXPECT_EQ(CurrentValue.Text(), c.value) << c.text;
    EXPECT_EQ(EngineState.ErrorFlag, 0) << c.text;
    // Reaching the end shows that the expression took the whole text; a right value alone could
    // come from a reader that stopped early.
    EXPECT_EQ(NextToken(), TokEndOfText) << c.text;
  }
}

TEST_F(ExpressionTest, CompareModes) {
  struct Case {
    const char* text;
    std::int16_t mode;
    const char* value;
  };
  // Mode 1 tells letter cases apart and puts capitals first, so "B" < "a" holds; mode 2 ignores
  // case and it does not. The \xe9 case needs bytes compared as unsigned, since as a negative char
  // it would sort before "z".
  const Case cases[] = {
      {"\"a\" = \"A\"", 1, "0"},      {"\"B\" < \"a\"", 1, "-1"},    {"\"a\" = \"A\"", 2, "-1"},
      {"\"B\" < \"a\"", 2, "0"},      {"\"ab\" < \"abc\"", 1, "-1"}, {"\"\xe9\" > \"z\"", 1, "-1"},
      {"\"ABC\" <> \"abc\"", 2, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text, c.mode), KindNumber) << c.text;
    EXPECT_EQ(CurrentValue.Text(), c.value) << c.text << " mode " << c.mode;
  }
}

TEST_F(ExpressionTest, TheTokenAfterTheExpressionIsPushedBack) {
  struct Case {
    const char* text;
    Token next;
    const char* value;
  };
  // An operator that finds a text on its left is not an error here: the text becomes the result
  // and the operator is left for the caller. Only a text on the right, after a number, makes the
  // level fail, as the message cases show.
  const Case cases[] = {
      {"1 + 2, 3", TokComma, "3"},  {"1 + 2)", TokRParen, "3"},  {"-1 + 2 Then", KwThen, "-3"},
      {"1 To 5", KwTo, "1"},        {"\"a\" + 1", TokPlus, "a"},  // a text passes the number levels untouched
      {"\"a\" * 2", TokTimes, "a"}, {"\"a\" Or 1", KwOr, "a"},   {"3 : x", TokEndOfStatement, "3"},
      {"3 4", TokNumber, "3"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Eval(c.text), KindFailed) << c.text;
    EXPECT_EQ(CurrentValue.Text(), c.value) << c.text;
    // The pushed token is looked at before NextToken is called, because that call hands it out.
    EXPECT_EQ(EngineState.PushedToken, c.next) << c.text;
    EXPECT_EQ(NextToken(), c.next) << c.text;
  }
}

TEST_F(ExpressionTest, EveryMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1 Or \"a\"", "Illegal \"or\" expression"},
      {"1 And \"a\"", "Illegal \"and\" expression"},
      {"1 < (2", "Unmatched \"(\""},
      {"1 + \"a\"", "Illegal \"+\" expression"},
      {"1 - \"a\"", "Illegal \"-\" expression"},
      {"1 * \"a\"", "Illegal \"*\" expression"},
      {"1 / \"a\"", "Illegal \"/\" expression"},
      {"1 \\ \"a\"", "Illegal \"\\\" expression"},
      {"1 Mod \"a\"", "Illegal \"%\" expression"},
      {"2 ^ \"a\"", "Illegal \"^\" expression"},
      {"1 / 0", "Division by zero"},
      {"1 \\ 0", "Integer division by zero"},
      {"1 Mod 0", "Modulo by zero"},
      {"-\"a\"", "Invalid \"-\" expression"},
      {"Not \"a\"", "Illegal \"Not\" expression"},
      {"(1 + 2", "Unmatched \"(\""},
      {"1 +", "Illegal expression"},  // the innermost message wins
      {"Beep", "Illegal expression"},
      {"Is", "Illegal expression"},
      {"+5", "Illegal expression"},
      {"", "Illegal expression"},
      {"1 < Then", "Illegal expression"},
      {"undeclared", "Illegal expression"},  // a new name is no operand
      // The choices for what has no sound value: no infinity, no wrap-around.
      {"10 ^ 400", "Overflow"},
      {"(0 - 8) ^ 0.5", "Overflow"},
      {"0 ^ -1", "Overflow"},
      {"\"1e308\" * 10", "Overflow"},
      {"\"1e308\" + \"1e308\"", "Overflow"},
      {"1 \\ 0.4", "Integer division by zero"},
      {"\"1e10\" \\ 1", "Overflow"},
      {"\"1e11\" Mod 7", "Overflow"},
      {"2 % 3", "Syntax error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text), KindFailed) << c.text;
    // The list must hold exactly one message: once an inner level has reported, the levels around
    // it fail without adding their own.
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(c.message) + " in line 1"}) << c.text;
    EXPECT_EQ(EngineState.ErrorFlag, 1) << c.text;
  }
}

TEST_F(ExpressionTest, AFailedLevelPushesItsOperatorBack) {
  EXPECT_EQ(Eval("1 / 0 + 2"), KindFailed);
  // The division fails before + is read, so the token left is the operator of the level that
  // failed, not the one that follows.
  EXPECT_EQ(EngineState.PushedToken, TokDivide);
  EXPECT_EQ(Eval("1 + \"a\""), KindFailed);
  EXPECT_EQ(EngineState.PushedToken, TokPlus);
}

TEST_F(ExpressionTest, LongConcatenationsAreKeptWhole) {
  // Joined, these make 300 characters, more than a length kept in one byte could count.
  const std::string a(150, 'a'), b(150, 'b');
  EXPECT_EQ(Eval("\"" + a + "\" & \"" + b + "\""), KindText);
  EXPECT_EQ(CurrentValue.Text(), a + b);
  // & binds tighter than =, so this compares two joined texts of 300 characters each. Grouped the
  // other way, it would join a, the result of b = a, and b into a text.
  EXPECT_EQ(Eval("\"" + a + "\" & \"" + b + "\" = \"" + a + "\" & \"" + b + "\""), KindNumber);
  EXPECT_EQ(CurrentValue.Text(), "-1");
}

// These functions return 1 for true, whereas the same comparison inside an expression gives -1, so
// callers must not mix the two.
TEST(CompareTest, NumbersAndTextsByOperator) {
  struct Case {
    Token op;
    int less, equal, greater;  // the result for 1 op 2, 2 op 2, 3 op 2
  };
  // Each row is the outcome for a smaller, an equal and a greater left side; numbers and texts
  // must both follow it.
  const Case cases[] = {
      {TokEqual, 0, 1, 0},     {TokNotEqual, 1, 0, 1}, {TokLess, 1, 0, 0},
      {TokLessEqual, 1, 1, 0}, {TokGreater, 0, 0, 1},  {TokGreaterEqual, 0, 1, 1},
  };
  // No fixture prepares the state here, so the mode is set by hand and does not depend on which
  // test ran before.
  EngineState.CompareMode = 1;
  for (const Case& c : cases) {
    EXPECT_TRUE(IsComparisonToken(c.op));
    EXPECT_EQ(CompareNumbers(1, 2, c.op), c.less);
    EXPECT_EQ(CompareNumbers(2, 2, c.op), c.equal);
    EXPECT_EQ(CompareNumbers(3, 2, c.op), c.greater);
    EXPECT_EQ(CompareTexts("a", "b", c.op), c.less);
    EXPECT_EQ(CompareTexts("b", "b", c.op), c.equal);
    EXPECT_EQ(CompareTexts("c", "b", c.op), c.greater);
  }
  // KwIs is among these, so code that asks IsComparisonToken has to deal with Is separately.
  for (Token t : std::vector<Token>{TokComma, TokPlus, TokPower, TokConcat, KwIs})
    EXPECT_FALSE(IsComparisonToken(t));
}

}  // namespace

// Forms and controls as operands, where only the identity test gives them a
// value, are whole runs in tests/scripts/control_operands/.
