// Undo Script after a run leaves a form that saves as the bytes it was loaded
// from: what the run set is put back, even where the designer would refuse
// that value from a script.
#include <gtest/gtest.h>

#include <string>

#include "designer/designer.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

// Two panels of a custom class: the first lists a font size, the second lists
// none and so reads the class's unset value, 0, which no script may set.
constexpr const char* kPanels =
    "VERSION 2.00\r\n"
    "Begin Form Form1 \r\n"
    "   Caption         =   \"F\"\r\n"
    "   Begin SSPanel Panel3D1 \r\n"
    "      FontSize        =   9.75\r\n"
    "      Height          =   645\r\n"
    "   End\r\n"
    "   Begin SSPanel Panel3D2 \r\n"
    "      Height          =   645\r\n"
    "   End\r\n"
    "End\r\n";

class UndoSavesBackTest : public QuilmarkTest {};

TEST_F(UndoSavesBackTest, AFontSizeTheFileDidNotListIsPutBack) {
  ASSERT_TRUE(designer::OpenFormText(kPanels, "/nonexistent/PANELS.FRM").ok);
  const ControlRef form = designer::Forms().at(0);
  const std::string before =
      designer::PropertyAsText(designer::FindByPath("Form1!Panel3D2"), "FontSize").value_or("?");

  const ScriptRun run = RunScript("Panel3D2.FontSize = 12\r\n");
  ASSERT_EQ(run.errorFlag, 0);
  ASSERT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Panel3D2"), "FontSize"), "12");

  ReplayJournal();
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Panel3D2"), "FontSize"), before);
  EXPECT_EQ(designer::SerializeForm(form), kPanels);
  EXPECT_TRUE(designer::ChangedForms().empty());

  // A script still may not set that size itself.
  RunScript("Panel3D1.FontSize = 0\r\n");
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Panel3D1"), "FontSize"), "9.75");
}

// A text holding a zero byte cannot reach a script or the journal, whose texts
// end at one: the loader notes it and leaves it unread, so that a change and its
// Undo give the line back as it was.
TEST_F(UndoSavesBackTest, ATextHoldingAZeroByteIsKeptThroughAChangeAndItsUndo) {
  struct Case {
    const char* what;
    std::string form;
    const char* script;
    const char* control;
    const char* property;
    const char* value;  // as the script set it
  };
  using namespace std::string_literals;  // the texts hold zero bytes
  const std::string vb3 = "VERSION 2.00\r\nBegin Form Form1 \r\n   Caption = \"a\0b\"\r\n"s +
                          "   Begin TextBox Text1 \r\n      Text = \"x\0\"\r\n   End\r\nEnd\r\n"s;
  const std::string vb6 = "VERSION 5.00\r\nBegin VB.Form Form1 \r\n   Caption = \"F\"\r\n"s +
                          "   BeginProperty Font \r\n      Name = \"Ar\0ial\"\r\n      Size = 8.25\r\n"s +
                          "   EndProperty\r\nEnd\r\n"s;
  const Case cases[] = {
      {"a form's caption", vb3, "Form1.Caption = \"new\"\r\n", "Form1", "Caption", "new"},
      {"a control's text", vb3, "Text1.Text = \"new\"\r\n", "Form1!Text1", "Text", "new"},
      {"a font's name", vb6, "Form1.FontName = \"Courier\"\r\n", "Form1", "FontName", "Courier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    const designer::Status loaded = designer::OpenFormText(c.form, "/nonexistent/ZERO.FRM");
    ASSERT_TRUE(loaded.ok) << loaded.message;
    const std::vector<std::string> notes = designer::LoadNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("/nonexistent/ZERO.FRM, line "), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(" holds a zero byte"), std::string::npos) << notes[0];
    const ControlRef form = designer::Forms().at(0);
    const ScriptRun run = RunScript(c.script);
    ASSERT_EQ(run.errorFlag, 0);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath(c.control), c.property), c.value);
    ReplayJournal();
    EXPECT_EQ(designer::SerializeForm(form), c.form);
    EXPECT_TRUE(designer::ChangedForms().empty());
  }
}

}  // namespace
