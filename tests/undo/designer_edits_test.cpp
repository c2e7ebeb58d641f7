// The add-in sees the designer's own edits as it sees any change of the host:
// a control deleted after a run is skipped by Undo Script, a control added
// before a run is found by name and by its place in the form's Controls, and a
// script's option-button Value goes through the designer's group rule.
#include <gtest/gtest.h>

#include <string>

#include "designer/designer.h"
#include "designer/editing.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

const char kForm[] =
    "VERSION 2.00\r\n"
    "Begin Form Form1 \r\n"
    "   Caption         =   \"Edit\"\r\n"
    "   Begin CommandButton Command1 \r\n"
    "      Caption         =   \"Go\"\r\n"
    "      TabIndex        =   0\r\n"
    "   End\r\n"
    "   Begin Frame Frame1 \r\n"
    "      Caption         =   \"Pick\"\r\n"
    "      Begin OptionButton Option1 \r\n"
    "         Caption         =   \"A\"\r\n"
    "         Index           =   0\r\n"
    "         Value           =   -1  'True\r\n"
    "      End\r\n"
    "      Begin OptionButton Option1 \r\n"
    "         Caption         =   \"B\"\r\n"
    "         Index           =   1\r\n"
    "      End\r\n"
    "   End\r\n"
    "   Begin OptionButton Option2 \r\n"
    "      Caption         =   \"Alone\"\r\n"
    "      Value           =   -1  'True\r\n"
    "   End\r\n"
    "   Begin OptionButton Option3 \r\n"
    "      Caption         =   \"Other\"\r\n"
    "   End\r\n"
    "End\r\n";

class DesignerEditsSeen : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    ASSERT_TRUE(designer::OpenFormText(kForm, "/nonexistent/FORM1.FRM").ok);
    EnsureScriptEditor();
  }
  static std::string Prop(const char* path, const char* property) {
    return designer::PropertyAsText(designer::FindByPath(path), property).value_or("<none>");
  }
  static void Run(const std::string& script) {
    const ScriptRun run = RunScript(WithCrLf(script));
    ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.front());
  }
};

TEST_F(DesignerEditsSeen, UndoScriptSkipsTheRecordsOfAControlDeletedSince) {
  Run("Command1.Caption = \"Run\"\nOption3.Caption = \"Ran\"\nOption1(1).Caption = \"R\"\n");
  ASSERT_TRUE(
      designer::DeleteControls({designer::FindByPath("Form1!Command1"), designer::FindByPath("Form1!Frame1")})
          .ok);
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Option3", "Caption"), "Other");
  EXPECT_EQ(RecordedEventsNamed("refused").size(), 0u);
  // Only what was found again can be redone.
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Option3", "Caption"), "Ran");
  // The designer's undo brings the controls back as they were when deleted.
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Run");
  EXPECT_EQ(Prop("Form1!Option1(1)", "Caption"), "R");
  EXPECT_EQ(ShownMessages("MsgBox Form1.Controls.Count\n"), "6");
}

TEST_F(DesignerEditsSeen, ADeletedControlWhoseNameAScriptTookComesBackUnderAFreshName) {
  ASSERT_TRUE(designer::DeleteControls({designer::FindByPath("Form1!Command1")}).ok);
  Run("Option3.Name = \"Command1\"\n");
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Other");
  EXPECT_EQ(Prop("Form1!Command2", "Caption"), "Go");
  EXPECT_EQ(ShownMessages("MsgBox Form1.Controls(0).Name\n"), "Command2");
}

// Names are looked up the same after controls joined or left the form, though
// a run before them had looked names up already.
TEST_F(DesignerEditsSeen, NamesAreFoundAfterControlsJoinAndLeave) {
  EXPECT_EQ(ShownMessages("MsgBox Option2.Caption\nMsgBox Option3.Caption\n"), "Alone|Other");
  ASSERT_TRUE(designer::DeleteControls({designer::FindByPath("Form1!Frame1")}).ok);
  EXPECT_EQ(ShownMessages("MsgBox Option2.Caption\nMsgBox Option3.Caption\nMsgBox Command1.Caption\n"),
            "Alone|Other|Go");
  ASSERT_TRUE(
      designer::AddControl(designer::FindByPath("Form1"), "CommandButton", 0, 0, 0, 0, designer::Snap::Grid)
          .ok);
  EXPECT_EQ(ShownMessages("MsgBox Command2.Caption\nMsgBox Option3.Caption\n"), "Command2|Other");
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(ShownMessages("MsgBox Option1(1).Caption\nMsgBox Option3.Caption\nMsgBox Command1.Caption\n"),
            "B|Other|Go");
}

TEST_F(DesignerEditsSeen, AControlAddedBeforeARunIsFoundByNameAndByPlace) {
  ASSERT_TRUE(designer::AddControl(designer::FindByPath("Form1!Frame1"), "OptionButton", 120, 960, 0, 0,
                                   designer::Snap::Grid)
                  .ok);
  EXPECT_EQ(ShownMessages("MsgBox Option4.Caption\n"
                          "MsgBox Form1.Controls(4).Name\n"
                          "MsgBox Form1.Controls(5).Name\n"
                          "MsgBox Form1.Controls.Count\n"
                          "MsgBox Option4.Container.Caption\n"),
            "Option4|Option4|Option2|7|Pick");
  Run("Option4.Caption = \"New\"\n");
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Option4", "Caption"), "Option4");
}

TEST_F(DesignerEditsSeen, AFrameDeletedWithItsContentsLeavesControlsCountBehind) {
  EXPECT_EQ(ShownMessages("MsgBox Form1.Controls.Count\n"), "6");
  ASSERT_TRUE(designer::DeleteControls({designer::FindByPath("Form1!Frame1")}).ok);
  EXPECT_EQ(ShownMessages("MsgBox Form1.Controls.Count\nMsgBox Form1.Controls(1).Name\n"), "3|Option2");
}

// Undo Script puts back what the script set and nothing else: the option the
// designer turned off when the script turned another on stays off, as it would
// after the user had clicked the other one.
TEST_F(DesignerEditsSeen, AScriptsOptionValueTurnsTheGroupOffAndUndoPutsBackOnlyItsOwn) {
  Run("Option3.Value = True\n");
  EXPECT_EQ(Prop("Form1!Option3", "Value"), "-1");
  EXPECT_EQ(Prop("Form1!Option2", "Value"), "0");
  EXPECT_EQ(Prop("Form1!Option1(0)", "Value"), "-1");
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Option3", "Value"), "0");
  EXPECT_EQ(Prop("Form1!Option2", "Value"), "0");
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Option3", "Value"), "-1");
  Run("Option1(1).Value = True\n");
  EXPECT_EQ(Prop("Form1!Option1(0)", "Value"), "0");
  EXPECT_EQ(Prop("Form1!Option3", "Value"), "-1");
}

}  // namespace
