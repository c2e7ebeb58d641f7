// Which parts of the compiled reading a run uses, as QM_PLAIN_READING says,
// and the compiled tables as part of the run's state.
#include <gtest/gtest.h>

#include "script/state.h"
#include "support/fixture.h"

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

}  // namespace
