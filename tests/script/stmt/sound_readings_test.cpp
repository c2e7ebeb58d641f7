// Nested single-line If (an Else belongs to the nearest If on the line that has
// none yet) and the nesting limits of statements and expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/limits.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

using Case = ScriptCase;

class NestedLineIfTest : public QuilmarkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(NestedLineIfTest, ShowsWhatTheRunShows) {
  EXPECT_EQ(ShownMessages(GetParam().script), GetParam().shown) << GetParam().script;
}

const Case kNestedLineIf[] = {
    // Two levels: the one Else is the inner If's.
    {"passed_over_inner_takes_its_else", "If 0 Then If 0 Then MsgBox \"x\" Else MsgBox \"else\"", ""},
    {"passed_over_inner_true_takes_its_else", "If 0 Then If 1 Then MsgBox \"A\" Else MsgBox \"B\"", ""},
    {"run_inner_false_runs_its_else", "If 1 Then If 0 Then MsgBox \"a\" Else MsgBox \"b\"", "b"},
    {"run_inner_true_passes_its_else", "If 1 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\"", "a"},
    // Two levels, two Elses: the second is the outer If's.
    {"two_elses_outer_false", "If 0 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", "c"},
    {"two_elses_inner_false", "If 1 Then If 0 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", "b"},
    {"two_elses_both_true", "If 1 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", "a"},
    // Else If chains: a Then branch that ran passes over the rest of the line.
    {"chain_first_taken", "If 1 Then MsgBox \"a\" Else If 1 Then MsgBox \"b\" Else MsgBox \"c\"", "a"},
    {"chain_second_taken", "If 0 Then MsgBox \"a\" Else If 1 Then MsgBox \"b\" Else MsgBox \"c\"", "b"},
    {"chain_last_else", "If 0 Then MsgBox \"a\" Else If 0 Then MsgBox \"b\" Else MsgBox \"c\"", "c"},
    {"chain_of_three_third_taken",
     "If 0 Then MsgBox \"a\" Else If 0 Then MsgBox \"b\" Else If 1 Then MsgBox \"c\" Else MsgBox \"d\"", "c"},
    {"chain_of_three_none_taken",
     "If 0 Then MsgBox \"a\" Else If 0 Then MsgBox \"b\" Else If 0 Then MsgBox \"c\" Else MsgBox \"d\"", "d"},
    {"chain_of_three_first_taken",
     "If 1 Then MsgBox \"a\" Else If 1 Then MsgBox \"b\" Else If 1 Then MsgBox \"c\" Else MsgBox \"d\"", "a"},
    {"chain_passed_over_inside_outer_then",
     "If 0 Then If 0 Then MsgBox \"a\" Else If 1 Then MsgBox \"b\" Else MsgBox \"c\"", ""},
    // Three levels.
    {"three_levels_innermost_else",
     "If 1 Then If 1 Then If 0 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "b"},
    {"three_levels_middle_else",
     "If 1 Then If 0 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "c"},
    {"three_levels_outer_else",
     "If 0 Then If 1 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "d"},
    {"three_levels_all_true",
     "If 1 Then If 1 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "a"},
    {"three_levels_two_elses_innermost_false",
     "If 1 Then If 1 Then If 0 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", "b"},
    {"three_levels_two_elses_middle_false",
     "If 1 Then If 0 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", "c"},
    {"three_levels_two_elses_outer_false",
     "If 0 Then If 1 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", ""},
    // Colons: a branch runs on over colons up to its Else or the end of the line.
    {"colons_in_passed_over_inner",
     "If 0 Then If 1 Then MsgBox \"a\": MsgBox \"b\" Else MsgBox \"c\": MsgBox \"d\"", ""},
    {"colons_in_run_inner_else",
     "If 1 Then If 0 Then MsgBox \"a\": MsgBox \"b\" Else MsgBox \"c\": MsgBox \"d\"", "c|d"},
    {"colons_in_run_then_before_else_if",
     "If 1 Then MsgBox \"a\": MsgBox \"b\" Else If 1 Then MsgBox \"c\" Else MsgBox \"d\": MsgBox \"e\"",
     "a|b"},
    {"colons_inner_if_after_colon_in_else",
     "If 0 Then MsgBox \"a\" Else MsgBox \"b\": If 0 Then MsgBox \"c\" Else MsgBox \"d\"", "b|d"},
    {"colons_inner_if_after_colon_passed_over",
     "If 0 Then MsgBox \"a\": If 1 Then MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "d"},
    {"colons_inner_if_after_colon_run",
     "If 1 Then MsgBox \"a\": If 1 Then MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "a|b"},
    {"colons_inner_false_after_colon_run",
     "If 1 Then MsgBox \"a\": If 0 Then MsgBox \"b\" Else MsgBox \"c\" Else MsgBox \"d\"", "a|c"},
    {"colons_in_inner_else_then_outer_else",
     "If 0 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\": MsgBox \"c\" Else MsgBox \"d\"", "d"},
    // The line ends every branch; the next line runs as always.
    {"next_line_runs_after_passed_over_nesting",
     "If 0 Then If 1 Then MsgBox \"x\" Else MsgBox \"y\"\nMsgBox \"z\"", "z"},
    {"next_line_runs_after_chain",
     "If 1 Then MsgBox \"a\" Else If 1 Then MsgBox \"b\" Else MsgBox \"c\"\nMsgBox \"z\"", "a|z"},
    // A nested If with nothing behind its Then takes no Else on this line.
    {"conditions_with_side_effects_not_evaluated_when_passed_over",
     "If 0 Then If MsgBox(\"x\") Then MsgBox \"a\" Else MsgBox \"b\" Else MsgBox \"c\"", "c"},
    // An empty Else branch is still an error when the Then branch ran.
    {"empty_else_after_run_then", "If 1 Then MsgBox \"a\" Else\nMsgBox \"b\"",
     "a|Syntax error in \"If\" statement in line 1"},
    {"empty_else_after_run_then_at_end", "If 1 Then MsgBox \"a\" Else",
     "a|Syntax error in \"If\" statement in line 1"},
    // An Else with no If left to take it is reported whichever branch ran.
    {"stray_else_after_run_then", "If 1 Then MsgBox \"a\" Else Else MsgBox \"b\"",
     "a|Expected: end-of-statement in line 1"},
    {"stray_else_after_passed_then", "If 0 Then MsgBox \"a\" Else Else MsgBox \"b\"",
     "Expected: end-of-statement in line 1"},
    // Exit in a Then branch: the rest of the line is passed over as before.
    {"exit_do_in_then_branch",
     "Dim i As Variant\nDo\ni = i + 1\nIf 1 Then Exit Do Else MsgBox \"x\"\nLoop Until i > 3\nMsgBox i", "1"},
    // The block forms do not change.
    {"block_with_nested_line_ifs_passed_over",
     "If 0 Then\nIf 1 Then MsgBox \"a\" Else MsgBox \"b\"\nElse\nIf 0 Then MsgBox \"c\" Else MsgBox "
     "\"d\"\nEnd If",
     "d"},
    {"block_else_if_two_words",
     "If 0 Then\nMsgBox \"a\"\nElse If 1 Then MsgBox \"b\" Else MsgBox \"c\"\nEnd If", "b"},
    {"block_in_select_case_passed_over",
     "Select Case 2\nCase 1\nIf 0 Then If 1 Then MsgBox \"a\" Else MsgBox \"b\"\nCase 2\nMsgBox \"two\"\nEnd "
     "Select",
     "two"},
};
INSTANTIATE_TEST_SUITE_P(NestedLineIf, NestedLineIfTest, ::testing::ValuesIn(kNestedLineIf));

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The limits are levels: the outermost statement and the whole expression are
// level 1. At the limit everything runs; one level more is "Out of stack space".
TEST(NestingLimitTest, BothLimitsAreTwoHundredFiftySixLevels) {
  EXPECT_EQ(MaxExpressionNesting, 256);
  EXPECT_EQ(MaxBlockNesting, 256);
}

class NestingLimitRunTest : public QuilmarkTest {};

TEST_F(NestingLimitRunTest, RunsAtTheLimitAndStopsOneLevelPastIt) {
  // Each piece opens one more level; the argument of MsgBox is level 1.
  const int e = MaxExpressionNesting - 1;
  // Statement at level n inside n - 1 enclosing statements.
  const int b = MaxBlockNesting - 1;
  const std::string outOfStack = "Out of stack space in line ";
  struct Row {
    const char* name;
    std::string script;
    std::vector<std::string> shown;
  };
  const Row rows[] = {
      {"parentheses_at_limit", "MsgBox " + Repeat("(", e) + "7" + Repeat(")", e), {"7"}},
      {"parentheses_past_limit",
       "MsgBox " + Repeat("(", e + 1) + "7" + Repeat(")", e + 1),
       {outOfStack + "1"}},
      {"negations_at_limit", "MsgBox " + Repeat("-", e) + "7", {e % 2 == 0 ? "7" : "-7"}},
      {"negations_past_limit", "MsgBox " + Repeat("-", e + 1) + "7", {outOfStack + "1"}},
      {"not_at_limit", "MsgBox " + Repeat("Not ", e) + "0", {e % 2 == 0 ? "0" : "1"}},
      {"not_past_limit", "MsgBox " + Repeat("Not ", e + 1) + "0", {outOfStack + "1"}},
      {"arguments_at_limit", "MsgBox " + Repeat("Abs(", e) + "1" + Repeat(")", e), {"1"}},
      {"arguments_past_limit",
       "MsgBox " + Repeat("Abs(", e + 1) + "1" + Repeat(")", e + 1),
       {outOfStack + "1"}},
      {"block_ifs_at_limit", Repeat("If 1 Then\r\n", b) + "MsgBox 1\r\n" + Repeat("End If\r\n", b), {"1"}},
      {"block_ifs_past_limit",
       Repeat("If 1 Then\r\n", b + 1) + "MsgBox 1\r\n" + Repeat("End If\r\n", b + 1),
       {outOfStack + std::to_string(b + 2)}},
      {"line_ifs_at_limit", Repeat("If 1 Then ", b) + "MsgBox 1", {"1"}},
      {"line_ifs_past_limit", Repeat("If 1 Then ", b + 1) + "MsgBox 1", {outOfStack + "1"}},
      {"loops_at_limit", Repeat("Do\r\n", b) + "MsgBox 1\r\n" + Repeat("Loop Until 1\r\n", b), {"1"}},
      {"loops_past_limit",
       Repeat("Do\r\n", b + 1) + "MsgBox 1\r\n" + Repeat("Loop Until 1\r\n", b + 1),
       {outOfStack + std::to_string(b + 2)}},
      // The two limits count apart: the deepest expression in the deepest statement runs.
      {"both_at_limit",
       Repeat("If 1 Then\r\n", b) + "MsgBox " + Repeat("(", e) + "7" + Repeat(")", e) + "\r\n" +
           Repeat("End If\r\n", b),
       {"7"}},
  };
  for (const Row& r : rows) {
    const ScriptRun run = RunScript(r.script);
    EXPECT_EQ(run.messages, r.shown) << r.name;
  }
  // Nothing is left behind: a plain run afterwards is unaffected.
  EXPECT_EQ(RunScript("MsgBox (1) + -(2)").messages, std::vector<std::string>{"-1"});
}

}  // namespace
