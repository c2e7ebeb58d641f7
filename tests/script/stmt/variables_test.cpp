#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class VariablesTest : public QuilmarkTest {};

// A whole run and the message boxes it showed: MsgBox shows values, ReportError shows errors.
struct Case {
  std::string script;
  std::vector<std::string> messages;
};

void ExpectMessages(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const ScriptRun run = RunScript(c.script);
    EXPECT_EQ(run.messages, c.messages) << c.script;
  }
}

TEST_F(VariablesTest, DeclarationsAndValues) {
  ExpectMessages({
      {"Dim a, b As Variant\r\nMsgBox a + b + 1\r\nMsgBox \"[\" & a & b & \"]\"", {"1", "[]"}},
      {"Dim a As Variant: Dim c As Control\r\nMsgBox a & 7", {"7"}},
      {"' top\r\n\r\nDim a As Variant\r\n' between\r\n\r\nDim B As Variant\r\nMsgBox A & b & 1", {"1"}},
      {"Dim a As Variant\r\na = 1/3\r\nMsgBox a", {".333333333333333"}},
      {"Dim a As Variant\r\na = \"abc\"\r\nMsgBox a & 1", {"abc1"}},
      {"Dim a As Variant\r\na = 1 & 2\r\nMsgBox a + 1", {"13"}},
      {"Dim a As Variant\r\na = 2.5\r\nMsgBox a * 2", {"5"}},
      {"Dim a As Variant\r\na = 1234567890123456\r\nMsgBox a", {"1.23456789012346e+015"}},
      {"Dim a As Variant\r\nA = 4\r\nMsgBox a", {"4"}},
      {"Dim a, b As Variant\r\na = 3: b = a * a\r\nMsgBox b", {"9"}},
  });
}

TEST_F(VariablesTest, DeclarationErrors) {
  ExpectMessages({
      {"Dim a As Variant, b As Control", {"Syntax error in line 1"}},
      {"Dim a", {"\"As\" missing in declaration in line 1"}},
      {"Dim a b As Variant", {"Syntax error in line 1"}},  // b is read as a reference to nothing
      {"Dim a As Integer", {"Invalid variable type in line 1"}},
      {"Dim a As 5", {"Invalid variable type in line 1"}},
      {"Dim a As\r\nVariant", {"Invalid variable type in line 1"}},
      {"Dim a, a As Variant", {"Duplicate variable name in line 1"}},
      {"Dim a, A As Variant", {"Duplicate variable name in line 1"}},
      {"Dim a As Control\r\nDim A As Variant", {"Duplicate variable name in line 2"}},
      {"Dim a As Variant\r\nDim A As Control", {"Duplicate variable name in line 2"}},
      {"Dim text As Variant", {"Illegal variable name in line 1"}},
      {"Dim a, For As Variant", {"Illegal variable name in line 1"}},
      {"Dim 1a As Variant", {"Illegal identifier in line 1"}},
      {"Dim", {"Illegal identifier in line 1"}},
      // No statement runs after an error in the declarations.
      {"Dim a\r\nMsgBox 1", {"\"As\" missing in declaration in line 1"}},
      {"MsgBox 1\r\nDim a As Variant", {"1", "Syntax error in line 2"}},
  });
}

TEST_F(VariablesTest, AssignmentErrors) {
  ExpectMessages({
      {"Dim a As Variant\r\na 5", {"Expected: = in line 2"}},
      {"Dim a As Variant\r\na", {"Expected: = in line 2"}},
      {"Dim c As Control\r\nc = 5", {"Invalid control assignment statement in line 2"}},
      {"Dim c As Control\r\nDim a As Variant\r\nc = a", {"Invalid control assignment statement in line 3"}},
      {"Dim c, d As Control\r\nc = d\r\nMsgBox c Is d", {"1"}},
      {"Dim c, d As Control\r\nc = Forms(0)\r\nd = c\r\nMsgBox d Is Forms(0) & (d Is Text1)", {"10"}},
      {"Dim c As Control\r\nc = Text1.Text", {"Invalid control assignment statement in line 2"}},
      {"Dim c As Control\r\nc = Text1 + 1", {"Expected: end-of-statement in line 2"}},
      {"Dim Text1 As Variant", {"Illegal variable name in line 1"}},
      {"Dim Form1 As Control", {"Illegal variable name in line 1"}},
      // A failed assignment leaves the variable as it was (the run ends there).
      {"Dim a As Variant\r\na = 1 +", {"Illegal expression in line 2"}},
  });
}

TEST_F(VariablesTest, LookingForDimDoesNotRunTheFirstStatement) {
  ExpectMessages({
      {"Option1(MsgBox(\"once\")).Caption = \"x\"\r\nMsgBox Option1(1).Caption", {"once", "x"}},
      {"\r\n' top\r\nOption1(MsgBox(\"once\")).Caption = \"y\"", {"once"}},
      {"Dim a As Variant\r\nOption1(MsgBox(\"once\")).Caption = \"z\"", {"once"}},
  });
}

TEST_F(VariablesTest, LongTextsAreKeptWhole) {
  const std::string a(150, 'a'), b(150, 'b');
  const ScriptRun run =
      RunScript("Dim s As Variant\r\ns = \"" + a + "\" & \"" + b + "\"\r\nMsgBox Len(s)\r\nMsgBox s = \"" + a +
                "\" & \"" + b + "\"");
  EXPECT_EQ(run.messages, (std::vector<std::string>{"300", "-1"}));
}

TEST_F(VariablesTest, TheTableIsReleasedAfterEveryRun) {
  (void)RunScript("Dim a, b As Variant\r\nDim c As Control\r\na = 1");
  EXPECT_TRUE(VariableTable.variants.empty());
  EXPECT_TRUE(VariableTable.controls.empty());
  // The next run starts with no variables: a is unknown there.
  const ScriptRun run = RunScript("MsgBox 1");
  EXPECT_EQ(run.messages, std::vector<std::string>{"1"});
}

TEST(VariableLookupTest, FirstMatchLetterCaseAside) {
  VariableTable.variants = {{"Count", ""}, {"COUNT", ""}, {"other", ""}};
  VariableTable.controls = {{"Ctl", 7}};
  EXPECT_EQ(FindVariantVariable("count"), 0);
  EXPECT_EQ(FindVariantVariable("OTHER"), 2);
  EXPECT_EQ(FindVariantVariable("ctl"), -1);
  EXPECT_EQ(FindControlVariable("CTL"), 0);
  EXPECT_EQ(FindControlVariable("count"), -1);
  ReleaseVariables();
  EXPECT_EQ(FindVariantVariable("count"), -1);
}

}  // namespace
