// The undo journal: its records byte for byte, Undo and Redo of whole runs, the
// menu item, and the full journal (by size and by memory that cannot be had).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/eval/property.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

// Ends in a slash because file names are appended to it directly. The tests use it for the path a
// form is opened under; the text itself comes from ReadData.
const std::string kDataDir = std::string(QM_TEST_DATA) + "/undo/";

std::string ReadData(const std::string& name) { return ReadTestData("undo/" + name); }

using Bytes = std::vector<std::uint8_t>;

// The length of the record that starts at `at`, read as the layout says.
std::size_t RecordLength(const Bytes& b, std::size_t at) {
  // A record is the form's name and the control's name, each closed by a zero byte, three 16-bit
  // numbers (index, type, property), then a text with its zero byte or four raw bytes.
  std::size_t i = at;
  // Steps over the closing zero too, so a text cut off by the end of the block leaves i one past
  // it; the clamp in the return line corrects that.
  auto text = [&]() {
    while (i < b.size() && b[i] != 0) ++i;
    ++i;
  };
  text();
  text();
  // A record cut short counts as the rest of the block, so JournalBytes still moves forward and
  // its loop ends.
  if (i + 6 > b.size()) return b.size() - at;
  // The type is the second of the three numbers, low byte first, and decides how the value after
  // them is measured.
  const auto type = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i + 2] | (b[i + 3] << 8)));
  i += 6;
  if (type == PropText || type == PropCountedText) {
    text();
  } else {
    i += 4;
  }
  return (i < b.size() ? i : b.size()) - at;
}

// The journal's records, newest first, as the replay takes them (the block
// keeps them oldest first).
Bytes JournalBytes() {
  // Stays empty when there is no block or it cannot be locked, so a test comparing bytes sees an
  // empty journal rather than a crash.
  Bytes block;
  if (EngineState.JournalHandle == 0) return block;
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(EngineState.JournalHandle));
  if (p == nullptr) return block;
  // Copies only the bytes in use; the block itself is as large as JournalCapacity, and what lies
  // past JournalUsed is no record.
  block.assign(p, p + EngineState.JournalUsed);
  GlobalUnlock(EngineState.JournalHandle);
  // A record can be measured only from its start, so offsets and lengths are collected going
  // forward first and the copy below then walks them backwards.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t at = 0; at < block.size();) {
    const std::size_t n = RecordLength(block, at);
    spans.emplace_back(at, n);
    at += n;
  }
  Bytes out;
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    out.insert(out.end(), block.begin() + static_cast<std::ptrdiff_t>(it->first),
               block.begin() + static_cast<std::ptrdiff_t>(it->first + it->second));
  }
  return out;
}

// One record as the test reads it back, independently of the journal's own reader.
struct Record {
  std::string form;
  std::string control;
  // -1 for a control outside an array, 0 in a form's own record, where the control name is empty.
  std::int16_t arrayIndex = 0;
  std::int16_t type = 0;
  std::int16_t property = 0;
  std::string text;       // text types
  // The four value bytes, low byte first. A 16-bit value fills the lower half: -1 is read back as
  // 0x0000FFFF.
  std::uint32_t raw = 0;  // other types
};

// Expects whole records, since the numbers and raw values are read without looking for the end of
// the buffer. The order is kept, so with JournalBytes as input the first element is the newest
// record.
std::vector<Record> ParseRecords(const Bytes& b) {
  std::vector<Record> out;
  std::size_t i = 0;
  auto text = [&](std::string& s) {
    while (i < b.size() && b[i] != 0) s.push_back(static_cast<char>(b[i++]));
    ++i;
  };
  auto i16 = [&]() {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)));
    i += 2;
    return v;
  };
  while (i < b.size()) {
    Record r;
    text(r.form);
    text(r.control);
    r.arrayIndex = i16();
    r.type = i16();
    r.property = i16();
    if (r.type == PropText || r.type == PropCountedText) {
      text(r.text);
    } else {
      r.raw = static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
              (static_cast<std::uint32_t>(b[i + 2]) << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
      i += 4;
    }
    out.push_back(r);
  }
  // A last text without its zero byte would leave i one past the end, and a stray byte would have
  // been taken for another record, so equality here means the layout was followed to the last
  // byte.
  EXPECT_EQ(i, b.size());
  return out;
}

void PutText(Bytes& b, const char* s) {
  b.insert(b.end(), s, s + std::strlen(s));
  b.push_back(0);
}
// Goes through the signed 16-bit type so that negative numbers keep their two's complement form:
// -1 becomes FF FF, 9 becomes 09 00.
void PutI16(Bytes& b, int v) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
  b.push_back(static_cast<std::uint8_t>(u & 0xFF));
  b.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Every test starts with Form1 from refs.frm and Form2 from other.frm open, and with the script
// editor made, because the menu helpers read the item from EditorWindow's menu.
class JournalTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    OpenForms("refs.frm");
    EnsureScriptEditor();
  }
  // An ASSERT in a void helper like this one or Run ends only the helper; the test records the
  // failure but carries on with its next statement.
  static void OpenForms(const char* first) {
    ASSERT_TRUE(designer::OpenFormText(ReadData(first), kDataDir + "refs.frm").ok);
    ASSERT_TRUE(designer::OpenFormText(ReadData("other.frm"), kDataDir + "other.frm").ok);
  }
  static std::string Prop(const char* path, const char* property) {
    return designer::PropertyAsText(designer::FindByPath(path), property).value_or("<none>");
  }
  static std::string MenuText() {
    return GetMenuItemText(GetMenu(EditorWindow), CmdUndoScript, MF_BYCOMMAND);
  }
  static bool MenuEnabled() {
    return (GetMenuState(GetMenu(EditorWindow), CmdUndoScript, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) ==
           0;
  }
  // Asks a living control for the property's number, so the path must be valid at the time of the
  // call: after a rename it has to use the new name.
  static std::int16_t PropIndex(const char* path, const char* property) {
    return FindProperty(designer::FindByPath(path), property);
  }
  // Counts the journal-full boxes among the recorded events, passing over other message boxes, and
  // checks caption and style of those it counts. Tests that must count one run alone clear the
  // events first.
  static int FullMessages() {
    int n = 0;
    for (const Event& e : RecordedEventsNamed("msgbox")) {
      if (e.Text("text") != JournalFullMessage) continue;
      EXPECT_EQ(e.Text("caption"), "Quilmark");
      EXPECT_EQ(static_cast<UINT>(e.Number("style")), MB_OK | MB_TASKMODAL);
      ++n;
    }
    return n;
  }
  static void Run(const std::string& script) {
    const ScriptRun run = RunScript(script);
    ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.front());
  }
};

TEST_F(JournalTest, ResetGivesAnEmptyBlockAndEnablesTheItem) {
  EXPECT_EQ(MenuText(), "&Undo Script");
  EXPECT_FALSE(MenuEnabled());
  // Both are set to what an earlier undone and overfull run would leave, so the zeros expected
  // below can only come from the reset.
  EngineState.UndoMenuState = 1;
  EngineState.JournalFullReported = 1;
  ResetJournalForRun();
  ASSERT_NE(EngineState.JournalHandle, 0u);
  EXPECT_EQ(GlobalSize(EngineState.JournalHandle), JournalStep);
  EXPECT_EQ(EngineState.JournalCapacity, JournalStep);
  EXPECT_EQ(EngineState.JournalUsed, 0u);
  EXPECT_EQ(EngineState.UndoMenuState, 0);
  EXPECT_EQ(EngineState.JournalFullReported, 0);
  EXPECT_EQ(MenuText(), "&Undo Script");
  EXPECT_TRUE(MenuEnabled());

  // A grown block goes back to one step at the next run, emptied.
  const ControlRef text1 = designer::FindByPath("Form1!Text1");
  const std::int16_t textProp = FindProperty(text1, "text");
  // Records the same text over and over until the block has to grow; only then does the next reset
  // have something to shrink.
  while (EngineState.JournalCapacity == JournalStep) {
    ASSERT_EQ(JournalRecordProperty(RunJournal(), text1, textProp, PropText), 0);
  }
  ResetJournalForRun();
  EXPECT_EQ(GlobalSize(EngineState.JournalHandle), JournalStep);
  EXPECT_EQ(EngineState.JournalCapacity, JournalStep);
  EXPECT_EQ(EngineState.JournalUsed, 0u);

  ReleaseJournal();
  EXPECT_EQ(EngineState.JournalHandle, 0u);
}

TEST_F(JournalTest, RecordsAreLaidOutByteForByteNewestFirst) {
  // Four statements, one for each shape of record: plain text, single, a form's own property and
  // an integer in an array member. The expected bytes below are built from the last statement back
  // to the first.
  Run("Command1.Caption = \"OK\"\r\nText1.Left = 300\r\nForm1.Caption = \"Z\"\r\nOption1(1).TabIndex = 9");
  Bytes expected;
  // Option1(1).TabIndex: an integer in two bytes and two zero bytes.
  PutText(expected, "Form1");
  PutText(expected, "Option1");
  PutI16(expected, 1);
  PutI16(expected, PropInteger);
  PutI16(expected, PropIndex("Form1!Option1(1)", "TabIndex"));
  // The old TabIndex, 3, and not the 9 the script sets: a record holds the value from before the
  // change.
  expected.insert(expected.end(), {3, 0, 0, 0});
  // Form1.Caption: a form names itself and no control, with index 0.
  PutText(expected, "Form1");
  PutText(expected, "");
  PutI16(expected, 0);
  PutI16(expected, PropText);
  PutI16(expected, PropIndex("Form1", "Caption"));
  PutText(expected, "References");
  // Text1.Left: the single's 4 bytes (120.0f).
  PutText(expected, "Form1");
  PutText(expected, "Text1");
  PutI16(expected, -1);
  PutI16(expected, PropMeasure8);
  PutI16(expected, PropIndex("Form1!Text1", "Left"));
  // 120.0f is 0x42F00000, stored low byte first.
  expected.insert(expected.end(), {0x00, 0x00, 0xF0, 0x42});
  // Command1.Caption: the old text and its zero byte.
  PutText(expected, "Form1");
  PutText(expected, "Command1");
  PutI16(expected, -1);
  PutI16(expected, PropText);
  PutI16(expected, PropIndex("Form1!Command1", "Caption"));
  PutText(expected, "Go");

  EXPECT_EQ(JournalBytes(), expected);
  // JournalBytes only reorders the records, so the total length must still match the count kept by
  // the engine.
  EXPECT_EQ(EngineState.JournalUsed, expected.size());
}

TEST_F(JournalTest, EmptyRunUndoesAndRedoesNothingButTheMenuFlips) {
  Run("' nothing changes\r\n");
  const std::string before = designer::SerializeForm(designer::FindByPath("Form1"));
  EXPECT_EQ(EngineState.JournalUsed, 0u);
  ReplayJournal();
  // The item flips on every replay, whether or not there was a record to put back.
  EXPECT_EQ(MenuText(), "&Redo Script");
  EXPECT_TRUE(MenuEnabled());
  EXPECT_EQ(EngineState.UndoMenuState, 1);
  ReplayJournal();
  EXPECT_EQ(MenuText(), "&Undo Script");
  EXPECT_EQ(EngineState.UndoMenuState, 0);
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("Form1")), before);
}

// Whole runs replayed: what Undo and Redo give back.
struct ReplayCase {
  // The two paths differ where the script renames or re-indexes its target: after Undo the control
  // answers only to its old name, after Redo only to the new one.
  const char* name;
  const char* script;
  const char* path;  // where to look after the run and after Redo
  const char* property;
  const char* afterRun;
  const char* undonePath;  // where to look after Undo
  const char* afterUndo;
};

// "Same property twice" depends on newest-first replay: Undo puts back "A", then "Go"; the other
// way round it would end on "A". In "enumeration" 300 is kept as 44, which is 300 - 256, so only
// the low byte survives, and Redo must give that same 44.
const ReplayCase kReplays[] = {
    {"same property twice", "Command1.Caption = \"A\"\r\nCommand1.Caption = \"B\"", "Form1!Command1",
     "Caption", "B", "Form1!Command1", "Go"},
    {"rename then change", "Command1.Name = \"OK1\"\r\nOK1.Caption = \"Done\"", "Form1!OK1", "Caption",
     "Done", "Form1!Command1", "Go"},
    {"form renamed", "Form1.Name = \"Main1\"\r\nMain1!Command1.Caption = \"X\"", "Main1!Command1", "Caption",
     "X", "Form1!Command1", "Go"},
    {"index outside any array", "Text1.Index = 3", "Form1!Text1(3)", "Index", "3", "Form1!Text1", "-1"},
    {"counted text without text", "Text1.PasswordChar = \"*\"", "Form1!Text1", "PasswordChar", "*",
     "Form1!Text1", ""},
    {"enumeration", "Text1.MousePointer = 300", "Form1!Text1", "MousePointer", "44", "Form1!Text1", "0"},
    {"colour", "Text1.BackColor = -2", "Form1!Text1", "BackColor", "-2", "Form1!Text1", "-2147483643"},
    {"boolean", "Text1.Enabled = 0", "Form1!Text1", "Enabled", "0", "Form1!Text1", "-1"},
    {"single", "Text1.FontSize = 12.5", "Form1!Text1", "FontSize", "12.5", "Form1!Text1", "8.25"},
    {"array member", "Option1(1).Caption = \"Two\"", "Form1!Option1(1)", "Caption", "Two", "Form1!Option1(1)",
     "Second"},
    {"other form", "Form2!Command1.Left = Form2!Command1.Left + 120", "Form2!Command1", "Left", "360",
     "Form2!Command1", "240"},
};

TEST_F(JournalTest, UndoAndRedoOfWholeRuns) {
  for (const ReplayCase& c : kReplays) {
    SCOPED_TRACE(c.name);
    // The framework calls SetUp once for the whole test, so the loop resets and reopens the forms
    // itself; otherwise a case would start from the names and values the one before it left
    // behind.
    ResetEverything();
    SetUp();
    Run(c.script);
    EXPECT_EQ(Prop(c.path, c.property), c.afterRun);
    ReplayJournal();
    EXPECT_EQ(Prop(c.undonePath, c.property), c.afterUndo);
    EXPECT_EQ(MenuText(), "&Redo Script");
    ReplayJournal();
    EXPECT_EQ(Prop(c.path, c.property), c.afterRun);
    EXPECT_EQ(MenuText(), "&Undo Script");
    // A second Undo works only if Redo wrote inverse records of its own, so this checks that the
    // journal can be replayed back and forth.
    ReplayJournal();
    EXPECT_EQ(Prop(c.undonePath, c.property), c.afterUndo);
    EXPECT_EQ(FullMessages(), 0);
  }
}

TEST_F(JournalTest, RenamedFormIsRecordedUnderItsNewName) {
  Run("Form1.Name = \"Main1\"\r\nMain1!Command1.Caption = \"X\"");
  // Newest first: the caption is element 0 and the rename element 1. The rename's record carries
  // the new name as its form and the old one as its text, because Undo has to find the form while
  // it is still called Main1.
  const std::vector<Record> records = ParseRecords(JournalBytes());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].form, "Main1");
  EXPECT_EQ(records[0].control, "Command1");
  EXPECT_EQ(records[0].text, "Go");
  EXPECT_EQ(records[1].form, "Main1");
  EXPECT_EQ(records[1].control, "");
  EXPECT_EQ(records[1].text, "Form1");
  EXPECT_EQ(records[1].property, PropIndex("Main1", "Name"));
  // Undo restores the control on Main1 first, then the form's name; Redo does it the other way round.
  ReplayJournal();
  // Undo wrote these in the order it worked: the caption's inverse while the form was Main1, then
  // the name's inverse under the name being restored, Form1. Read newest first, the name leads, so
  // Redo renames the form before it looks for Main1.
  const std::vector<Record> inverse = ParseRecords(JournalBytes());
  ASSERT_EQ(inverse.size(), 2u);
  EXPECT_EQ(inverse[0].form, "Form1");
  EXPECT_EQ(inverse[0].control, "");
  EXPECT_EQ(inverse[0].text, "Main1");
  EXPECT_EQ(inverse[1].form, "Main1");
  EXPECT_EQ(inverse[1].text, "X");
}

// A rename the designer refuses changes nothing, so it leaves no record: a
// record under the name asked for would make Undo act on whatever bears that
// name (for an empty name, on the form itself).
TEST_F(JournalTest, RefusedRenamesLeaveNoRecord) {
  const std::string tooLong(42, 'x');
  // Empty names, names already borne by another control or form, a leading digit, a blank inside,
  // and a name of 42 characters.
  const std::string cases[] = {
      "Text1.Name = \"\"",         "Form1.Name = \"\"",
      "Text1.Name = \"Command1\"", "Option1(0).Name = \"Text1\"",
      "Form1.Name = \"Form2\"",    "Text1.Name = \"1bad\"",
      "Text1.Name = \"a b\"",      "Text1.Name = \"" + tooLong + "\"",
  };
  const std::string original = designer::SerializeForm(designer::FindByPath("Form1"));
  for (const std::string& script : cases) {
    SCOPED_TRACE(script);
    // The caption change after the refused rename shows that the script went on, and gives Undo
    // one real record to act on.
    Run(script + "\r\nCommand1.Caption = \"Changed\"");
    const std::vector<Record> records = ParseRecords(JournalBytes());
    ASSERT_EQ(records.size(), 1u);  // the caption's only
    EXPECT_EQ(records[0].control, "Command1");
    EXPECT_EQ(Prop("Form1!Text1", "Name"), "Text1");
    ReplayJournal();  // Undo
    const ControlRef form = designer::FindByPath("Form1");
    ASSERT_NE(form, 0u);
    EXPECT_EQ(designer::SerializeForm(form), original);
    EXPECT_EQ(ParseRecords(JournalBytes()).size(), 1u);
    ReplayJournal();  // Redo
    EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Changed");
    // Ends on an Undo, so the next case starts from the original form again without reopening it.
    ReplayJournal();
    EXPECT_EQ(designer::SerializeForm(designer::FindByPath("Form1")), original);
  }
}

TEST_F(JournalTest, IndexRecordNamesTheControlByItsComingIndex) {
  // Undo runs when the control is already Text1(3), so the record must name it by index 3 and keep
  // the old index, -1, as its value.
  Run("Text1.Index = 3");
  const std::vector<Record> records = ParseRecords(JournalBytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].control, "Text1");
  EXPECT_EQ(records[0].arrayIndex, 3);
  EXPECT_EQ(records[0].type, PropInteger);
  EXPECT_EQ(records[0].raw, 0xFFFFu);  // -1 in two bytes, then two zero bytes
}

TEST_F(JournalTest, ControlGoneBeforeUndoIsSkipped) {
  Run("Text1.Left = 500\r\nCommand1.Caption = \"Changed\"\r\nText1.Top = 700");
  // The forms are reopened, Command1 no longer there.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFormText(ReadData("refs_without_command1.frm"), kDataDir + "refs.frm").ok);
  ASSERT_TRUE(designer::OpenFormText(ReadData("other.frm"), kDataDir + "other.frm").ok);
  const ControlRef text1 = designer::FindByPath("Form1!Text1");
  // Gives the reopened control the Left the run had set. It goes straight to the host, past the
  // journal, so the run's three records stay as they were.
  HostSetProperty(text1, static_cast<std::uint16_t>(FindProperty(text1, "left")), 0x43FA0000u);  // 500.0f
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "120");
  // Three records went in and two inverses came out: a record whose control is not found is passed
  // over and leaves nothing for Redo.
  EXPECT_EQ(ParseRecords(JournalBytes()).size(), 2u);
  for (const Record& r : ParseRecords(JournalBytes())) EXPECT_EQ(r.control, "Text1");
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "500");
  // Undo found Top at the file's 120 and took that as the value for Redo, so Redo sets 120 again.
  EXPECT_EQ(Prop("Form1!Text1", "Top"), "120");  // the file's Top; the run's 700 was never on this form
}

TEST_F(JournalTest, UndoWithNoFormOpenStillFlipsTheItem) {
  Run("Text1.Left = 500");
  designer::ResetDesigner();
  ReplayJournal();
  // With no form to be found, no record has an inverse, and the journal for Redo is empty.
  EXPECT_EQ(EngineState.JournalUsed, 0u);
  EXPECT_EQ(MenuText(), "&Redo Script");
  EXPECT_EQ(FullMessages(), 0);
}

TEST_F(JournalTest, UndoConcernsTheLastRunOnly) {
  Run("Text1.Left = 500");
  Run("Text1.Top = 600");
  // The second run emptied the journal before it recorded Top, so the change to Left can no longer
  // be undone.
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "500");
  EXPECT_EQ(Prop("Form1!Text1", "Top"), "120");
}

TEST_F(JournalTest, PicturesAreNotRecorded) {
  Run("Image1.Picture = Image2.Picture\r\nImage1.Left = 10");
  const std::vector<Record> records = ParseRecords(JournalBytes());
  // One record for two changes: the one for Left. The picture assignment leaves none, so Undo does
  // not bring the old picture back.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].control, "Image1");
  EXPECT_EQ(records[0].type, PropMeasure8);
}

TEST_F(JournalTest, UndoRedoUndoGivesBackTheSameFormsByteForByte) {
  // The references are taken once and used after each replay, so the test also relies on a form
  // keeping its reference while its contents are changed back and forth.
  const ControlRef form1 = designer::FindByPath("Form1");
  const ControlRef form2 = designer::FindByPath("Form2");
  const std::string original1 = designer::SerializeForm(form1);
  const std::string original2 = designer::SerializeForm(form2);
  // Later lines address controls by the name or index an earlier line gave them (Go1, Option1(5)),
  // so Undo finds them only if it works backwards and Redo only if it works forwards.
  Run("Text1.Left = Text1.Left + 120\r\n"
      "Text1.Text = \"changed\"\r\n"
      "Text1.PasswordChar = \"#\"\r\n"
      "Text1.BackColor = 255\r\n"
      "Text1.MousePointer = 2\r\n"
      "Text1.FontSize = 10\r\n"
      "Command1.Name = \"Go1\"\r\n"
      "Go1.Caption = \"Go!\"\r\n"
      "Option1(1).Index = 5\r\n"
      "Option1(5).Top = 2000\r\n"
      "Check1.Enabled = 0\r\n"
      "Form1.Caption = \"Renamed form\"\r\n"
      "Form2!Label1.Caption = \"Other label\"\r\n");
  const std::string changed1 = designer::SerializeForm(form1);
  const std::string changed2 = designer::SerializeForm(form2);
  EXPECT_NE(changed1, original1);
  EXPECT_NE(changed2, original2);

  ReplayJournal();
  EXPECT_EQ(designer::SerializeForm(form1), original1);
  EXPECT_EQ(designer::SerializeForm(form2), original2);
  ReplayJournal();
  EXPECT_EQ(designer::SerializeForm(form1), changed1);
  EXPECT_EQ(designer::SerializeForm(form2), changed2);
  ReplayJournal();
  EXPECT_EQ(designer::SerializeForm(form1), original1);
  EXPECT_EQ(designer::SerializeForm(form2), original2);
}

// Records straight into a journal of the test's own, to the last byte of 65536.
TEST_F(JournalTest, FullAtExactly65536Bytes) {
  const ControlRef text1 = designer::FindByPath("Form1!Text1");
  const std::int16_t textProp = FindProperty(text1, "text");
  const std::string big(300, 'q');
  // The text is handed over as an address in a number, so the string it points to must be alive
  // during the call.
  HostSetProperty(text1, static_cast<std::uint16_t>(textProp), reinterpret_cast<std::uintptr_t>(big.c_str()));
  // 319 bytes. 205 such records take 65395 of the 65536, leaving 141, too few for another.
  const std::uint32_t recordSize = 6 + 6 + 6 + 301;  // "Form1\0" "Text1\0", three numbers, the text

  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, JournalStep);
  std::uint32_t capacity = JournalStep;
  std::uint32_t used = 0;
  // Holds the addresses of the three variables, so recording can replace the handle and update
  // both counts here while EngineState's own journal is left alone.
  const UndoJournalRef journal{&handle, &capacity, &used};
  std::uint32_t records = 0;
  // Runs until the first refusal, checking after each record that the count is exact and that the
  // block has grown in whole steps and is really as large as the capacity says.
  while (JournalRecordProperty(journal, text1, textProp, PropText) == 0) {
    ++records;
    ASSERT_EQ(used, records * recordSize);
    ASSERT_LE(capacity, JournalMaximum);
    ASSERT_EQ(capacity % JournalStep, 0u);
    ASSERT_EQ(GlobalSize(handle), capacity);
  }
  EXPECT_EQ(records, JournalMaximum / recordSize);
  EXPECT_EQ(capacity, JournalMaximum);
  // The refusal left everything as it was, and refuses again.
  const HGLOBAL before = handle;
  EXPECT_EQ(JournalRecordProperty(journal, text1, textProp, PropText), 1);
  EXPECT_EQ(handle, before);
  EXPECT_EQ(used, records * recordSize);
  EXPECT_EQ(capacity, JournalMaximum);
  // A smaller record still fits in what is left.
  const std::int16_t leftProp = FindProperty(text1, "left");
  EXPECT_EQ(JournalRecordProperty(journal, text1, leftProp, PropMeasure8), 0);
  // 22 bytes: 6 and 6 for the names, 6 for the numbers, 4 for the single. They fit in the 141
  // left.
  EXPECT_EQ(used, records * recordSize + 22);
  GlobalFree(handle);
}

TEST_F(JournalTest, FullJournalInARunIsReportedOnceAndUndoRestoresWhatWasRecorded) {
  // 24 bytes for the first record, then 219 for each copy of the 200-character text:
  // 299 copies fit, leaving 31 bytes, in which one 24-byte caption record still fits.
  std::string script = "Text1.Text = \"" + std::string(200, 'z') + "\"\r\n";
  // Eleven copies more than fit, so the journal refuses many times over and the single message has
  // to come from the reported flag.
  for (int i = 0; i < 310; ++i) script += "Text1.Text = Text1.Text\r\n";
  script += "Command1.Caption = \"After\"\r\nCommand1.Caption = \"Later\"\r\nCommand1.Name = \"Kept\"\r\n";
  Run(script);
  EXPECT_EQ(FullMessages(), 1);
  // After the "Go" record 7 bytes are left. The next caption record would need 27 and the rename's
  // 26, so neither is kept.
  EXPECT_EQ(EngineState.JournalUsed, 24u + 299u * 219u + 24u);
  EXPECT_EQ(EngineState.JournalCapacity, JournalMaximum);
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Later");  // the unrecorded change is still made
  EXPECT_EQ(designer::FindByPath("Form1!Kept"), 0u);      // but an unrecorded rename is not
  const std::vector<Record> records = ParseRecords(JournalBytes());
  ASSERT_EQ(records.size(), 301u);
  EXPECT_EQ(records[0].control, "Command1");
  EXPECT_EQ(records[0].text, "Go");
  EXPECT_EQ(records[300].text, "hello");
  ReplayJournal();
  EXPECT_EQ(Prop("Form1!Text1", "Text"), "hello");
  // The change to "Later" was not recorded, yet Undo still ends on "Go", since the first caption
  // record holds the text from before both changes.
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Go");
}

TEST_F(JournalTest, BlockThatCannotGrowCountsAsFull) {
  const HWND edit = EnsureScriptEditor();
  std::string script;
  for (int i = 0; i < 100; ++i) script += "Text1.Left = " + std::to_string(i) + "\r\n";
  script += "Command1.Name = \"Refused\"\r\nCommand1.Caption = \"Still\"\r\n";
  SetWindowText(edit, script.c_str());
  // Clears what the set-up recorded, so that FullMessages counts this run only.
  ClearRecordedEvents();
  // Set after the editor and its text are in place, so the one step of headroom is left for the
  // journal. This is why the script is started with ExecuteScript directly.
  SetGlobalMemoryLimit(GlobalMemoryInUse() + JournalStep);  // the first block, no growth
  ExecuteScript(EditControl, EditorWindow);
  SetGlobalMemoryLimit(0);
  EXPECT_EQ(EngineState.ErrorFlag, 0);
  EXPECT_EQ(FullMessages(), 1);
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "99");
  // Finding the control under its old name also shows that the rename, which could not be
  // recorded, was not carried out.
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Still");
  EXPECT_EQ(EngineState.JournalCapacity, JournalStep);
  // Division drops the remainder: as many whole 22-byte records as one step holds. Less than 22
  // bytes stay free, too few for the 29-byte rename record or the 24-byte caption record that
  // follow.
  EXPECT_EQ(EngineState.JournalUsed, (JournalStep / 22u) * 22u);
}

TEST_F(JournalTest, NoBlockAtAllCountsAsFull) {
  const HWND edit = EnsureScriptEditor();
  SetWindowText(edit, "Text1.Left = 1\r\nText1.Left = 2");
  ClearRecordedEvents();
  SetGlobalMemoryLimit(GlobalMemoryInUse() + 1);  // nothing more can be had
  ExecuteScript(EditControl, EditorWindow);
  SetGlobalMemoryLimit(0);
  EXPECT_EQ(FullMessages(), 1);
  // Both assignments were made although neither could be recorded.
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "2");
  EXPECT_EQ(EngineState.JournalUsed, 0u);
  EXPECT_TRUE(MenuEnabled());
  ReplayJournal();  // nothing to replay, and nothing breaks
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "2");
}

TEST_F(JournalTest, ReplayIntoABlockThatCannotGrowReportsOnceAndStillRestores) {
  std::string script;
  // The first record keeps the empty Tag in 19 bytes, the other 19 keep 150 characters in 169
  // bytes each. With 22 for Left that makes 3252 bytes, more than the one step the replay will
  // get.
  for (int i = 0; i < 20; ++i)
    script += "Text1.Tag = \"" + std::string(150, static_cast<char>('a' + i)) + "\"\r\n";
  script += "Text1.Left = 999";
  Run(script);
  ASSERT_GT(EngineState.JournalUsed, JournalStep);
  ClearRecordedEvents();
  SetGlobalMemoryLimit(GlobalMemoryInUse() + JournalStep);  // the fresh block, no growth
  ReplayJournal();
  SetGlobalMemoryLimit(0);
  // The inverse records overflow the single step, but a value is put back even when its inverse
  // finds no room; only Redo loses by it.
  EXPECT_EQ(FullMessages(), 1);
  EXPECT_EQ(Prop("Form1!Text1", "Tag"), "");
  EXPECT_EQ(Prop("Form1!Text1", "Left"), "120");
  EXPECT_LE(EngineState.JournalUsed, JournalStep);
  EXPECT_EQ(MenuText(), "&Redo Script");
}

// A plain TEST, because the fixture would open forms. The resets before and after keep state from
// passing between this test and its neighbours.
TEST(JournalLookup, FindControlByNameWithoutForms) {
  ResetEverything();
  EXPECT_EQ(FindControlByName("Form1", "", 0), 0u);
  ResetEverything();
}

TEST_F(JournalTest, FindControlByName) {
  struct FindCase {
    const char* form;
    const char* control;
    std::int16_t index;
    const char* path;  // nullptr: not found
  };
  // Names match whatever their case, and an empty control name means the form itself. The index
  // must fit exactly: Option1 exists only as array members, so -1 does not find it, and Text1 is
  // outside an array, so 0 does not.
  const FindCase cases[] = {
      {"Form1", "", 0, "Form1"},
      {"FORM2", "", 0, "Form2"},
      {"Form1", "text1", -1, "Form1!Text1"},
      {"Form1", "Option1", 1, "Form1!Option1(1)"},
      {"Form2", "Command1", -1, "Form2!Command1"},
      {"Form1", "Option1", -1, nullptr},
      {"Form1", "Text1", 0, nullptr},
      {"Form3", "", 0, nullptr},
      {"Form2", "Text1", -1, nullptr},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string(c.form) + "!" + c.control);
    const ControlRef ref = FindControlByName(c.form, c.control, c.index);
    if (c.path == nullptr) {
      EXPECT_EQ(ref, 0u);
    } else {
      // Compares the path the designer gives for the reference, so finding a wrong control of the
      // same name on another form would show.
      EXPECT_EQ(designer::PathOf(ref), c.path);
    }
  }
}

}  // namespace

namespace {

// The designer's sample project: a run over all its forms, undone and redone.
class SampleProjectJournalTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    ASSERT_TRUE(designer::OpenSampleProject().ok);
    EnsureScriptEditor();
  }
  static std::string Prop(const char* path, const char* property) {
    return designer::PropertyAsText(designer::FindByPath(path), property).value_or("<none>");
  }
  static std::string MenuText() {
    return GetMenuItemText(GetMenu(EditorWindow), CmdUndoScript, MF_BYCOMMAND);
  }
  // Looks the forms up by name on each call, so a script in these tests may change their captions
  // and contents but not their names.
  static std::vector<std::string> SerializeAll() {
    std::vector<std::string> out;
    for (const char* name : {"Form1", "Form2", "frmAbout"})
      out.push_back(designer::SerializeForm(designer::FindByPath(name)));
    return out;
  }
};

TEST_F(SampleProjectJournalTest, UndoRedoUndoOverEveryForm) {
  const std::vector<std::string> original = SerializeAll();
  // Touches all three forms through the Forms collection, and mixes a rename with a later change
  // under the new name, so one replay has to cross forms and names.
  const ScriptRun run = RunScript(
      "Dim i As Variant\r\n"
      "For i = 0 To Forms.Count - 1\r\n"
      "  Forms(i).Caption = \"Form \" & i\r\n"
      "Next\r\n"
      "Text1.Text = \"sample\"\r\n"
      "Option1(1).Caption = \"B\"\r\n"
      "Check1.Value = 1\r\n"
      "Form2!VScroll1.Value = 5\r\n"
      "frmAbout!cmdOK.Left = frmAbout!cmdOK.Left + 60\r\n"
      "Command2.Name = \"cmdMore\"\r\n"
      "cmdMore.Caption = Forms.Count & \" forms\"\r\n"
      "Text1.Left = Controls(0).Left + 100\r\n");
  ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.front());
  EXPECT_EQ(Prop("Form1!cmdMore", "Caption"), "3 forms");
  EXPECT_EQ(Prop("frmAbout", "Caption"), "Form 2");
  const std::vector<std::string> changed = SerializeAll();
  // Each form must really differ after the run; for an unchanged form the comparison after Undo
  // would prove nothing.
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(changed[i], original[i]) << i;

  ReplayJournal();
  EXPECT_EQ(SerializeAll(), original);
  ReplayJournal();
  EXPECT_EQ(SerializeAll(), changed);
  ReplayJournal();
  EXPECT_EQ(SerializeAll(), original);
  EXPECT_EQ(MenuText(), "&Redo Script");
}

}  // namespace
