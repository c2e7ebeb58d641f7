// The statements of a loop's body that a run remembers whole (assignments to
// Variant variables, and Ifs whose condition is false and that ran nothing
// but their condition) must run exactly as reading and dispatching them runs
// them: the same values, the same reports at the same moment and place, the
// same Exit requests taken by the same loop, the stop keys polled as often.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// The world's reset takes the stop hook away with the rest.
class RememberedStatementsTest : public BothReadingsTest {};

// One body serves every row of Cases: GoogleTest runs it once per row and hands the row in through
// GetParam(). A new kind of loop body is therefore covered by adding a row, with no new test
// function.
TEST_P(RememberedStatementsTest, RunAsReadingThemRuns) { ExpectReadingsAlike(GetParam(), true); }

const ScriptCase Cases[] = {
    {"assignments_in_every_kind_of_body",
     "Dim i, a, b, c, d As Variant\nFor i = 1 To 3\na = a + i\nNext\nWhile b < 5\nb = b + 2\nWend\n"
     "Do While c < 4\nc = c + 1\nLoop\nDo\nd = d & \"x\"\nLoop Until Len(d) = 3\n"
     "If a > 0 Then\na = a * 10\nb = b * 10\nEnd If\nMsgBox a & \" \" & b & \" \" & c & \" \" & d",
     "60 60 4 xxx"},
    {"ifs_of_both_forms_false_and_true_by_turns",
     "Dim i, n, m As Variant\nFor i = 1 To 7\nIf i Mod 2 = 0 Then n = n + 1\nIf i Mod 3 = 0 Then\nm = m + i\n"
     "End If\nNext\nMsgBox n & \" \" & m",
     "3 9"},
    {"a_false_if_with_an_else_runs_the_else_every_time",
     "Dim i, a, b, c As Variant\nFor i = 1 To 5\nIf i > 3 Then a = a + 1 Else b = b + 1\nIf i < 2 Then\nc = "
     "c + "
     "100\nElse\nc = c + 1\nEnd If\nNext\nMsgBox a & \" \" & b & \" \" & c",
     "2 3 104"},
    {"an_elseif_whose_condition_comes_true_later",
     "Dim i, n As Variant\nFor i = 1 To 4\nIf i = 0 Then\nn = n + 100\nElseIf i > 2 Then\nn = n + 1\nEnd "
     "If\nNext\nMsgBox n",
     "2"},
    {"a_single_line_if_whose_else_branch_holds_an_if",
     "Dim i, n As Variant\nFor i = 1 To 4\nIf i = 0 Then n = 1 Else If i = 3 Then n = n + 10\nNext\nMsgBox n",
     "10"},
    {"exit_requests_from_ifs_in_bodies",
     "Dim i, j, n As Variant\nFor i = 1 To 10\nIf i = 4 Then Exit For\nn = n + 1\nNext\nDo\nj = j + 1\nIf j "
     "> 2 "
     "Then\nExit Do\nEnd If\nLoop While j < 100\nWhile j < 9\nFor i = 1 To 3\nIf i = 2 Then\nExit For\nEnd "
     "If\nj = j + 1\nNext\n"
     "j = j + 1\nWend\nMsgBox n & \" \" & i & \" \" & j",
     "3 2 9"},
    {"a_condition_that_turns_into_a_text",
     "Dim i, s As Variant\nFor i = 1 To 3\nIf s Then MsgBox \"yes\"\nIf i = 2 Then s = \"abc\"\nNext",
     "Invalid \"If\" condition in line 3"},
    {"a_condition_that_fails_on_a_later_pass",
     "Dim i, n As Variant\nFor i = 1 To 3\nIf 6 / (2 - i) = 0 Then\nn = n + 1\nEnd If\nNext\nMsgBox n",
     "Division by zero in line 3"},
    {"colons_behind_a_false_if_and_between_assignments",
     "Dim i, x, y, z As Variant\nFor i = 1 To 4\nIf i = 1 Then x = 1: y = 2\nz = z + 1: x = x + 10: y = y + "
     "100\nNext\nMsgBox x & \" \" & y & \" \" & z",
     "41 402 4"},
    {"a_comment_behind_a_false_if_and_behind_an_assignment",
     "Dim i, n As Variant\nFor i = 1 To 3\nIf i = 9 Then n = 1 ' never\nn = n + 2 ' always\nIf i = 9 Then ' "
     "block\nn = 0\nEnd If ' done\nNext\nMsgBox n",
     "6"},
    {"something_behind_end_if", "Dim i, n As Variant\nFor i = 1 To 3\nIf i = 9 Then\nn = 1\nEnd If n\nNext",
     "Expected: end-of-statement in line 5"},
    {"something_behind_an_assignment", "Dim i, n As Variant\nFor i = 1 To 3\nn = n + 1 n\nNext",
     "Expected: end-of-statement in line 3"},
    {"a_value_that_turns_into_a_text_after_passes_run_whole",
     "Dim i, x As Variant\nFor i = 1 To 8\nx = x + i\nIf i = 5 Then x = \"abc\"\nNext",
     "Expected: end-of-statement in line 3"},
    {"loops_inside_loops",
     "Dim i, j, k, n, m As Variant\nWhile j < 3\nFor i = 1 To 4\nn = n + i\nNext\nj = j + 1\nWend\nFor i = 1 "
     "To 3\n"
     "For k = 1 To 3\nm = m + k\nNext\nm = m * 2\nNext\nMsgBox n & \" \" & m & \" \" & i & \" \" & k",
     "30 84 4 4"},
    {"a_block_if_true_every_third_pass",
     "Dim i, c As Variant\nWhile i < 20\nIf i Mod 3 = 0 Then\nc = c + 1\nEnd If\ni = i + 1\nWend\nFor i = 1 "
     "To 20\nIf i "
     "Mod 3 = 0 Then\nc = c + 10\nEnd If\nNext\nMsgBox c & \" \" & i",
     "67 21"},
    {"steps_down_and_in_fractions_on_one_line",
     "Dim i, n As Variant\nFor i = 1 To 0 Step -0.25: n = n + i: Next\nMsgBox n & \" \" & i", "2.5 -.25"},
    {"a_while_whose_condition_turns_into_a_text",
     "Dim i, s As Variant\ns = 1\nWhile s\ni = i + 1\nIf i = 4 Then s = \"x\"\nWend\nMsgBox i", "4"},
    {"a_while_whose_condition_fails", "Dim i As Variant\ni = 5\nWhile 10 / i > 1\ni = i - 1\nWend\nMsgBox i",
     "Division by zero in line 3"},
    {"a_block_that_fails_on_a_later_pass",
     "Dim i, x, n As Variant\nx = 2\nFor i = 1 To 24\nIf i Mod 2 = 0 Then\nn = n + 1\nx = x * x\nEnd "
     "If\nNext\nMsgBox "
     "n",
     "Overflow in line 6"},
    {"a_block_whose_variable_turns_into_a_text",
     "Dim i, x, n As Variant\nFor i = 1 To 6\nIf i > 2 Then\nn = n + 1\nx = x + 1\nEnd If\nIf i = 4 Then x = "
     "\"t\"\nNext",
     "Expected: end-of-statement in line 5"},
    {"blocks_written_endif_and_end_if_with_colons",
     "Dim i, a, b As Variant\nFor i = 1 To 6\nIf i Mod 2 = 0 Then\na = a + 1: b = b + 2\nEndIf\nIf i Mod 3 = "
     "0 Then\n"
     "a = a * 2\nEnd If: b = b + 1\nNext\nMsgBox a & \" \" & b",
     "8 12"},
    {"do_loops_tested_at_the_top",
     "Dim i, n, m As Variant\nDo While i < 10\ni = i + 1\nIf i Mod 3 = 0 Then\nn = n + i\nEnd If\nLoop\nDo "
     "Until m "
     ">= 7\nm = m + 2\nIf m = 6 Then m = m + 10\nLoop\nMsgBox i & \" \" & n & \" \" & m",
     "10 18 16"},
    {"a_do_condition_that_turns_into_a_text",
     "Dim i, s As Variant\ns = 1\nDo While s\ni = i + 1\nIf i = 3 Then s = \"x\"\nLoop\nMsgBox i",
     "Invalid \"Do\" condition in line 3"},
    {"exit_do_from_a_remembered_body",
     "Dim i As Variant\nDo Until i > 100\ni = i + 1\nIf i = 7 Then Exit Do\nLoop\nMsgBox i", "7"},
    {"a_loop_variable_changed_by_the_body",
     "Dim i, n As Variant\nFor i = 1 To 10\nIf i = 3 Then i = 8\nn = n + i\nNext\nMsgBox n & \" \" & i",
     "30 11"},
    // Names longer than a word: the name a statement starts with is taken
    // from the text, as written there (letter case and all).
    {"assignments_to_long_names",
     "Dim counter1, Total_Of_All_The_Passes, i As Variant\nFor i = 1 To 5\nCOUNTER1 = counter1 + i\n"
     "If i Mod 2 = 0 Then\ntotal_of_all_the_passes = Total_Of_All_The_Passes + counter1\nEnd If\nNext\n"
     "MsgBox counter1 & \" \" & Total_Of_All_The_Passes",
     "15 13"},
    {"a_long_name_whose_assignment_fails_later",
     "Dim counter12, i As Variant\nFor i = 1 To 3\ncounter12 = counter12 + 6 / (2 - i)\nNext",
     "Division by zero in line 3"},
    {"a_name_of_41_characters",
     "Dim abcdefghijklmnopqrstuvwxyzabcdefghijklmno, i As Variant\nWhile i < 4\n"
     "abcdefghijklmnopqrstuvwxyzabcdefghijklmno = abcdefghijklmnopqrstuvwxyzabcdefghijklmno & i\ni = i + 1\n"
     "Wend\nMsgBox abcdefghijklmnopqrstuvwxyzabcdefghijklmno",
     "123"},
    // A block If whose condition has only been true learns where it ends
    // from its block; false later, it must end there.
    {"an_if_true_for_a_while_then_false",
     "Dim i, n, m As Variant\nFor i = 1 To 9\nIf i < 6 Then\nn = n + i\nEnd If\nm = m + 1\nNext\n"
     "MsgBox n & \" \" & m",
     "15 9"},
    {"ifs_always_true_in_every_kind_of_body",
     "Dim i, a, b, c As Variant\nWhile i < 5\nIf i >= 0 Then\na = a + 2\nEnd If\ni = i + 1\nWend\n"
     "Do\nIf True Then\nb = b + 1\nc = c & b\nEnd If\nLoop Until b = 4\nFor i = 1 To 3\nIf 1 Then\n"
     "c = c & \"-\"\nEndIf\nNext\nMsgBox a & \" \" & b & \" \" & c",
     "10 4 1234---"},
    {"a_true_if_ended_by_a_colon_and_a_comment",
     "Dim i, n, m As Variant\nFor i = 1 To 4\nIf i > 0 Then ' always\nn = n + 1\nEnd If: m = m + 2\n"
     "If i > 2 Then\nm = m * 2\nEnd If ' sometimes\nNext\nMsgBox n & \" \" & m",
     "4 28"},
    {"a_true_if_whose_block_fails_later",
     "Dim i, n As Variant\nFor i = 1 To 4\nIf i > 0 Then\nn = n + 6 / (3 - i)\nEnd If\nNext\nMsgBox n",
     "Division by zero in line 4"},
    {"fractions_kept_beside_their_text",
     "Dim x, i As Variant\nFor i = 1 To 7\nx = x + 0.5\nIf x = 2.5 Then MsgBox x & Len(x)\nNext\nMsgBox x - "
     "3.5 & \" \" & x",
     "2.53|0 3.5"},
    // A Select Case in a body, its cases learnt once every line was read.
    {"a_select_case_of_every_kind_of_item",
     "Dim i, c As Variant\nFor i = 1 To 12\nSelect Case i Mod 6\nCase 0\nc = c + 1\nCase 1, 2\nc = c + 10\n"
     "Case 3 To 4\nc = c + 100\nCase Is > 4\nc = c + 1000\nEnd Select\nNext\nMsgBox c",
     "2442"},
    {"a_select_case_with_case_else_and_no_case_that_holds",
     "Dim i, c, d As Variant\nWhile i < 9\nSelect Case i\nCase 2, 4\nc = c + 1\nEnd Select\n"
     "Select Case i Mod 2\nCase 1\nCase Else\nd = d + i\nd = d * 1\nEnd Select\ni = i + 1\nWend\n"
     "MsgBox c & \" \" & d",
     "2 20"},
    {"a_select_case_whose_arm_fails_later",
     "Dim i, c As Variant\nFor i = 1 To 9\nSelect Case i\nCase 1 To 4\nc = c + 1\nCase Is >= 5\n"
     "c = c + 6 / (7 - i)\nEnd Select\nNext\nMsgBox c",
     "Division by zero in line 7"},
    {"a_select_case_whose_value_turns_into_a_text",
     "Dim i, v, c As Variant\nFor i = 1 To 5\nSelect Case v\nCase 0\nc = c + 1\nCase 1\nc = c + 2\n"
     "End Select\nv = v + 1\nIf i = 3 Then v = \"x\"\nNext\nMsgBox c",
     "Invalid \"Case\" condition in line 4"},
    {"a_select_case_of_texts_under_option_compare_text",
     "Dim s, i, n As Variant\nOption Compare Text\ns = \"a\"\nFor i = 1 To 8\nSelect Case s\nCase \"A\"\n"
     "n = n + 1\nCase \"AA\" To \"AAA\"\nn = n + 10\nCase Is > \"Z\"\nn = n + 100\nCase Else\nn = n + 1000\n"
     "End Select\ns = s & \"a\"\nNext\nMsgBox n",
     "5021"},
    {"an_exit_for_inside_a_select_case",
     "Dim i, n As Variant\nFor i = 1 To 9\nSelect Case i\nCase 5\nExit For\nCase Else\nn = n + i\n"
     "End Select\nNext\nMsgBox n & \" \" & i",
     "10 5"},
};
// The generator names each test after its row, so a failure points at the script and one row can
// be picked with a test filter. Without it the tests would be numbered, and the numbers would
// shift whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(Bodies, RememberedStatementsTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ScriptCase>& i) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // refuses duplicates, so a row's name must be unique and free of spaces
                           // and punctuation.
                           return std::string(i.param.name);
                         });

// A hook that stops the run at its n-th poll: the run stops at the same
// statement, with the same values shown, whether it reads or remembers.
int PollsLeft = 0;
// Counts the polls of one run, the one that stops it included. It has to be zeroed before each
// run, because it outlives the run.
int PollsMade = 0;
// Answers false PollsLeft times and true from then on. With PollsLeft at 3 the countdown gives 2,
// 1 and 0, which let the run go on, and the fourth call gives -1 and asks for the stop. With 0 the
// very first poll asks for it.
bool StopAtPoll() {
  ++PollsMade;
  return --PollsLeft < 0;
}

// Runs each script under each budget twice, first by plain reading and then with remembering, and
// compares what was shown and how often the hook was called. It is a TEST_F on a fixture that also
// serves TEST_P, so there is no parameter here and GetParam() must not be called.
TEST_F(RememberedStatementsTest, TheStopKeysArePolledBeforeEveryRememberedStatement) {
  // Between them the scripts cover For, While and Do bodies, Ifs on one line and in blocks, and
  // Select Case. Values are shown or summed up along the way, so a stop one statement early or
  // late can change the listing. Left to finish, the first script shows 3, 10 and "end 15".
  const char* scripts[] = {
      "Dim i, n As Variant\nFor i = 1 To 5\nn = n + i\nIf i Mod 2 = 0 Then\nMsgBox n\nEnd If\nIf i = 9 Then "
      "n = "
      "0\nNext\nMsgBox \"end \" & n",
      "Dim i, n As Variant\nFor i = 1 To 9\nn = n + i\nn = n * 2\nNext\nMsgBox \"end \" & n",
      "Dim i, n As Variant\nWhile i < 9\nIf i Mod 4 = 0 Then MsgBox i\ni = i + 1\nWend\nMsgBox \"end \" & i",
      "Dim i, c As Variant\nWhile i < 12\nIf i Mod 3 = 0 Then\nc = c + 1\nc = c * 2\nEnd If\ni = i + "
      "1\nWend\nMsgBox c",
      "Dim i, c As Variant\nDo Until i = 12\nIf i Mod 3 = 0 Then\nc = c + 1\nEnd If\ni = i + 1\nLoop\nMsgBox "
      "c",
      "Dim i, c As Variant\nFor i = 1 To 12\nSelect Case i Mod 3\nCase 0\nc = c + 1\nc = c * 2\n"
      "Case 1\nCase Else\nc = c + 5\nEnd Select\nNext\nMsgBox c",
      "Dim i, n, s As Variant\ns = \"abcdef\"\nFor i = 1 To 9\nn = n + Len(Mid(s, i Mod 3 + 1, 2) & i)\n"
      "Select Case n Mod 3\nCase 0\nn = n + Int(i / 2)\nEnd Select\nNext\nMsgBox n",
  };
  // Small budgets stop a run in its first statements, before a loop has made many passes; the
  // larger ones reach later passes. The neighbours 40 to 43 move the stop by one poll at a time. A
  // script that polls no more often than its budget runs to its end, and then whole runs are
  // compared.
  for (const char* script : scripts)
    for (const int budget : {0, 1, 2, 3, 4, 5, 9, 17, 40, 41, 42, 43}) {
      // Index 0 holds the plain reading and index 1 the remembering one, in both arrays.
      std::string listing[2];
      int polls[2] = {};
      // The plain run comes first and serves as the expectation. The last pass leaves the token
      // memory switched on.
      for (const bool remember : {false, true}) {
        SetTokenMemory(remember);
        // The reset must come before the hook is installed, since it takes the hook away; in the
        // other order no run would ever be stopped.
        ResetEverything();
        // Both counters are set afresh for each run. Left as they were, a first run that had been
        // stopped would leave PollsLeft below zero, and the second would be stopped at its first
        // poll.
        PollsLeft = budget;
        PollsMade = 0;
        SetStopRequestHook(&StopAtPoll);
        listing[remember ? 1 : 0] = EventListing(RunScript(WithCrLf(script)));
        polls[remember ? 1 : 0] = PollsMade;
        // The hook is removed before anything else runs: once its budget is used up it answers
        // true at every call and would stop any later run at once.
        SetStopRequestHook(nullptr);
      }
      // These are EXPECTs, so one differing budget does not hide the others; the message gives the
      // budget and script needed to repeat the case.
      EXPECT_EQ(listing[1], listing[0]) << "budget " << budget << " in " << script;
      // The count adds most where the run finishes. When the hook stops a run and nothing polls
      // afterwards, both counts are budget + 1 whatever happened before, whereas a finished run
      // reveals a poll left out or made twice.
      EXPECT_EQ(polls[1], polls[0]) << "budget " << budget << " in " << script;
    }
}

// Block statements run one level deeper than the If: near the limit of
// nesting, the level at which an error is reported is the same.
TEST_F(RememberedStatementsTest, BlocksNearTheLimitOfNestingReportAsReadingDoes) {
  // With this many Dos around it, the For stands at level depth + 1, the If and Select Case at
  // depth + 2 and the statements in them at depth + 3. Against the limit of 256, depth 252 leaves
  // a level spare, 253 just fits, 254 puts the inner statements at 257, and 255 already puts the
  // If there. If MaxBlockNesting changes, these depths must move with it.
  for (const int depth : {252, 253, 254, 255}) {
    std::string script = "Dim k, n As Variant\n";
    for (int i = 0; i < depth; ++i) script += "Do\n";
    // On the first pass neither the If nor the Case holds; k = 2 enters both, k = 3 only the Case
    // and k = 4 only the If. So the blocks are entered after a pass that went by them, and n ends
    // at 4 where everything fits.
    script +=
        "For k = 1 To 4\nIf k Mod 2 = 0 Then\nn = n + 1\nEnd If\nSelect Case k\nCase 2 To 3\nn = n + 1\n"
        "End Select\nNext\n";
    // The condition is false at once, so each Do makes a single pass and the For loop inside runs
    // just once however many Dos surround it.
    for (int i = 0; i < depth; ++i) script += "Loop While 0\n";
    script += "MsgBox n";
    // No message is written out as expected: the plain reading sets the standard, both below the
    // limit and past it. The limit itself is not checked here, only that the two ways agree.
    const BothReadings both = RunBothReadings(script);
    EXPECT_EQ(both.remembered.shown, both.plain.shown) << depth;
    EXPECT_EQ(both.remembered.listing, both.plain.listing) << depth;
  }
}

}  // namespace
