// If, TypeOf and Select Case against a form of the test's own; the scripts that
// need only the sample project are in tests/scripts/.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "designer/designer.h"
#include "support/fixture.h"
#include "support/script_harness.h"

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
