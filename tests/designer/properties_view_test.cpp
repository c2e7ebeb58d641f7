// The properties window and the project window as the designer models them:
// rows with values as the form file writes them, shared rows of a multiple
// selection, the fonts dialog and pictures from files (saved into the side
// file), pictures carried by a paste, and the project's forms with their marks.
#include "designer/properties_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "designer/designer.h"
#include "designer/editing.h"
#include "host/host_services.h"
#include "platform/responder.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// The tests write small form, picture and project files into the fixture's folder, open them
// through the designer, and check what the property and project views report. A view is a snapshot
// built on request from the designer's open forms, so a test that edits, selects or saves asks for
// a fresh one before checking again. Edits go through the designer's calls to a list of target
// controls and are checked by reading properties back, by undo, or by the bytes a save leaves on
// disk. Where a picture or control must survive saving, the designer is reset and the form
// reopened, so the answer comes from the files.
const char kForm[] =
    "VERSION 2.00\r\n"
    "Begin Form Form1 \r\n"
    "   BorderStyle     =   3  'Fixed Double\r\n"
    "   Caption         =   \"Props\"\r\n"
    "   Begin CommandButton Command1 \r\n"
    "      Caption         =   \"Say \"\"hi\"\"\"\r\n"
    "      Height          =   495\r\n"
    "      Left            =   120\r\n"
    "      MousePointer    =   11  'Hourglass\r\n"
    "      TabIndex        =   0\r\n"
    "      Top             =   240\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "   Begin TextBox Text1 \r\n"
    "      BackColor       =   &H00FF0000&\r\n"
    "      Height          =   285\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   1\r\n"
    "      Text            =   \"t\"\r\n"
    "      Top             =   900\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "   Begin Label Label1 \r\n"
    "      Caption         =   \"L\"\r\n"
    "      Index           =   3\r\n"
    "   End\r\n"
    "End\r\n";

// The picture line points at offset 0000 of pic.frx, so a test that opens this form must also put
// a pic.frx beside it whose first entry starts at byte 0.
const char kPictures[] =
    "VERSION 5.00\n"
    "Begin VB.Form frmPic \n"
    "   Caption         =   \"Pic\"\n"
    "   Begin VB.PictureBox Picture1 \n"
    "      Height          =   500\n"
    "      Picture         =   \"pic.frx\":0000\n"
    "      Width           =   500\n"
    "   End\n"
    "End\n";

// A form without controls, used as the target of a paste or an added control. Its lines end in a
// bare line feed, and the exact text expected after a save relies on that.
const char kEmpty[] =
    "VERSION 5.00\n"
    "Begin VB.Form frmTo \n"
    "   Caption         =   \"To\"\n"
    "End\n";

class PropertiesWindow : public FolderTest {
 protected:
  // Fails the test when the path finds nothing, but goes on and returns 0, because a fatal
  // assertion cannot be used in a function that returns a value.
  static ControlRef Ref(const char* path) {
    ControlRef r = designer::FindByPath(path);
    EXPECT_NE(r, 0u) << path;
    return r;
  }
  // Returns null when the view has no such row, which tests use to show that a property is left
  // out. The pointer leads into v.rows, so it is good only while that view lives; on a temporary
  // view it must be used within the same expression.
  static const designer::PropertyRow* Row(const designer::PropertiesView& v, const char* name) {
    for (const auto& r : v.rows)
      if (r.name == name) return &r;
    return nullptr;
  }
  static std::string Prop(const char* path, const char* prop) {
    return designer::PropertyAsText(designer::FindByPath(path), prop).value_or("<none>");
  }
};

TEST_F(PropertiesWindow, ListsEveryPropertyByNameWithItsFileText) {
  ASSERT_TRUE(designer::OpenFiles({Write("FORM1.FRM", kForm)}).ok);
  const designer::PropertiesView v = designer::ViewPropertiesOf({Ref("Form1!Command1")});
  EXPECT_EQ(v.name, "Command1");
  EXPECT_EQ(v.className, "CommandButton");
  ASSERT_FALSE(v.rows.empty());
  // The order ignores case, since both names are lowered before they are compared. Equal names
  // would pass too, as only a name smaller than the one before it breaks the order.
  EXPECT_TRUE(std::is_sorted(v.rows.begin(), v.rows.end(), [](const auto& a, const auto& b) {
    return designer::Lower(a.name) < designer::Lower(b.name);
  }));
  // Hidden properties are not listed; every other one of the class is, file or no file.
  EXPECT_EQ(Row(v, "hWnd"), nullptr);
  // The value column is the text of the form file and the shown column is what the window
  // displays: a caption keeps its outer and doubled quotes in the first and loses them in the
  // second. Rows such as Enabled, DragMode and FontSize have no line in kForm for Command1, so
  // they check defaults, while Height and MousePointer come from the file.
  const struct {
    const char* name;
    const char* value;
    const char* shown;
    designer::EditKind edit;
  } cases[] = {
      {"Caption", "\"Say \"\"hi\"\"\"", "Say \"hi\"", designer::EditKind::Text},
      {"Height", "495", "495", designer::EditKind::Number},
      {"Enabled", "-1  'True", "True", designer::EditKind::Boolean},
      {"Default", "0   'False", "False", designer::EditKind::Boolean},
      {"MousePointer", "11", "11 - Hourglass", designer::EditKind::Choice},
      {"DragMode", "0", "0 - Manual", designer::EditKind::Choice},
      {"BackColor", "&H80000005&", "&H80000005&", designer::EditKind::Color},
      {"FontName", "\"MS Sans Serif\"", "MS Sans Serif", designer::EditKind::Font},
      {"FontSize", "8.25", "8.25", designer::EditKind::Number},
      {"DragIcon", "(None)", "(None)", designer::EditKind::Picture},
      {"Index", "", "", designer::EditKind::Number},
      {"Name", "\"Command1\"", "Command1", designer::EditKind::Text},
      {"Tag", "\"\"", "", designer::EditKind::Text},
  };
  for (const auto& c : cases) {
    const designer::PropertyRow* r = Row(v, c.name);
    // This has to stop the test, because the checks below dereference the row.
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->value, c.value) << c.name;
    EXPECT_EQ(r->shown, c.shown) << c.name;
    EXPECT_EQ(r->edit, c.edit) << c.name;
  }
  EXPECT_EQ(Row(v, "Enabled")->choices, (std::vector<std::string>{"True", "False"}));
  EXPECT_EQ(Row(v, "MousePointer")->choices.size(), 13u);
  EXPECT_EQ(Row(v, "TabIndex")->min, -32768);
  EXPECT_EQ(Row(v, "Index")->min, -1);
  // The list to pick from: the form and its controls in file order.
  ASSERT_EQ(v.pick.size(), 4u);
  EXPECT_EQ(v.pick[0].label, "Form1 Form");
  EXPECT_EQ(v.pick[1].label, "Command1 CommandButton");
  EXPECT_EQ(v.pick[3].label, "Label1(3) Label");
  EXPECT_EQ(v.pick[3].ref, Ref("Form1!Label1(3)"));
}

TEST_F(PropertiesWindow, TheActiveFormsSelectionOrTheFormItself) {
  ASSERT_TRUE(designer::OpenFiles({Write("FORM1.FRM", kForm)}).ok);
  // Nothing has been selected since the form was opened, so the form itself is the target.
  designer::PropertiesView v = designer::ViewProperties();
  EXPECT_EQ(v.targets, std::vector<ControlRef>{Ref("Form1")});
  EXPECT_EQ(v.className, "Form");
  EXPECT_EQ(Row(v, "BorderStyle")->shown, "3 - Fixed Double");
  EXPECT_EQ(Row(v, "BorderStyle")->choices.size(), 4u);
  EXPECT_EQ(Row(v, "LinkMode")->choices, (std::vector<std::string>{"0 - None", "1 - Source"}));
  designer::SetSelected(Ref("Form1!Text1"), true);
  v = designer::ViewProperties();
  EXPECT_EQ(v.name, "Text1");
  EXPECT_EQ(Row(v, "BackColor")->value, "&H00FF0000&");
  EXPECT_EQ(Row(v, "Alignment")->choices.size(), 3u);
  // The same property offers different choices by class: LinkMode has two on the form above and
  // four on a text box, so a list cannot be keyed by property name alone.
  EXPECT_EQ(Row(v, "LinkMode")->choices.size(), 4u);
}

TEST_F(PropertiesWindow, SeveralSelectedShareRowsAndAnEditSetsAll) {
  ASSERT_TRUE(designer::OpenFiles({Write("FORM1.FRM", kForm)}).ok);
  const std::vector<ControlRef> both = {Ref("Form1!Command1"), Ref("Form1!Text1")};
  designer::PropertiesView v = designer::ViewPropertiesOf(both);
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.className, "");
  EXPECT_EQ(Row(v, "Name"), nullptr);
  EXPECT_EQ(Row(v, "Index"), nullptr);
  EXPECT_EQ(Row(v, "Caption"), nullptr);  // a text box has none
  EXPECT_EQ(Row(v, "Text"), nullptr);
  ASSERT_NE(Row(v, "Left"), nullptr);
  // Both controls have Left 120, so the shared row keeps that value. Their Top values are 240 and
  // 900, so that row is marked mixed and its value is left empty.
  EXPECT_FALSE(Row(v, "Left")->mixed);
  EXPECT_EQ(Row(v, "Left")->value, "120");
  EXPECT_TRUE(Row(v, "Top")->mixed);
  EXPECT_EQ(Row(v, "Top")->value, "");
  ASSERT_TRUE(designer::EditProperty(both, "Top", "1440").ok);
  EXPECT_EQ(Prop("Form1!Command1", "Top"), "1440");
  EXPECT_EQ(Prop("Form1!Text1", "Top"), "1440");
  v = designer::ViewPropertiesOf(both);
  EXPECT_FALSE(Row(v, "Top")->mixed);
  // One edit: one undo gives both back.
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(Prop("Form1!Command1", "Top"), "240");
  EXPECT_EQ(Prop("Form1!Text1", "Top"), "900");
}

TEST_F(PropertiesWindow, TheFontsDialogSetsTheFontAsOneEdit) {
  ASSERT_TRUE(designer::OpenFiles({Write("FORM1.FRM", kForm)}).ok);
  designer::FontChoice font;
  font.name = "Arial";
  font.size = 12;
  font.bold = false;
  font.italic = true;
  ASSERT_TRUE(designer::EditFont({Ref("Form1!Command1")}, font).ok);
  EXPECT_EQ(Prop("Form1!Command1", "FontName"), "Arial");
  EXPECT_EQ(Prop("Form1!Command1", "FontSize"), "12");
  EXPECT_EQ(Prop("Form1!Command1", "FontBold"), "0");
  EXPECT_EQ(Prop("Form1!Command1", "FontItalic"), "-1");
  // The refusal covers the whole choice. The undo further down then goes straight back to MS Sans
  // Serif, which shows that the refused edit left no undo step of its own on top of the accepted
  // one.
  font.size = 5000;
  designer::Status s = designer::EditFont({Ref("Form1!Command1")}, font);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "invalid font size");
  EXPECT_EQ(Prop("Form1!Command1", "FontName"), "Arial");
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(Prop("Form1!Command1", "FontName"), "MS Sans Serif");
  EXPECT_EQ(Prop("Form1!Command1", "FontBold"), "-1");
  EXPECT_EQ(designer::EditFont({Ref("Form1!Label1(3)")}, font).ok, false);  // a label's size is refused too
}

TEST_F(PropertiesWindow, APictureFromAFileIsSavedIntoTheSideFile) {
  std::string bmp = "BM";
  // Two letters and 28 filler bytes make 30 in all, which is the 0x1e expected in the side file's
  // length below.
  bmp.resize(30, '\x01');
  const std::string bmpPath = Write("dot.bmp", bmp);
  const std::string notPicture = Write("note.txt", "hello, world");
  ASSERT_TRUE(designer::OpenFiles({Write("to.frm", kEmpty)}).ok);
  ControlRef box = 0;
  ASSERT_TRUE(
      designer::AddControl(Ref("frmTo"), "PictureBox", 0, 0, 480, 480, designer::Snap::Grid, &box).ok);
  // The refusal comes before the good load, on a control that has no picture yet. The message
  // starts with the full path as it was passed in.
  designer::Status s = designer::LoadPictureFile({box}, "Picture", notPicture);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, notPicture + ": not a bitmap or an icon");
  ASSERT_TRUE(designer::LoadPictureFile({box}, "Picture", bmpPath).ok);
  EXPECT_EQ(Row(designer::ViewPropertiesOf({box}), "Picture")->shown, "(Bitmap)");
  ASSERT_TRUE(designer::SaveForm(Ref("frmTo")).ok);
  const std::string frm = Read(dir_ / "to.frm");
  // The side file takes its name from the form's file, to.frm, and not from the form's name,
  // frmTo.
  EXPECT_NE(frm.find("      Picture         =   \"to.frx\":0000\n"), std::string::npos) << frm;
  const std::string frx = Read(dir_ / "to.frx");
  // An entry is a four-byte length, low byte first, followed by the picture's bytes unchanged: 4 +
  // 30 = 34 bytes here. The expected prefix is built with an explicit length because its zero
  // bytes would otherwise end the string early.
  ASSERT_EQ(frx.size(), 4 + bmp.size());
  EXPECT_EQ(frx.substr(0, 4), std::string("\x1e\0\0\0", 4));
  EXPECT_EQ(frx.substr(4), bmp);
  // Reloaded, the picture is there; cleared, its line goes.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({(dir_ / "to.frm").string()}).ok);
  EXPECT_EQ(Row(designer::ViewPropertiesOf({Ref("frmTo!Picture1")}), "Picture")->shown, "(Bitmap)");
  ASSERT_TRUE(designer::LoadPictureFile({Ref("frmTo!Picture1")}, "Picture", "").ok);
  // The trailing spaces matter: they match the padded property line, while a bare "Picture" would
  // also be found in "PictureBox Picture1" and fail the test.
  EXPECT_EQ(designer::SerializeForm(Ref("frmTo")).find("Picture    "), std::string::npos);
}

TEST_F(PropertiesWindow, APictureIsPickedInTheOpenDialog) {
  const std::string icon = Write("app.ico", std::string("\0\0\1\0\1\0rest", 10));
  ASSERT_TRUE(designer::OpenFiles({Write("FORM1.FRM", kForm)}).ok);
  // Answers for dialogs are set up before the call that opens one. A cancelled dialog still
  // returns ok, so the check that matters is that there is nothing to undo.
  ResponderPushCancel();
  ASSERT_TRUE(designer::ChoosePictureFile({Ref("Form1")}, "Icon").ok);
  EXPECT_FALSE(designer::CanUndoDesignerEdit());
  ResponderPushPath(icon);
  ASSERT_TRUE(designer::ChoosePictureFile({Ref("Form1")}, "Icon").ok);
  EXPECT_EQ(Row(designer::ViewPropertiesOf({Ref("Form1")}), "Icon")->shown, "(Icon)");
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
}

TEST_F(PropertiesWindow, APastedPictureTravelsIntoTheOtherFormsSideFile) {
  // One side file entry at offset 0: the length 6, then the six bytes "BMabcd". It is written
  // before the form that refers to it is opened.
  std::string blob = std::string("\x06\0\0\0", 4) + "BMabcd";
  Write("pic.frx", blob);
  ASSERT_TRUE(designer::OpenFiles({Write("pic.frm", kPictures), Write("to.frm", kEmpty)}).ok);
  ASSERT_TRUE(designer::CopyControls({Ref("frmPic!Picture1")}).ok);
  ASSERT_TRUE(designer::PasteControls(Ref("frmTo"), [](const std::string&) { return false; }).ok);
  ASSERT_TRUE(designer::SaveForm(Ref("frmTo")).ok);
  // The pasted line names to.frx where the source named pic.frx. The offset is 0000 again because
  // this is the first entry in the new side file.
  EXPECT_EQ(Read(dir_ / "to.frm"),
            "VERSION 5.00\n"
            "Begin VB.Form frmTo \n"
            "   Caption         =   \"To\"\n"
            "   Begin VB.PictureBox Picture1 \n"
            "      Height          =   500\n"
            "      Picture         =   \"to.frx\":0000\n"
            "      Width           =   500\n"
            "   End\n"
            "End\n");
  EXPECT_EQ(Read(dir_ / "to.frx"), blob);
  EXPECT_EQ(Read(dir_ / "pic.frx"), blob);
  // Only to.frm is opened after the reset, so the picture must come through its own side file and
  // not from the source form still in memory.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({(dir_ / "to.frm").string()}).ok);
  EXPECT_EQ(Row(designer::ViewPropertiesOf({Ref("frmTo!Picture1")}), "Picture")->shown, "(Bitmap)");
}

TEST_F(PropertiesWindow, ColoursOfThePaletteAreValuesAFormFileWrites) {
  const auto& sys = designer::SystemColors();
  ASSERT_EQ(sys.size(), 21u);
  EXPECT_EQ(sys[5].name, "Window Background");
  // This is the same number the first test expects as the button's default BackColor, written
  // there as &H80000005&.
  EXPECT_EQ(sys[5].value, 0x80000005u);
  EXPECT_EQ(sys[15].name, "Button Face");
  EXPECT_EQ(designer::PaletteColors().size(), 16u);
  EXPECT_EQ(designer::PaletteColors()[12].value, 0x0000FFu);  // light red: red in the low byte
}

// ---------------------------------------------------------------------------
// The project window.

TEST_F(PropertiesWindow, TheProjectWindowListsFormsMarksChangesAndViewsAForm) {
  Write("FORM1.FRM", kForm);
  Write("to.frm", kEmpty);
  // The project names its forms relative to its own folder. The ProjWinSize line is not a form, so
  // the list below has two entries and not three.
  const std::string mak = Write("ORDERS.MAK", "FORM1.FRM\r\nto.frm\r\nProjWinSize=1,2,3,4\r\n");
  ASSERT_TRUE(designer::OpenFiles({mak}).ok);
  designer::ProjectView p = designer::ViewProject();
  EXPECT_EQ(p.projectFile, "ORDERS.MAK");
  ASSERT_EQ(p.forms.size(), 2u);
  EXPECT_EQ(p.forms[0].name, "Form1");
  EXPECT_EQ(p.forms[0].file, "FORM1.FRM");
  EXPECT_TRUE(p.forms[0].active);
  EXPECT_EQ(p.forms[1].file, "to.frm");
  EXPECT_FALSE(p.forms[0].changed || p.forms[1].changed);

  // View Form: the form is Forms(0) now, for the services as for the window.
  ASSERT_TRUE(designer::ViewForm(Ref("frmTo")).ok);
  // The walk starts from Form1 and still answers frmTo, so the result follows the form last viewed
  // and not the control passed in.
  EXPECT_EQ(HostWalkControls(Ref("Form1"), WalkFirstForm), Ref("frmTo"));
  p = designer::ViewProject();
  EXPECT_TRUE(p.forms[1].active);
  EXPECT_EQ(p.forms[0].name, "Form1");  // the window keeps the project's order
  EXPECT_EQ(designer::ViewProperties().targets, std::vector<ControlRef>{Ref("frmTo")});

  // Adding a control marks only the form that received it, and the save below clears that mark
  // again.
  ASSERT_TRUE(designer::AddControl(Ref("frmTo"), "Timer", 0, 0, 0, 0, designer::Snap::Grid).ok);
  p = designer::ViewProject();
  EXPECT_TRUE(p.forms[1].changed);
  EXPECT_FALSE(p.forms[0].changed);
  ASSERT_TRUE(designer::SaveForm(Ref("frmTo")).ok);
  EXPECT_FALSE(designer::ViewProject().forms[1].changed);

  // Opened by itself and not through the project, the form leaves the project name empty. Finding
  // Timer1 shows that the added timer was written to disk by the save.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({(dir_ / "to.frm").string()}).ok);
  EXPECT_EQ(designer::ViewProject().projectFile, "");
  EXPECT_NE(designer::FindByPath("frmTo!Timer1"), 0u);
}

}  // namespace
