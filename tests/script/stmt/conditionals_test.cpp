// If (block and single-line), TypeOf and Select Case: scripts and what their runs show.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "designer/designer.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

using Case = ScriptCase;

class ConditionalsTest : public QuilmarkTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ConditionalsTest, ShowsWhatTheRunShows) {
  EXPECT_EQ(ShownMessages(GetParam().script), GetParam().shown) << GetParam().script;
}

const Case kBlockIf[] = {
    {"then_branch", "Dim x As Variant\nx = 2\nIf x > 1 Then\nMsgBox \"a\"\nElseIf x > 0 Then\nMsgBox \"b\"\nElse\nMsgBox \"c\"\nEnd If\nMsgBox \"end\"", "a|end"},
    {"elseif_branch", "Dim x As Variant\nx = 1\nIf x > 1 Then\nMsgBox \"a\"\nElseIf x > 0 Then\nMsgBox \"b\"\nElse\nMsgBox \"c\"\nEnd If\nMsgBox \"end\"", "b|end"},
    {"else_branch", "Dim x As Variant\nx = 0\nIf x > 1 Then\nMsgBox \"a\"\nElseIf x > 0 Then\nMsgBox \"b\"\nElse\nMsgBox \"c\"\nEnd If\nMsgBox \"end\"", "c|end"},
    {"second_elseif", "If 0 Then\nMsgBox 1\nElseIf 0 Then\nMsgBox 2\nElseIf 1 Then\nMsgBox 3\nElseIf 1 Then\nMsgBox 4\nEnd If", "3"},
    {"endif_one_word", "If 1 Then\nMsgBox \"a\"\nEndIf\nMsgBox \"b\"", "a|b"},
    {"end_if_many_blanks", "If 0 Then\nMsgBox \"a\"\nEnd   If\nMsgBox \"b\"", "b"},
    {"statement_behind_else_and_elseif_then", "If 0 Then\nElseIf 1 Then MsgBox \"e\"\nEnd If\nIf 0 Then\nElse MsgBox \"f\"\nEnd If", "e|f"},
    {"elseif_condition_not_evaluated_once_taken", "If 1 Then\nMsgBox \"a\"\nElseIf MsgBox(\"x\") Then\nMsgBox \"b\"\nEnd If", "a"},
    {"elseif_condition_evaluated_when_needed", "If 0 Then\nElseIf MsgBox(\"x\") Then\nMsgBox \"b\"\nEnd If", "x|b"},
    {"empty_blocks", "If 1 Then\nEnd If\nIf 0 Then\nEnd If\nIf 1 Then\nElse\nEnd If\nIf 0 Then\nElse\nEnd If\nMsgBox \"ok\"", "ok"},
    {"nested_block_passed_over", "If 0 Then\nIf 1 Then\nMsgBox \"no\"\nElse\nMsgBox \"no\"\nEnd If\nMsgBox \"no\"\nElse\nMsgBox \"yes\"\nEnd If", "yes"},
    {"nested_block_run", "If 1 Then\nIf 0 Then\nMsgBox \"no\"\nElse\nMsgBox \"inner\"\nEnd If\nMsgBox \"outer\"\nEnd If", "inner|outer"},
    {"else_if_two_words_nests", "If 0 Then\nElse If 1 Then\nMsgBox \"a\"\nEnd If\nEnd If\nMsgBox \"b\"", "a|b"},
    {"text_passing_number_test_is_a_condition", "If \"1\" Then\nMsgBox \"t\"\nEnd If", "t"},
    // A comment behind Then opens a block, run or passed over.
    {"comment_behind_then_opens_block", "If 1 Then ' note\nMsgBox \"a\"\nEnd If\nIf 0 Then ' note\nMsgBox \"b\"\nEnd If", "a"},
    {"comment_behind_then_in_skipped_block", "If 0 Then\nIf 1 Then ' note\nMsgBox \"x\"\nEnd If\nMsgBox \"y\"\nEnd If\nMsgBox \"z\"", "z"},
    // A passed-over single-line If is passed over to the end of its line.
    {"skipped_single_line_if_to_line_end", "If 0 Then\nIf a Then b = 1: Else b = 2\nMsgBox \"no\"\nElse\nMsgBox \"yes\"\nEnd If", "yes"},
    {"skipped_single_line_if_holds_end_if_text", "If 0 Then\nIf a Then MsgBox \"End If\" Else b = 2\nEnd If\nMsgBox \"ok\"", "ok"},
    // Skipped code never resolves references, so unknown names and '!' pass.
    {"skipped_reference_with_bang", "If 0 Then\nForm1!Command1.Caption = 1\nNoSuchForm!NoSuch.Caption = Forms(9).Caption\nEnd If\nMsgBox \"ok\"", "ok"},
    {"skipped_bang_in_single_line", "If 0 Then NoForm!NoControl.Left = 1 Else MsgBox \"e\"", "e"},
    {"lexical_error_in_skipped_code_reported", "If 0 Then\nx = 1 # 2\nEnd If", "Syntax error in line 2"},
};
INSTANTIATE_TEST_SUITE_P(BlockIf, ConditionalsTest, ::testing::ValuesIn(kBlockIf));

const Case kSingleLineIf[] = {
    {"then", "If 2 > 1 Then MsgBox \"a\" Else MsgBox \"b\"\nMsgBox \"c\"", "a|c"},
    {"else", "If 2 < 1 Then MsgBox \"a\" Else MsgBox \"b\"\nMsgBox \"c\"", "b|c"},
    {"no_else_false", "If 0 Then MsgBox \"a\"\nMsgBox \"c\"", "c"},
    {"colons_stay_in_branch_true", "Dim a, b As Variant\nIf 1 Then a = 1: b = 2 Else a = 3: b = 4\nMsgBox a & b", "12"},
    {"colons_stay_in_branch_false", "Dim a, b As Variant\nIf 0 Then a = 1: b = 2 Else a = 3: b = 4\nMsgBox a & b", "34"},
    {"statement_directly_followed_by_statement", "If 1 Then MsgBox \"a\": MsgBox \"b\"\nMsgBox \"c\"", "a|b|c"},
    {"empty_then_branch_true_runs_nothing", "If 1 Then Else MsgBox \"b\"\nMsgBox \"c\"", "c"},
    {"empty_then_branch_false_runs_else", "If 0 Then Else MsgBox \"b\"\nMsgBox \"c\"", "b|c"},
    {"nested_single_line", "If 1 Then If 0 Then MsgBox \"a\" Else MsgBox \"b\"", "b"},
    {"colon_at_end_of_passed_over_branch", "Dim x As Variant\nIf 0 Then x = 1:\nMsgBox \"n\"", "n"},
    {"colon_at_end_of_run_branch", "Dim x As Variant\nIf 1 Then x = 1:\nMsgBox \"n\"", "Syntax error in line 2"},
    {"block_statement_inside_branch", "Dim i, s As Variant\nIf 1 Then For i = 1 To 3: s = s & i: Next\nMsgBox s", "123"},
};
INSTANTIATE_TEST_SUITE_P(SingleLineIf, ConditionalsTest, ::testing::ValuesIn(kSingleLineIf));

const Case kIfErrors[] = {
    {"text_condition", "If \"abc\" Then\nEnd If", "Invalid \"If\" condition in line 1"},
    {"then_missing", "If 1 MsgBox 1", "\"Then\" required in line 1"},
    {"elseif_then_missing", "If 0 Then\nElseIf 1 MsgBox 1\nEnd If", "\"Then\" required in line 2"},
    {"elseif_text_condition", "If 0 Then\nElseIf \"abc\" Then\nEnd If", "Invalid \"ElseIf\" condition in line 2"},
    {"block_at_end_of_text", "If 1 Then", "Block If without End If in line 1"},
    {"block_without_end_if", "If 1 Then\nMsgBox \"a\"", "a|Block If without End If in line 2"},
    {"passed_over_block_without_end_if", "If 0 Then\nMsgBox \"a\"", "Block If without End If in line 2"},
    {"second_else", "If 1 Then\nElse\nMsgBox 1\nElse\nEnd If", "Block If without End If in line 4"},
    {"end_alone_in_run_block", "If 1 Then\nEnd\nEnd If", "Syntax error in line 2"},
    {"empty_then_branch_before_colon", "If 1 Then : MsgBox 1", "Syntax error in \"If\" statement in line 1"},
    {"empty_else_branch", "If 1 Then MsgBox 1 Else\nMsgBox 2", "1|Syntax error in \"If\" statement in line 1"},
    {"junk_behind_then_of_block", "If 1 Then 5\nEnd If", "Expected: end-of-statement in line 1"},
    {"typeof_needs_a_control", "If TypeOf 1 Is TextBox Then MsgBox 1", "Invalid \"TypeOf\" expression in line 1"},
    {"typeof_needs_is", "Dim c As Control\nIf TypeOf c Then MsgBox 1", "\"Is\" required in \"TypeOf\" expression in line 2"},
    {"typeof_type_is_keyword", "Dim c As Control\nIf TypeOf c Is Text Then MsgBox 1", "Invalid control type in \"TypeOf\" expression in line 2"},
    {"typeof_type_is_variable", "Dim c As Control\nDim v As Variant\nIf TypeOf c Is v Then MsgBox 1", "Invalid control type in \"TypeOf\" expression in line 3"},
};
INSTANTIATE_TEST_SUITE_P(IfErrors, ConditionalsTest, ::testing::ValuesIn(kIfErrors));

const Case kTypeOf[] = {
    {"never_set_control_variable_is_false", "Dim c As Control\nIf TypeOf c Is TextBox Then MsgBox \"t\" Else MsgBox \"f\"", "f"},
    {"never_set_in_elseif", "Dim c As Control\nIf 0 Then\nElseIf TypeOf c Is CommandButton Then\nMsgBox \"t\"\nElse\nMsgBox \"f\"\nEnd If", "f"},
};
INSTANTIATE_TEST_SUITE_P(TypeOf, ConditionalsTest, ::testing::ValuesIn(kTypeOf));

const Case kSelectCase[] = {
    {"range", "Select Case 5\nCase 1 To 10\nMsgBox \"a\"\nEnd Select", "a"},
    {"range_either_order", "Select Case 5\nCase 10 To 1\nMsgBox \"a\"\nEnd Select", "a"},
    {"range_bounds_included", "Select Case 10\nCase 1 To 9\nMsgBox \"a\"\nCase 10 To 11\nMsgBox \"b\"\nEnd Select", "b"},
    {"list", "Select Case 3\nCase 1, 2\nMsgBox \"a\"\nCase 4, 3\nMsgBox \"b\"\nCase Else\nMsgBox \"c\"\nEnd Select", "b"},
    {"case_else", "Select Case 9\nCase 1, 2\nMsgBox \"a\"\nCase 4, 3\nMsgBox \"b\"\nCase Else\nMsgBox \"c\"\nEnd Select", "c"},
    {"is_operators", "Select Case 5\nCase Is < 3\nMsgBox \"a\"\nCase Is <> 5\nMsgBox \"b\"\nCase Is >= 5\nMsgBox \"c\"\nEnd Select", "c"},
    {"mixed_items", "Select Case 7\nCase 1, Is > 6, 3 To 4\nMsgBox \"a\"\nEnd Select", "a"},
    {"only_first_matching_case_runs", "Select Case 1\nCase 1\nMsgBox \"a\"\nCase 1\nMsgBox \"b\"\nCase Else\nMsgBox \"c\"\nEnd Select", "a"},
    {"no_case_matches", "Select Case 1\nCase 2\nMsgBox \"a\"\nEnd Select\nMsgBox \"e\"", "e"},
    {"binary_compare", "Select Case \"a\"\nCase \"A\"\nMsgBox \"m\"\nCase Else\nMsgBox \"n\"\nEnd Select", "n"},
    {"text_compare", "Option Compare Text\nSelect Case \"a\"\nCase \"A\"\nMsgBox \"m\"\nCase Else\nMsgBox \"n\"\nEnd Select", "m"},
    {"text_range", "Select Case \"m\"\nCase \"a\" To \"z\"\nMsgBox \"in\"\nEnd Select", "in"},
    {"number_against_numeric_text", "Dim x As Variant\nx = 5\nSelect Case x\nCase \"5\"\nMsgBox \"m\"\nEnd Select", "m"},
    {"all_items_of_examined_line_evaluated", "Select Case 1\nCase 1, 2, MsgBox(\"x\")\nMsgBox \"a\"\nCase MsgBox(\"y\")\nMsgBox \"b\"\nEnd Select", "x|a"},
    {"lines_after_chosen_case_unexamined", "Select Case 1\nCase 1\nMsgBox \"a\"\nCase \"abc\", Form1!NoSuch.Caption, 1 2\nCase Else\nCase 2\nEnd Select\nMsgBox \"e\"", "a|e"},
    {"nested_block_if_in_unchosen_case", "Select Case 2\nCase 1\nIf 1 Then\nMsgBox \"no\"\nEnd If\nCase 2\nMsgBox \"yes\"\nEnd Select", "yes"},
    {"nested_select_in_unchosen_case", "Select Case 2\nCase 1\nSelect Case 1\nCase 1\nMsgBox \"no\"\nEnd Select\nCase 2\nMsgBox \"b\"\nEnd Select", "b"},
    {"nested_select_run", "Select Case 1\nCase 1\nSelect Case 2\nCase 2\nMsgBox \"in\"\nEnd Select\nMsgBox \"out\"\nEnd Select", "in|out"},
    {"empty_case_blocks", "Select Case 1\nCase 1\nCase 2\nEnd Select\nMsgBox \"e\"", "e"},
    {"case_else_then_case_after_a_run_case", "Select Case 1\nCase 1\nMsgBox \"a\"\nCase Else\nCase 2\nEnd Select", "a"},
};
INSTANTIATE_TEST_SUITE_P(SelectCase, ConditionalsTest, ::testing::ValuesIn(kSelectCase));

const Case kSelectErrors[] = {
    {"case_missing", "Select 1", "Expected: Case in line 1"},
    {"junk_behind_expression", "Select Case 1 2\nEnd Select", "Illegal \"Select Case\" statement in line 1"},
    {"case_else_not_last", "Select Case 9\nCase 1\nCase Else\nCase 2\nEnd Select", "\"Case Else\" must be the last case in Select Case statement in line 4"},
    {"junk_behind_case_else", "Select Case 1\nCase Else 2\nEnd Select", "Illegal \"Case Else\" statement in line 2"},
    {"is_without_operator", "Select Case 1\nCase Is 2\nEnd Select", "Expected: <, <=, >, >=, =, or <> in line 2"},
    {"is_of_other_kind", "Select Case 1\nCase Is > \"a\"\nEnd Select", "Invalid \"Is\" expression in line 2"},
    {"case_of_other_kind", "Dim x As Variant\nx = 5\nSelect Case x\nCase \"abc\"\nEnd Select", "Invalid \"Case\" condition in line 4"},
    {"to_of_other_kind", "Select Case 1\nCase 1 To \"a\"\nEnd Select", "Invalid \"To\" expression in line 2"},
    {"text_against_number", "Select Case \"a\"\nCase 1\nEnd Select", "Invalid \"Case\" condition in line 2"},
    {"item_junk", "Select Case 1\nCase 1 2\nEnd Select", "Syntax error in \"Case\" statement in line 2"},
    {"statement_before_first_case", "Select Case 1\nMsgBox \"x\"\nCase 1\nEnd Select", "Select Case without End Select in line 2"},
    {"end_select_missing_in_run_case", "Select Case 1\nCase 1\nMsgBox \"a\"", "a|Select Case without End Select in line 3"},
    {"end_select_missing_in_passed_case", "Select Case 1\nCase 2\nMsgBox \"a\"", "Select Case without End Select in line 3"},
    {"end_without_select", "Select Case 1\nCase 1\nEnd If", "Select Case without End Select in line 3"},
};
INSTANTIATE_TEST_SUITE_P(SelectErrors, ConditionalsTest, ::testing::ValuesIn(kSelectErrors));

}  // namespace

namespace {

// A form of our own with a text box and a command button, for TypeOf and for
// references inside code that is passed over.
class FormFixture : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    const std::string form =
        "VERSION 2.00\r\n"
        "Begin Form Form1\r\n"
        "   Caption         =   \"Form1\"\r\n"
        "   Begin TextBox Text1\r\n"
        "      Text            =   \"x\"\r\n"
        "   End\r\n"
        "   Begin CommandButton Command1\r\n"
        "      Caption         =   \"Go\"\r\n"
        "   End\r\n"
        "End\r\n";
    const designer::Status opened = designer::OpenFormText(form, "Form1.frm");
    ASSERT_TRUE(opened.ok) << opened.message;
  }
  static std::string TextOf(const char* path, const char* property) {
    return designer::PropertyAsText(designer::FindByPath(path), property).value_or("<none>");
  }
};

TEST_F(FormFixture, TypeOfComparesTheModelClassNameWithoutCase) {
  EXPECT_EQ(ShownMessages("If TypeOf Text1 Is textBOX Then MsgBox \"t\" Else MsgBox \"f\""), "t");
  EXPECT_EQ(ShownMessages("If TypeOf Form1!Command1 Is TextBox Then MsgBox \"t\" Else MsgBox \"f\""), "f");
  EXPECT_EQ(ShownMessages("If 0 Then\nElseIf TypeOf Command1 Is CommandButton Then\nMsgBox \"t\"\nEnd If"), "t");
  EXPECT_EQ(ShownMessages("Dim c As Control\nc = Text1\nIf TypeOf c Is TextBox Then MsgBox \"t\" Else MsgBox \"f\""), "t");
  EXPECT_EQ(ShownMessages("If Not TypeOf Text1 Is TextBox Then MsgBox 1"), "Illegal expression in line 1");
  EXPECT_EQ(ShownMessages("If TypeOf Text1 Is Text Then MsgBox 1"),
            "Invalid control type in \"TypeOf\" expression in line 1");
  EXPECT_EQ(ShownMessages("If TypeOf Text1 Is Command1 Then MsgBox 1"),
            "Invalid control type in \"TypeOf\" expression in line 1");
}

TEST_F(FormFixture, PassedOverAssignmentsChangeNothing) {
  const ScriptRun run = RunScript(WithCrLf(
      "If 0 Then\nText1.Text = \"a\"\nForm1!Text1.Text = \"b\"\nElse\nCommand1.Caption = \"c\"\nEnd If\n"
      "If 1 Then Command1.Caption = \"d\" Else Form1!Text1.Text = \"e\"\n"
      "Select Case 2\nCase 1\nForm1!Text1.Text = \"f\"\nEnd Select\n"
      "While 0\nForm1!Text1.Text = \"g\"\nWend\n"));
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.errorFlag, 0);
  EXPECT_EQ(TextOf("Form1!Text1", "Text"), "x");
  EXPECT_EQ(TextOf("Form1!Command1", "Caption"), "d");
}

}  // namespace
