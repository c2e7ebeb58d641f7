// While, Do, For, Exit and Option Compare: scripts and what their runs show;
// stopping a loop without end with the stop keys.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "platform/display.h"
#include "platform/platform.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

using Case = ScriptCase;

class LoopsTest : public QuilmarkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LoopsTest, ShowsWhatTheRunShows) { EXPECT_EQ(ShownMessages(GetParam().script), GetParam().shown) << GetParam().script; }

const Case kFor[] = {
    {"counts_up_and_leaves_value_beyond_limit", "Dim i As Variant\nFor i = 1 To 3\nMsgBox i\nNext\nMsgBox i", "1|2|3|4"},
    {"counts_down", "Dim i As Variant\nFor i = 3 To 1 Step -1\nMsgBox i\nNext\nMsgBox i", "3|2|1|0"},
    {"no_pass_keeps_start_value", "Dim i As Variant\nFor i = 5 To 1\nMsgBox i\nNext\nMsgBox i", "5"},
    {"zero_step_counts_as_downward", "Dim i As Variant\nFor i = 1 To 2 Step 0\nMsgBox i\nNext\nMsgBox \"e\"", "e"},
    {"fraction_step_reads_back_text", "Dim i, n As Variant\nFor i = 0 To 1 Step 0.1\nn = n + 1\nNext\nMsgBox n & \" \" & i", "11 1.1"},
    {"fraction_step_values", "Dim i, s As Variant\nFor i = 0 To 0.3 Step 0.1\ns = s & i & \";\"\nNext\nMsgBox s", "0;.1;.2;.3;"},
    {"assignment_in_body_takes_effect", "Dim i As Variant\nFor i = 1 To 10\nMsgBox i\ni = 10\nNext\nMsgBox i", "1|11"},
    {"limit_and_step_computed_once", "Dim i, n As Variant\nn = 2\nFor i = 1 To n\nn = 5\nNext\nMsgBox i", "3"},
    {"numeric_texts_pass", "Dim x As Variant\nFor x = \"1\" To \"3\"\nMsgBox x\nNext", "1|2|3"},
    {"nested_loops", "Dim i, j, s As Variant\nFor i = 1 To 2\nFor j = 1 To 2\ns = s & i & j & \" \"\nNext\nNext\nMsgBox s", "11 12 21 22 "},
    {"nested_for_passed_over", "Dim i, j As Variant\nFor i = 2 To 1\nFor j = 1 To 2\nMsgBox \"no\"\nNext\nNext\nMsgBox \"e\"", "e"},
    {"body_on_one_line", "Dim i, s As Variant\nFor i = 1 To 3: s = s & i: Next\nMsgBox s", "123"},
    {"name_behind_next", "Dim i As Variant\nFor i = 1 To 2\nNext i", "Expected: end-of-statement in line 3"},
};
INSTANTIATE_TEST_SUITE_P(For, LoopsTest, ::testing::ValuesIn(kFor));

const Case kWhileDo[] = {
    {"while_false_runs_nothing", "While 0\nMsgBox 1\nWend\nMsgBox 2", "2"},
    {"while_with_comment_behind_condition", "Dim i As Variant\nWhile i < 3 ' count\ni = i + 1\nWend\nMsgBox i", "3"},
    {"while_condition_turning_text_ends", "Dim x As Variant\nx = 1\nWhile x\nMsgBox x\nx = \"abc\"\nWend\nMsgBox \"e\"", "1|e"},
    {"nested_while_passed_over", "While 0\nWhile 1\nWend\nMsgBox \"no\"\nWend\nMsgBox \"e\"", "e"},
    {"do_top_while", "Dim i As Variant\nDo While i < 3\ni = i + 1\nLoop\nMsgBox i", "3"},
    {"do_top_until", "Dim i As Variant\nDo Until i = 3\ni = i + 1\nLoop\nMsgBox i", "3"},
    {"do_top_while_no_pass", "Do While 0\nMsgBox 1\nLoop\nMsgBox 2", "2"},
    {"do_bottom_while", "Dim i As Variant\nDo\ni = i + 1\nLoop While i < 3\nMsgBox i", "3"},
    {"do_bottom_until_runs_once", "Do\nMsgBox \"once\"\nLoop Until 1\nMsgBox \"e\"", "once|e"},
    {"nested_do_passed_over", "Do While 0\nDo\nMsgBox \"no\"\nLoop Until 1\nLoop\nMsgBox \"e\"", "e"},
    {"top_loop_with_bottom_condition", "Dim i As Variant\nDo While i < 2\ni = i + 1\nLoop Until i = 5", "Expected: end-of-statement in line 4"},
    {"do_condition_turning_text", "Dim x As Variant\nx = 1\nDo While x\nx = \"abc\"\nLoop", "Invalid \"Do\" condition in line 3"},
    {"skipped_loop_body_with_references", "Dim i As Variant\nWhile 0\nForm1!Command1.Caption = NoForm!NoCtl.Text\nWend\nDo While 0\nForms(3).Caption = 1\nLoop\nFor i = 2 To 1\nForm1 ! Command1.Left = 1\nNext\nMsgBox \"ok\"", "ok"},
};
INSTANTIATE_TEST_SUITE_P(WhileDo, LoopsTest, ::testing::ValuesIn(kWhileDo));

const Case kExit[] = {
    {"exit_do_through_if_and_for", "Dim i As Variant\nDo\nFor i = 1 To 5\nIf i = 3 Then\nExit Do\nEnd If\nNext\nMsgBox \"no\"\nLoop Until 1\nMsgBox i", "3"},
    {"exit_do_through_select_and_while", "Do\nWhile 1\nSelect Case 1\nCase 1\nExit Do\nEnd Select\nWend\nLoop While 1\nMsgBox \"out\"", "out"},
    {"exit_do_from_chosen_case", "Dim i As Variant\nDo\ni = i + 1\nSelect Case i\nCase 3\nExit Do\nCase Else\nMsgBox i\nEnd Select\nLoop While 1\nMsgBox \"e\"", "1|2|e"},
    {"exit_do_top_form", "Dim i As Variant\nDo While 1\ni = i + 1\nIf i = 2 Then Exit Do\nLoop\nMsgBox i", "2"},
    {"exit_for_inner_loop", "Dim i, j As Variant\nFor i = 1 To 2\nFor j = 1 To 5\nIf j = 2 Then Exit For\nNext\nMsgBox i & j\nNext", "12|22"},
    {"exit_for_through_do", "Dim i As Variant\nFor i = 1 To 3\nDo\nExit For\nLoop While 1\nNext\nMsgBox i", "1"},
    {"exit_for_through_else_block", "Dim i As Variant\nFor i = 1 To 3\nIf 0 Then\nElse\nExit For\nEnd If\nNext\nMsgBox i", "1"},
    {"exit_in_single_line_then_with_else", "Dim i As Variant\nDo\ni = i + 1\nIf i = 3 Then Exit Do Else MsgBox i\nLoop While i < 10\nMsgBox \"out \" & i", "1|2|out 3"},
    {"exit_in_single_line_then_with_else_and_colons", "Dim i As Variant\nFor i = 1 To 9\nIf i = 2 Then Exit For: MsgBox \"no\" Else MsgBox i: MsgBox \"x\"\nNext\nMsgBox \"out \" & i", "1|x|out 2"},
    {"exit_in_single_line_else_branch", "Dim i As Variant\nFor i = 1 To 9\nIf i < 2 Then MsgBox i Else Exit For: MsgBox \"no\"\nNext\nMsgBox \"out \" & i", "1|out 2"},
    {"exit_do_rereads_bottom_condition", "Do\nExit Do\nLoop Until MsgBox(\"c\")\nMsgBox \"e\"", "c|e"},
    {"exit_script_in_nested_loops", "Dim i As Variant\nFor i = 1 To 3\nDo\nMsgBox i\nExit Script\nLoop Until 0\nNext\nMsgBox \"no\"", "1"},
    {"depth_lowered_after_loop_ends", "Do\nLoop Until 1\nExit Do", "Exit Do not within Do...Loop in line 3"},
    {"depth_lowered_when_request_passes_out", "Dim i As Variant\nFor i = 1 To 1\nDo\nExit For\nLoop Until 1\nNext\nExit Do", "Exit Do not within Do...Loop in line 7"},
};
INSTANTIATE_TEST_SUITE_P(Exit, LoopsTest, ::testing::ValuesIn(kExit));

const Case kErrors[] = {
    {"for_needs_variable", "For 1 = 1 To 2\nNext", "Expected: Variant variable in line 1"},
    {"for_needs_equal", "Dim i As Variant\nFor i 1 To 2\nNext", "Expected: = in line 2"},
    {"for_start_text", "Dim i As Variant\nFor i = \"a\" To 2\nNext", "Type mismatch in For statement in line 2"},
    {"for_needs_to", "Dim i As Variant\nFor i = 1 2\nNext", "Expected: To in line 2"},
    {"for_limit_text", "Dim i As Variant\nFor i = 1 To \"a\"\nNext", "Type mismatch in For statement in line 2"},
    {"for_step_text", "Dim i As Variant\nFor i = 1 To 2 Step \"a\"\nNext", "Type mismatch in Step increment in line 2"},
    {"for_header_junk", "Dim i As Variant\nFor i = 1 To 2 3\nNext", "Expected: end-of-statement in line 2"},
    {"for_without_next_running", "Dim i As Variant\nFor i = 1 To 2\nMsgBox i", "1|For without Next in line 3"},
    {"for_without_next_passed_over", "Dim i As Variant\nFor i = 3 To 2\nMsgBox i", "For without Next in line 3"},
    {"while_text_condition", "While \"abc\"\nWend", "Invalid \"while\" condition in line 1"},
    {"while_header_junk", "While 1 2\nWend", "Expected: end-of-statment in line 1"},
    {"while_without_wend_running", "While 1\nMsgBox 1", "1|While without Wend in line 2"},
    {"while_without_wend_passed_over", "While 0\nMsgBox 1", "While without Wend in line 2"},
    {"do_junk", "Do 1\nLoop", "\"While\" or \"Until\" missing in line 1"},
    {"do_without_any_condition", "Do\nLoop", "\"While\" or \"Until\" missing in line 2"},
    {"do_header_junk", "Do While 1 2\nLoop", "Illegal \"Do\" statement in line 1"},
    {"do_top_text_condition", "Do While \"a\"\nLoop", "Invalid \"Do\" condition in line 1"},
    {"do_bottom_text_condition", "Do\nLoop While \"a\"", "Invalid \"Do\" condition in line 2"},
    {"loop_missing_running", "Do While 1\nMsgBox 1", "1|\"Loop\" missing in line 2"},
    {"do_without_loop_passed_over", "Do While 0\nMsgBox 1", "Do without Loop in line 2"},
    {"exit_do_outside", "Exit Do", "Exit Do not within Do...Loop in line 1"},
    {"exit_for_outside_inside_do", "Do\nExit For\nLoop Until 1", "Exit For not within For...Next in line 2"},
    {"exit_junk", "Exit 1", "Expected: Script or Do or For in line 1"},
    {"option_needs_compare", "Option Binary", "Expected: Compare in line 1"},
    {"option_compare_needs_mode", "Option Compare 1", "Expected: Binary or Text in line 1"},
};
INSTANTIATE_TEST_SUITE_P(Errors, LoopsTest, ::testing::ValuesIn(kErrors));

const Case kOptionCompare[] = {
    {"text", "Option Compare Text\nIf \"a\" = \"A\" Then MsgBox \"t\" Else MsgBox \"f\"", "t"},
    {"binary", "Option Compare Text\nOption Compare Binary\nIf \"a\" = \"A\" Then MsgBox \"t\" Else MsgBox \"f\"", "f"},
    {"anywhere_any_number_of_times", "If 1 Then Option Compare Text\nIf \"a\" = \"A\" Then MsgBox \"t\"", "t"},
};
INSTANTIATE_TEST_SUITE_P(OptionCompare, LoopsTest, ::testing::ValuesIn(kOptionCompare));

class LoopRunsTest : public QuilmarkTest {};

TEST_F(LoopRunsTest, EveryRunStartsWithBinaryCompare) {
  EXPECT_EQ(ShownMessages("Option Compare Text\nIf \"a\" = \"A\" Then MsgBox \"t\""), "t");
  EXPECT_EQ(ShownMessages("If \"a\" = \"A\" Then MsgBox \"t\" Else MsgBox \"f\""), "f");
}

// Counts the stop polls of the run; a second thread holds Ctrl and Shift once
// the run has polled a while, as a user would while the script loops.
std::atomic<int> stopPolls{0};
bool CountPoll() {
  stopPolls.fetch_add(1);
  return false;
}

struct EndlessCase {
  const char* name;
  const char* script;
};

class StopKeysTest : public QuilmarkTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(StopKeysTest, CtrlAndShiftStopALoopWithoutEnd) {
  stopPolls = 0;
  SetStopRequestHook(&CountPoll);
  std::thread user([] {
    while (stopPolls.load() < 1000) std::this_thread::yield();
    InputEvent e;
    e.kind = InputKind::KeyDown;
    e.virtualKey = VK_CONTROL;
    PostInputEvent(e);
    e.virtualKey = VK_SHIFT;
    PostInputEvent(e);
  });
  const ScriptRun run = RunScript(WithCrLf(GetParam().script));
  user.join();
  SetStopRequestHook(nullptr);
  InputEvent up;
  up.kind = InputKind::KeyUp;
  up.virtualKey = VK_CONTROL;
  PostInputEvent(up);
  up.virtualKey = VK_SHIFT;
  PostInputEvent(up);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(EngineState.ErrorFlag, 2);
}

const EndlessCase kEndless[] = {
    {"empty_while", "While 1\nWend\nMsgBox \"no\""},
    {"empty_do_bottom", "Do\nLoop While 1\nMsgBox \"no\""},
    {"empty_do_top", "Do Until 0\nLoop\nMsgBox \"no\""},
    {"for_zero_step_downward", "Dim i As Variant\nFor i = 2 To 1 Step 0\nNext\nMsgBox \"no\""},
    {"loop_with_body", "Dim i As Variant\nWhile 1\ni = i + 1\nIf i < 0 Then MsgBox \"no\"\nWend"},
};
INSTANTIATE_TEST_SUITE_P(Endless, StopKeysTest, ::testing::ValuesIn(kEndless),
                         [](const ::testing::TestParamInfo<EndlessCase>& i) { return std::string(i.param.name); });

}  // namespace
