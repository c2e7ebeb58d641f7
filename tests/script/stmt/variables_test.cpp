/*
 * Runs short scripts through the harness and checks the messages they showed and what the run left
 * in the global VariableTable. The lookup test needs no run: it fills the same table by hand,
 * searches it by name and empties it again through ReleaseVariables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class VariablesTest : public QuilmarkTest {};

// Declarations, values and their errors in single runs are in tests/scripts/
// (variables, declaration_errors, assignment_errors).

TEST_F(VariablesTest, LongTextsAreKeptWhole) {
  const std::string a(150, 'a'), b(150, 'b');
  const ScriptRun run = RunScript("Dim s As Variant\r\ns = \"" + a + "\" & \"" + b +
                                  "\"\r\nMsgBox Len(s)\r\nMsgBox s = \"" + a + "\" & \"" + b + "\"");
  // Len gives 150 + 150 = 300, and the script shows a true comparison as -1.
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
  // Count and COUNT both match; the lower index is returned.
  EXPECT_EQ(FindVariantVariable("count"), 0);
  EXPECT_EQ(FindVariantVariable("OTHER"), 2);
  // Variants and controls are searched apart, so a name from one table gives -1 in the other.
  EXPECT_EQ(FindVariantVariable("ctl"), -1);
  EXPECT_EQ(FindControlVariable("CTL"), 0);
  EXPECT_EQ(FindControlVariable("count"), -1);
  ReleaseVariables();
  EXPECT_EQ(FindVariantVariable("count"), -1);
}

}  // namespace
