// The property assignment statement: conversions by property type, the errors it
// reports, and what it leaves in the undo journal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

std::string ReadData(const std::string& name) { return ReadTestData("undo/" + name); }

class AssignPropertyTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    ASSERT_TRUE(
        designer::OpenFormText(ReadData("refs.frm"), std::string(QM_TEST_DATA) + "/undo/refs.frm").ok);
    ASSERT_TRUE(
        designer::OpenFormText(ReadData("other.frm"), std::string(QM_TEST_DATA) + "/undo/other.frm").ok);
  }
  static std::string Prop(const char* path, const char* property) {
    return designer::PropertyAsText(designer::FindByPath(path), property).value_or("<none>");
  }
};

// The conversions by property type, and their errors, are whole runs in
// tests/scripts/assign_property/.

TEST_F(AssignPropertyTest, WhatTheJournalKeeps) {
  struct JournalCase {
    const char* script;
    bool recorded;
  };
  const JournalCase cases[] = {
      {"Text1.Left = 5", true},
      {"Text1.Left = \"abc\"", true},  // recorded before the kind is refused; Undo restores harmlessly
      {"Image1.Picture = 0", false},   // pictures are never recorded
      {"Image1.Picture = Image2.Picture", false},
      {"Text1.Left 5", false},
      {"Text1.Left = (1", false},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.script);
    ResetEverything();
    SetUp();
    RunScript(c.script);
    EXPECT_EQ(EngineState.JournalUsed != 0, c.recorded);
    ReplayJournal();
    EXPECT_EQ(Prop("Form1!Text1", "Left"), "120");
  }
}

TEST_F(AssignPropertyTest, RenameIsSeenByLaterReferences) {
  const ScriptRun run =
      RunScript("Command1.Name = \"OK1\"\r\nOK1.Caption = \"Done\"\r\nCommand1.Caption = \"x\"");
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0], "Syntax error in line 3");
  EXPECT_EQ(Prop("Form1!OK1", "Caption"), "Done");
  EXPECT_EQ(designer::FindByPath("Form1!Command1"), 0u);
}

TEST_F(AssignPropertyTest, IndexSetsTheControlIntoAnArray) {
  const ScriptRun run = RunScript("Text1.Index = 3\r\nText1(3).Text = \"in array\"");
  EXPECT_TRUE(run.messages.empty()) << run.messages.front();
  EXPECT_EQ(Prop("Form1!Text1(3)", "Text"), "in array");
}

TEST_F(AssignPropertyTest, FullJournalIsReportedOnceAndChangesGoOn) {
  // The journal's block cannot grow beyond its first 2048 bytes.
  const HWND edit = EnsureScriptEditor();
  std::string script = "Text1.Text = \"" + std::string(150, 'x') + "\"\r\n";
  for (int i = 0; i < 20; ++i) script += "Text1.Text = Text1.Text & \"y\"\r\n";
  script += "Command1.Caption = \"After\"\r\nLabel1.Caption = 1\r\n";
  // Label1 is not on the first form: the error ends the run after the last change.
  SetWindowText(edit, script.c_str());
  ASSERT_EQ(EngineState.JournalHandle, 0u);
  SetGlobalMemoryLimit(GlobalMemoryInUse() + JournalStep);
  ClearRecordedEvents();
  ExecuteScript(EditControl, EditorWindow);
  SetGlobalMemoryLimit(0);

  int fullMessages = 0;
  for (const Event& e : RecordedEventsNamed("msgbox")) fullMessages += e.Text("text") == JournalFullMessage;
  EXPECT_EQ(fullMessages, 1);
  EXPECT_EQ(Prop("Form1!Text1", "Text"), std::string(150, 'x') + std::string(20, 'y'));
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "After");
  EXPECT_LE(EngineState.JournalUsed, JournalStep);
  EXPECT_EQ(EngineState.JournalCapacity, JournalStep);
}

}  // namespace
