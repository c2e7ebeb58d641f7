// Which parts of the compiled reading a run uses, as QM_PLAIN_READING says,
// and the compiled tables as part of the run's state.
#include <gtest/gtest.h>

#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

using namespace compiled;

struct PartsCase {
  const char* setting;  // nullptr: not set
  unsigned parts;
};

TEST(CompiledParts, FollowTheSetting) {
  const PartsCase cases[] = {
      {nullptr, AllParts},
      {"", AllParts},
      {"0", AllParts},
      {"1", 0},
      {"all", 0},
      {"expressions", AllParts & ~PartExpressions},
      {"Statements", AllParts & ~PartStatements},
      {"expressions,statements", AllParts & ~(PartExpressions | PartStatements)},
      {"tokens,passes,expressions,statements,loops", 0},
      {"loops,loops", AllParts & ~PartLoops},
      // A word that names no part must not leave the compiled reading on.
      {"expresions", 0},
      {"loops,", 0},
      {",loops", 0},
      {"loops,2", 0},
  };
  for (const PartsCase& c : cases)
    EXPECT_EQ(PartsFromSetting(c.setting), c.parts) << (c.setting == nullptr ? "(unset)" : c.setting);
}

class CompiledStateTest : public QuilmarkTest {};

TEST_F(CompiledStateTest, ResetEmptiesTheTablesAndKeepsTheParts) {
  const unsigned kept = Compiled.parts;
  Compiled.parts = AllParts & ~PartLoops;
  Compiled.tokens.entries.resize(10);
  Compiled.tokens.length = 10;
  Compiled.expressions.programs.resize(3);
  Compiled.expressions.length = 10;
  Compiled.watched.on = true;
  Compiled.statements.length = 10;
  ResetScriptState();
  EXPECT_TRUE(Compiled.tokens.entries.empty());
  EXPECT_EQ(Compiled.tokens.length, 0u);
  EXPECT_TRUE(Compiled.expressions.programs.empty());
  EXPECT_EQ(Compiled.expressions.length, 0u);
  EXPECT_FALSE(Compiled.watched.on);
  EXPECT_EQ(Compiled.statements.length, 0u);
  EXPECT_EQ(Compiled.parts, AllParts & ~PartLoops);
  Compiled.parts = kept;
}

// What a run had compiled when the stop keys were last polled, near its end.
struct Seen {
  bool tokens = false;
  bool passes = false;
  bool expressions = false;
  bool statements = false;
  bool bodies = false;
};
Seen LastSeen;
bool LookAtTheTables() {
  LastSeen.tokens = Compiled.tokens.length != 0;
  LastSeen.passes = Compiled.tokens.passLength != 0;
  LastSeen.expressions = !Compiled.expressions.programs.empty();
  LastSeen.statements = !Compiled.expressions.assignments.empty();
  LastSeen.bodies = !Compiled.expressions.bodies.empty();
  return false;
}

// Each part read plainly compiles nothing of its own, and leaves those built
// on it nothing to learn; the plain reading compiles nothing at all.
TEST_F(CompiledStateTest, APartReadPlainlyIsNotCompiled) {
  struct Case {
    const char* name;
    unsigned parts;
    Seen seen;
  };
  const Case cases[] = {
      {"all", AllParts, {true, true, true, true, true}},
      {"plain", 0, {false, false, false, false, false}},
      {"tokens", AllParts & ~PartTokens, {false, true, true, false, false}},
      {"passes", AllParts & ~PartPasses, {true, false, true, true, true}},
      {"expressions", AllParts & ~PartExpressions, {true, true, false, false, false}},
      {"statements", AllParts & ~PartStatements, {true, true, true, false, false}},
      {"loops", AllParts & ~PartLoops, {true, true, true, true, false}},
  };
  const unsigned kept = Compiled.parts;
  for (const Case& c : cases) {
    ResetEverything();
    Compiled.parts = c.parts;
    LastSeen = Seen{};
    SetStopRequestHook(&LookAtTheTables);
    const ScriptRun run = RunScript(
        "Dim i, n As Variant\nFor i = 1 To 20\nIf i Mod 2 = 0 Then\nn = n + i\nEnd If\nNext\nMsgBox n\n");
    SetStopRequestHook(nullptr);
    ASSERT_EQ(run.messages.size(), 1u) << c.name;
    EXPECT_EQ(run.messages[0], "110") << c.name;
    EXPECT_EQ(LastSeen.tokens, c.seen.tokens) << c.name;
    EXPECT_EQ(LastSeen.passes, c.seen.passes) << c.name;
    EXPECT_EQ(LastSeen.expressions, c.seen.expressions) << c.name;
    EXPECT_EQ(LastSeen.statements, c.seen.statements) << c.name;
    EXPECT_EQ(LastSeen.bodies, c.seen.bodies) << c.name;
    // The run's end empties every table.
    EXPECT_EQ(Compiled.tokens.length, 0u) << c.name;
    EXPECT_TRUE(Compiled.expressions.programs.empty()) << c.name;
  }
  Compiled.parts = kept;
}

// A Select Case and calls of built-in functions in a loop's body are compiled
// with it: the body, the cases and an expression of texts are in the tables
// while its later passes run, and a call of constants is kept as its value.
bool SelectAndCallsSeen = false;
bool LookForSelectAndCalls() {
  const compiled::ExpressionMemory& m = Compiled.expressions;
  bool texts = false;
  bool folded = false;
  for (const Program& p : m.programs) {
    texts = texts || p.shape == Shape::Values;
    // x = x + Len(Mid("abcdef", 2, 3)) is x + 3.
    folded = folded || (p.shape == Shape::OnNumber && p.count == 2 && m.steps[p.first + 1].number == 3);
  }
  if (!m.bodies.empty() && !m.cases.empty() && texts && folded) SelectAndCallsSeen = true;
  return false;
}

TEST_F(CompiledStateTest, ASelectCaseAndBuiltInCallsInABodyAreCompiled) {
  ResetEverything();
  SelectAndCallsSeen = false;
  SetStopRequestHook(&LookForSelectAndCalls);
  const ScriptRun run = RunScript(
      "Dim i, x, s As Variant\nFor i = 1 To 20\nx = x + Len(Mid(\"abcdef\", 2, 3))\ns = Left(\"abc\" & i, "
      "2)\n"
      "Select Case i Mod 3\nCase 0\nx = x + 1\nCase Is > 1\nx = x + 2\nEnd Select\nNext\nMsgBox x & s\n");
  SetStopRequestHook(nullptr);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0], "80ab");
  EXPECT_TRUE(SelectAndCallsSeen);
}

}  // namespace
