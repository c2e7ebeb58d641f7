// The designer's own edits on small forms: moves and sizes on the grid, new
// controls from the toolbox, deletes with contents, copy and paste with control
// arrays, the option group, refusals that change nothing, and the designer's
// undo. Every saved result is checked in the bytes on disk and by reloading.
#include "designer/editing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "designer/designer.h"
#include "designer/properties_view.h"
#include "host/host_services.h"
#include "platform/platform.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

namespace fs = std::filesystem;
using designer::Snap;

// A form of the first file version: a button, a frame holding an option-button
// array, and two option buttons of the form itself.
const char kForm[] =
    "VERSION 2.00\r\n"
    "Begin Form Form1 \r\n"
    "   Caption         =   \"Edit\"\r\n"
    "   ClientHeight    =   3000\r\n"
    "   ClientWidth     =   4000\r\n"
    "   Height          =   3400\r\n"
    "   Left            =   1000\r\n"
    "   Top             =   1200\r\n"
    "   Width           =   4120\r\n"
    "   Begin CommandButton Command1 \r\n"
    "      Caption         =   \"Go\"\r\n"
    "      Height          =   495\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   0\r\n"
    "      Top             =   240\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "   Begin Frame Frame1 \r\n"
    "      Caption         =   \"Pick\"\r\n"
    "      Height          =   1500\r\n"
    "      Left            =   1560\r\n"
    "      TabIndex        =   1\r\n"
    "      Top             =   240\r\n"
    "      Width           =   2000\r\n"
    "      Begin OptionButton Option1 \r\n"
    "         Caption         =   \"A\"\r\n"
    "         Height          =   300\r\n"
    "         Index           =   0\r\n"
    "         Left            =   120\r\n"
    "         TabIndex        =   2\r\n"
    "         Top             =   240\r\n"
    "         Value           =   -1  'True\r\n"
    "         Width           =   1500\r\n"
    "      End\r\n"
    "      Begin OptionButton Option1 \r\n"
    "         Caption         =   \"B\"\r\n"
    "         Height          =   300\r\n"
    "         Index           =   1\r\n"
    "         Left            =   120\r\n"
    "         TabIndex        =   3\r\n"
    "         Top             =   600\r\n"
    "         Width           =   1500\r\n"
    "      End\r\n"
    "   End\r\n"
    "   Begin OptionButton Option2 \r\n"
    "      Caption         =   \"Alone\"\r\n"
    "      Height          =   300\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   4\r\n"
    "      Top             =   1000\r\n"
    "      Value           =   -1  'True\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "   Begin OptionButton Option3 \r\n"
    "      Caption         =   \"Other\"\r\n"
    "      Height          =   300\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   5\r\n"
    "      Top             =   1400\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "End\r\n"
    "Sub Command1_Click ()\r\n"
    "End Sub\r\n";

// A form of the later file versions, with LF line ends.
const char kLater[] =
    "VERSION 5.00\n"
    "Begin VB.Form frmSix \n"
    "   Caption         =   \"Six\"\n"
    "   ClientHeight    =   3000\n"
    "   ClientWidth     =   4000\n"
    "   Begin VB.TextBox Text1 \n"
    "      Height          =   285\n"
    "      Left            =   120\n"
    "      TabIndex        =   0\n"
    "      Text            =   \"x\"\n"
    "      Top             =   120\n"
    "      Width           =   2000\n"
    "   End\n"
    "End\n"
    "Attribute VB_Name = \"frmSix\"\n";

// A second form of the first version, for pastes between forms.
const char kOther[] =
    "VERSION 2.00\r\n"
    "Begin Form Form2 \r\n"
    "   Caption         =   \"Other\"\r\n"
    "   Begin Label Label1 \r\n"
    "      Caption         =   \"L\"\r\n"
    "      Height          =   255\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   0\r\n"
    "      Top             =   120\r\n"
    "      Width           =   1000\r\n"
    "   End\r\n"
    "End\r\n";

// Swaps the one occurrence of a piece of form text. The piece must occur exactly once: an absent
// or repeated one is reported as a failure, so an expected file can't be built by editing the
// wrong control's lines. That is why callers pass several neighbouring lines and not a bare Left
// or Top line. When the piece is absent, at + 1 wraps to 0 and the second search also finds
// nothing, so only the first check fails.
std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(s.find(from, at + 1), std::string::npos) << "twice: " << from;
  // EXPECT lets the function go on after a failure, and replace throws when given npos, so an
  // absent piece leaves the text as it was.
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Tests using this fixture open forms through Open, edit them through the designer's calls, and
// compare the result with text built from the constants above. Controls are named by path, such as
// Form1!Option1(0), and looked up again after a reload.
class DesignerEditing : public FolderTest {
 protected:
  // Opens form files written into the test's folder.
  void Open(std::vector<std::pair<std::string, std::string_view>> files) {
    // The texts are written to disk first, so the load and a later reload go through real files.
    // ASSERT inside a helper leaves only the helper: after a failed open the calling test still
    // runs on and reports more failures.
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) paths.push_back(Write(name, bytes));
    // Kept for SaveExpecting and for tests that reload by hand. A second Open in the same test
    // replaces the list.
    opened_ = paths;
    ASSERT_TRUE(designer::OpenFiles(paths).ok);
  }
  // Saves the form and checks what is on disk; then reads every form again.
  void SaveExpecting(const char* form, const std::string& file, const std::string& expected) {
    // Compares the saved file byte for byte, then loads again what was written. Callers look their
    // controls up again by path afterwards, because the designer has been reset in between.
    ControlRef f = designer::FindByPath(form);
    ASSERT_NE(f, 0u) << form;
    ASSERT_TRUE(designer::SaveForm(f).ok);
    EXPECT_EQ(Read((dir_ / file).string()), expected);
    // Without the reset the checks that follow could be answered from the state in memory and not
    // from the file.
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles(opened_).ok);
    // Loading alone must not mark a form as changed.
    EXPECT_TRUE(designer::ChangedForms().empty());
  }
  // Looks up a control that has to exist. A missing one is recorded as a failure and 0 is
  // returned, so the call can stand inside argument lists. ASSERT can't be used here because the
  // function returns a value.
  static ControlRef Ref(const char* path) {
    ControlRef r = designer::FindByPath(path);
    EXPECT_NE(r, 0u) << path;
    return r;
  }
  static std::string Prop(const char* path, const char* prop) {
    return designer::PropertyAsText(designer::FindByPath(path), prop).value_or("<none>");
  }
  // Counts the controls at all depths by walking from the form until the walk gives 0. For kForm
  // that is 6: the button, the frame, its two options and the two options outside it.
  static std::size_t ControlCount(const char* form) {
    std::size_t n = 0;
    ControlRef f = designer::FindByPath(form);
    for (ControlRef k = HostWalkControls(f, WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl))
      ++n;
    return n;
  }
  // The paths in walk order, which is file order: a container comes before its contents, and those
  // come before the container's next neighbour. Tests use it to check where a control was put as
  // well as whether it exists.
  static std::vector<std::string> Names(const char* form) {
    std::vector<std::string> out;
    ControlRef f = designer::FindByPath(form);
    for (ControlRef k = HostWalkControls(f, WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl))
      out.push_back(designer::PathOf(k));
    return out;
  }
  // The paths of the last Open, in the order given, for loading the same files again.
  std::vector<std::string> opened_;
};

// ---------------------------------------------------------------------------
// Moves and sizes.

struct MoveCase {
  // Names the test instance as well, so it must be a valid and unique test name.
  const char* name;
  // The distance dragged, in twips. It may be negative and need not be a multiple of the grid step
  // of 120.
  double dx, dy;
  Snap snap;
  const char* left;  // Command1 after the move (it starts at 120, 240)
  const char* top;
};
// GoogleTest finds this overload through the type's namespace and prints the name on a failure,
// where it would otherwise dump the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class DesignerMoves : public DesignerEditing, public ::testing::WithParamInterface<MoveCase> {};

// With Snap::Grid it is the resulting position that is rounded, not the distance, so a control
// that starts off the grid would land on it. A free move adds the distance as it is.
TEST_P(DesignerMoves, LandOnTheGridUnlessFree) {
  const MoveCase& c = GetParam();
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::MoveControls({Ref("Form1!Command1")}, c.dx, c.dy, c.snap).ok);
  EXPECT_EQ(Prop("Form1!Command1", "Left"), c.left);
  EXPECT_EQ(Prop("Form1!Command1", "Top"), c.top);
}

// The grid step is 120. A drag of 130, -50 from 120, 240 gives 250, 190, and the nearest points
// are 240 and 240. A drag of 190, 70 gives 310 both ways, which is past the half step at 300 and
// goes up to 360. Left of the form, 120 - 290 is -170, and the nearest point is -120: negative
// positions are kept and not cut off at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignerMoves,
    ::testing::Values(MoveCase{"OneStepRight", 120, 0, Snap::Grid, "240", "240"},
                      MoveCase{"DragRoundsToTheNearestPoint", 130, -50, Snap::Grid, "240", "240"},
                      MoveCase{"DragPastHalfAStep", 190, 70, Snap::Grid, "360", "360"},
                      MoveCase{"FreeMoveKeepsTheTwips", 130, -50, Snap::Free, "250", "190"},
                      MoveCase{"LeftOfTheForm", -290, 0, Snap::Grid, "-120", "240"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Moves two controls in one edit and expects just their four position lines to differ in the file.
// Command1 goes from 120, 240 to 360, 360. Option2 starts off the grid: its Top of 1000 + 120 is
// 1120, which rounds to 1080.
TEST_F(DesignerEditing, AMoveRewritesOnlyItsLinesAndReloads) {
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::MoveControls({Ref("Form1!Command1"), Ref("Form1!Option2")}, 240, 120, Snap::Grid).ok);
  // Two moved controls on one form still count as one changed form.
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
  // The TabIndex line sits between Left and Top, and its number belongs to one control, so
  // including it makes the piece unique. A Left of 120 alone occurs in several blocks.
  std::string expected = Replaced(
      kForm,
      "      Left            =   120\r\n      TabIndex        =   0\r\n      Top             =   240\r\n",
      "      Left            =   360\r\n      TabIndex        =   0\r\n      Top             =   360\r\n");
  // Option2 takes two replacements, Top and then Left. Both lean on its TabIndex line, which
  // neither of them changes.
  expected = Replaced(expected, "      TabIndex        =   4\r\n      Top             =   1000\r\n",
                      "      TabIndex        =   4\r\n      Top             =   1080\r\n");
  expected = Replaced(expected, "      Left            =   120\r\n      TabIndex        =   4\r\n",
                      "      Left            =   360\r\n      TabIndex        =   4\r\n");
  SaveExpecting("Form1", "FORM1.FRM", expected);
  EXPECT_EQ(Prop("Form1!Command1", "Left"), "360");
  EXPECT_EQ(Prop("Form1!Option2", "Top"), "1080");
}

// The form's own window moved and sized by the user: the properties its file
// gives follow by the same twips, and a form that gives none gets the ones its
// kind writes.
TEST_F(DesignerEditing, TheFormsWindowMovedAndSizedMovesAndSizesTheForm) {
  // One form and what it must read after its window is moved by 150, 75 and made larger by 300,
  // 150. The after list is checked twice: on the edited form, and again once the saved file has
  // been loaded.
  struct Case {
    const char* file;
    std::string bytes;
    const char* form;
    std::vector<std::pair<const char*, const char*>> after;
  };
  // Extra lines are put in right behind the form's Begin line, which is the only place this text
  // occurs.
  const char* header = "Begin Form Form1 \r\n";
  // The first form gives all six numbers, and each shifts by its own amount: Left 1000 + 150, Top
  // 1200 + 75, Width 4120 + 300, Height 3400 + 150, and the client size by the same 300 and 150.
  // None is put on the grid. A ScaleWidth in twips goes from 4000 to 4300, while one counted in
  // pixels stays 266. The later form has no place of its own, so its ClientLeft and ClientTop
  // start from 0.
  const Case cases[] = {
      {"FORM1.FRM",
       kForm,
       "Form1",
       {{"Left", "1150"},
        {"Top", "1275"},
        {"Width", "4420"},
        {"Height", "3550"},
        {"ClientWidth", "4300"},
        {"ClientHeight", "3150"}}},
      // Its scale follows the client area in twips, not in pixels.
      {"FORM1.FRM",
       Replaced(kForm, header, std::string(header) + "   ScaleWidth      =   4000\r\n"),
       "Form1",
       {{"ScaleWidth", "4300"}, {"Width", "4420"}}},
      {"FORM1.FRM",
       Replaced(kForm, header,
                std::string(header) + "   ScaleMode       =   3  'Pixel\r\n   ScaleWidth      =   266\r\n"),
       "Form1",
       {{"ScaleWidth", "266"}, {"Width", "4420"}}},
      // The later kind gives only the client area's size: its place is added as ClientLeft/ClientTop.
      {"SIX.FRM",
       kLater,
       "frmSix",
       {{"ClientLeft", "150"}, {"ClientTop", "75"}, {"ClientWidth", "4300"}, {"ClientHeight", "3150"}}},
  };
  for (const Case& c : cases) {
    // The first 80 bytes hold the version and the Begin line, enough to tell the first kind of
    // form from the later one in a failure.
    SCOPED_TRACE(c.bytes.substr(0, 80));
    // Three of the cases use a form named Form1, so the one before has to be gone before the next
    // is opened.
    designer::ResetDesigner();
    Open({{c.file, c.bytes}});
    ASSERT_TRUE(designer::MoveSizeFormWindow(Ref(c.form), 150, 75, 300, 150).ok);
    EXPECT_EQ(designer::ChangedForms().size(), 1u);
    for (const auto& [prop, value] : c.after) EXPECT_EQ(Prop(c.form, prop), value) << prop;
    // The second round of checks shows that the new numbers, including the two added for the later
    // form, were written as lines and are read back.
    ASSERT_TRUE(designer::SaveForm(Ref(c.form)).ok);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles(opened_).ok);
    for (const auto& [prop, value] : c.after) EXPECT_EQ(Prop(c.form, prop), value) << prop << " after a save";
  }
}

// Sizing puts the moved edge on the grid, not the width. A control whose left edge is off the grid
// can therefore end up with a width that isn't a multiple of 120.
TEST_F(DesignerEditing, SizingPutsTheFarEdgesOnTheGrid) {
  Open({{"FORM1.FRM", kForm}});
  // Command1 spans 120..1335 and 240..735.
  ASSERT_TRUE(designer::SizeControls({Ref("Form1!Command1")}, 120, 0, Snap::Grid).ok);
  // The right edge goes from 1335 to 1455 and rounds to 1440, and 1440 - 120 leaves 1320.
  EXPECT_EQ(Prop("Form1!Command1", "Width"), "1320");
  // The bottom edge at 735 is off the grid and stays there, because a distance of 0 leaves that
  // direction alone.
  EXPECT_EQ(Prop("Form1!Command1", "Height"), "495");  // only the edge that moves
  // Narrowing by far more than the width of 1320 is accepted and stops at 0. A negative width
  // typed as a property, in contrast, is refused; see the RefusedEdits cases.
  ASSERT_TRUE(designer::SizeControls({Ref("Form1!Command1")}, -5000, 0, Snap::Grid).ok);
  EXPECT_EQ(Prop("Form1!Command1", "Width"), "0");  // never below nothing
  // PlaceControl snaps all four edges. The left edge goes from 100 to 120 and the top from 130 to
  // 120, and the sizes below follow from the snapped edges.
  ASSERT_TRUE(designer::PlaceControl(Ref("Form1!Command1"), 100, 130, 1000, 500, Snap::Grid).ok);
  EXPECT_EQ(Prop("Form1!Command1", "Left"), "120");
  EXPECT_EQ(Prop("Form1!Command1", "Top"), "120");
  EXPECT_EQ(Prop("Form1!Command1", "Width"), "960");   // right edge 1100 -> 1080
  EXPECT_EQ(Prop("Form1!Command1", "Height"), "480");  // bottom edge 630 -> 600
  // The same numbers with Snap::Free are taken exactly as given.
  ASSERT_TRUE(designer::PlaceControl(Ref("Form1!Command1"), 100, 130, 1000, 500, Snap::Free).ok);
  EXPECT_EQ(Prop("Form1!Command1", "Left"), "100");
  EXPECT_EQ(Prop("Form1!Command1", "Width"), "1000");
}

// The keys of a form: what each does to the selected Command1 (at 120, 240, 1215 x 495).
struct KeyCase {
  const char* name;
  // The arrow keys move the selection, or size it when shift is set.
  designer::DesignerKey key;
  bool shift;
  // The four expected values are written out in full, so a key that moved when it should size, or
  // the reverse, shows up too.
  const char* left;
  const char* top;
  const char* width;
  const char* height;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DesignerKeys : public DesignerEditing, public ::testing::WithParamInterface<KeyCase> {};

// Runs one key on the selected control and then takes it back through the Undo key, so the keys
// are shown to go through the same undo as the other edits. The last argument is the paste
// question's callback; these keys ask nothing, so it is null.
TEST_P(DesignerKeys, MoveOrSizeTheSelectionByAGridStep) {
  const KeyCase& c = GetParam();
  Open({{"FORM1.FRM", kForm}});
  // Key commands name no control: they act on the form's selection, which has to be set first.
  designer::SelectOnly({Ref("Form1!Command1")});
  ASSERT_TRUE(designer::DesignerKeyCommand(Ref("Form1"), c.key, c.shift, nullptr).ok);
  EXPECT_EQ(Prop("Form1!Command1", "Left"), c.left);
  EXPECT_EQ(Prop("Form1!Command1", "Top"), c.top);
  EXPECT_EQ(Prop("Form1!Command1", "Width"), c.width);
  EXPECT_EQ(Prop("Form1!Command1", "Height"), c.height);
  // Ctrl+Z takes it back.
  ASSERT_TRUE(designer::DesignerKeyCommand(Ref("Form1"), designer::DesignerKey::Undo, false, nullptr).ok);
  // Comparing the whole text, not just the four numbers, also catches a line that was added or
  // reordered.
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
}

// Keys land on the grid as drags do. Shift with Right takes the right edge from 1335 to 1455,
// rounded to 1440, for a width of 1320. Shift with Left gives 1215, rounded to 1200, for 1080.
// Shift with Down takes the bottom edge from 735 to 855, rounded to 840, for a height of 600, and
// Shift with Up gives 615, rounded to 600, for 360.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignerKeys,
    ::testing::Values(
        KeyCase{"Right", designer::DesignerKey::Right, false, "240", "240", "1215", "495"},
        KeyCase{"Left", designer::DesignerKey::Left, false, "0", "240", "1215", "495"},
        KeyCase{"Up", designer::DesignerKey::Up, false, "120", "120", "1215", "495"},
        KeyCase{"Down", designer::DesignerKey::Down, false, "120", "360", "1215", "495"},
        KeyCase{"ShiftRightWidens", designer::DesignerKey::Right, true, "120", "240", "1320", "495"},
        KeyCase{"ShiftLeftNarrows", designer::DesignerKey::Left, true, "120", "240", "1080", "495"},
        KeyCase{"ShiftDownHeightens", designer::DesignerKey::Down, true, "120", "240", "1215", "600"},
        KeyCase{"ShiftUpLowers", designer::DesignerKey::Up, true, "120", "240", "1215", "360"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Runs cut, paste and delete as a user would, with the selection carrying each result to the next
// key.
TEST_F(DesignerEditing, DeleteCutAndPasteKeysWorkOnTheSelection) {
  Open({{"FORM1.FRM", kForm}});
  // The form itself is neither deleted nor reloaded here, so this one ref serves the whole test.
  const ControlRef form = Ref("Form1");
  // No selection: the keys do nothing.
  for (auto key : {designer::DesignerKey::Left, designer::DesignerKey::Delete, designer::DesignerKey::Copy,
                   designer::DesignerKey::Paste, designer::DesignerKey::Undo})
    ASSERT_TRUE(designer::DesignerKeyCommand(form, key, false, nullptr).ok);
  // With nothing selected and nothing done yet the keys still report ok, Undo included.
  // UndoDesignerEdit called directly reports a failure when nothing is left, as
  // UndoTakesBackTheLastEditFirst shows.
  EXPECT_EQ(designer::SerializeForm(form), kForm);
  // Cut Command1, paste it into the selected frame: no name is taken, so nothing is asked.
  designer::SelectOnly({Ref("Form1!Command1")});
  // Cut both keeps a copy and removes the control, which is why the name Command1 is free again
  // for the paste.
  ASSERT_TRUE(designer::DesignerKeyCommand(form, designer::DesignerKey::Cut, false, nullptr).ok);
  EXPECT_EQ(designer::FindByPath("Form1!Command1"), 0u);
  // A paste by key goes into the selected container, so the frame is selected to make it the
  // target.
  designer::SelectOnly({Ref("Form1!Frame1")});
  int asked = 0;
  ASSERT_TRUE(
      designer::DesignerKeyCommand(form, designer::DesignerKey::Paste, false, [&](const std::string&) {
        ++asked;
        return true;
      }).ok);
  EXPECT_EQ(asked, 0);
  // The control kept its name but now sits in the frame.
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form1!Command1"), WalkContainer)), "Form1!Frame1");
  // A paste leaves what it made as the selection, so the Delete key below removes the pasted
  // button and not the frame.
  EXPECT_EQ(designer::SelectedControls(form), std::vector<ControlRef>{Ref("Form1!Command1")});
  ASSERT_TRUE(designer::DesignerKeyCommand(form, designer::DesignerKey::Delete, false, nullptr).ok);
  // Five are left of the six, because Command1 was cut and its pasted copy was deleted too.
  EXPECT_EQ(ControlCount("Form1"), 5u);
  // Three edits back: the delete, the paste, the cut.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(designer::DesignerKeyCommand(form, designer::DesignerKey::Undo, false, nullptr).ok);
  // The undos run in reverse: the pasted button returns, the paste is taken away, and the cut
  // button goes back to its old place in the file.
  EXPECT_EQ(designer::SerializeForm(form), kForm);
}

// The rectangle is given as a start point and a signed size, in the coordinates of the container
// it is drawn in. The last argument says whether to add to the selection or to replace it.
TEST_F(DesignerEditing, TheRubberBandSelectsWhatItTouchesInItsContainer) {
  Open({{"FORM1.FRM", kForm}});
  // From inside Command1 to inside the frame, drawn right to left.
  designer::SelectInRectangle(Ref("Form1"), 1600, 300, -1000, 100, false);
  // The band covers 600 to 1600 across and 300 to 400 down. It touches Command1, which ends at
  // 1335, and the frame, which begins at 1560. Touching is enough: neither control lies wholly
  // inside it.
  EXPECT_EQ(designer::SelectedControls(Ref("Form1")),
            (std::vector<ControlRef>{Ref("Form1!Command1"), Ref("Form1!Frame1")}));
  // This band covers 0 to 200 and 1350 to 1450. It misses Option2, which ends at 1300, and touches
  // Option3, which begins at 1400. Added to the two already selected, that makes three.
  designer::SelectInRectangle(Ref("Form1"), 0, 1350, 200, 100, true);
  EXPECT_EQ(designer::SelectedControls(Ref("Form1")).size(), 3u);
  // Inside the frame only the frame's contents count.
  designer::SelectInRectangle(Ref("Form1!Frame1"), 0, 0, 300, 300, false);
  // In the frame's coordinates Option1(0) begins at 120, 240 and is touched, while Option1(1)
  // begins at 600 down and is not. Without the adding flag the earlier three are dropped.
  EXPECT_EQ(designer::SelectedControls(Ref("Form1")), std::vector<ControlRef>{Ref("Form1!Option1(0)")});
  // A band over empty space still replaces the selection, which empties it.
  designer::SelectInRectangle(Ref("Form1"), 3900, 2900, 10, 10, false);
  EXPECT_TRUE(designer::SelectedControls(Ref("Form1")).empty());
}

// The first ref in the list is the one the others line up with, and it must not move itself.
// Aligning to the grid has no such leader: there each control is rounded on its own.
TEST_F(DesignerEditing, AlignmentLinesControlsUpWithTheFirst) {
  Open({{"FORM1.FRM", kForm}});
  // The frame is first and spans 1560 to 3560 across and 240 to 1740 down. Command1 is 1215 by
  // 495. The list's order, not file order, decides which of them stays.
  const std::vector<ControlRef> two = {Ref("Form1!Frame1"), Ref("Form1!Command1")};
  // Rights gives 3560 - 1215 = 2345. Centers gives 2560 - 607.5 = 1952.5, rounded to 1953. Bottoms
  // gives 1740 - 495 = 1245. Middles gives 990 - 247.5 = 742.5, rounded to 743. The other
  // direction keeps its old value in each case.
  const struct {
    designer::AlignTo how;
    const char* left;
    const char* top;
  } cases[] = {// whole twips, halves away from nothing
               {designer::AlignTo::Lefts, "1560", "240"},   {designer::AlignTo::Rights, "2345", "240"},
               {designer::AlignTo::Centers, "1953", "240"}, {designer::AlignTo::Tops, "120", "240"},
               {designer::AlignTo::Bottoms, "120", "1245"}, {designer::AlignTo::Middles, "120", "743"}};
  // Each case starts from the original places because the loop's end undoes until nothing is left.
  // That also covers Tops, where Command1 is already at 240 and nothing has to move.
  for (const auto& c : cases) {
    ASSERT_TRUE(designer::AlignControls(two, c.how).ok);
    EXPECT_EQ(Prop("Form1!Command1", "Left"), c.left) << static_cast<int>(c.how);
    EXPECT_EQ(Prop("Form1!Command1", "Top"), c.top) << static_cast<int>(c.how);
    EXPECT_EQ(Prop("Form1!Frame1", "Left"), "1560");
    while (designer::CanUndoDesignerEdit()) ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  }
  ASSERT_TRUE(
      designer::AlignControls({Ref("Form1!Option2"), Ref("Form1!Option3")}, designer::AlignTo::Grid).ok);
  // 1000 is nearest to 960 and 1400 to 1440, so the two options move in opposite directions.
  EXPECT_EQ(Prop("Form1!Option2", "Top"), "960");
  EXPECT_EQ(Prop("Form1!Option3", "Top"), "1440");
}

// ---------------------------------------------------------------------------
// New controls.

TEST_F(DesignerEditing, ANewControlHasAFreshNameTheDefaultsAndItsOwnLines) {
  // Checks the name, the selection and the defaults of a new control, then the exact block it gets
  // in the file. The place asked for is off the grid: the top of 1000 becomes 960, the right edge
  // of 1900 becomes 1920 and the bottom edge of 1450 becomes 1440, which gives a size of 1320 by
  // 480.
  Open({{"FORM1.FRM", kForm}});
  ControlRef made = 0;
  ASSERT_TRUE(
      designer::AddControl(Ref("Form1"), "CommandButton", 600, 1000, 1300, 450, Snap::Grid, &made).ok);
  // Command1 is taken, so 2 is the lowest number free.
  EXPECT_EQ(designer::PathOf(made), "Form1!Command2");
  EXPECT_EQ(designer::SelectedControls(Ref("Form1")), std::vector<ControlRef>{made});
  EXPECT_EQ(Prop("Form1!Command2", "Caption"), "Command2");
  // Enabled and FontName can be read from the new control but have no line in the expected block:
  // a value that is the default isn't written.
  EXPECT_EQ(Prop("Form1!Command2", "Enabled"), "-1");
  EXPECT_EQ(Prop("Form1!Command2", "FontName"), "MS Sans Serif");
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
  // The new block goes last, just before the form's own End, with its lines in alphabetical order.
  // Its TabIndex is 6 because the form's controls already use 0 to 5.
  const std::string expected = Replaced(kForm, "End\r\nSub Command1_Click",
                                        "   Begin CommandButton Command2 \r\n"
                                        "      Caption         =   \"Command2\"\r\n"
                                        "      Height          =   480\r\n"
                                        "      Left            =   600\r\n"
                                        "      TabIndex        =   6\r\n"
                                        "      Top             =   960\r\n"
                                        "      Width           =   1320\r\n"
                                        "   End\r\n"
                                        "End\r\nSub Command1_Click");
  // Checked in memory first and then on disk, so a failure shows whether the text or the saving of
  // it is at fault.
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), expected);
  SaveExpecting("Form1", "FORM1.FRM", expected);
  EXPECT_EQ(Names("Form1").back(), "Form1!Command2");
}

// A control added to a frame goes behind the frame's last control in the file, not at the end of
// the form, and its lines are indented one step further.
TEST_F(DesignerEditing, ANewControlInAFrameFollowsItsContentsIndented) {
  Open({{"FORM1.FRM", kForm}});
  // A size of 0 by 0 asks for the default size. That is 1215 by 495, and it is written unrounded
  // although the call snaps to the grid.
  ASSERT_TRUE(designer::AddControl(Ref("Form1!Frame1"), "OptionButton", 120, 960, 0, 0, Snap::Grid).ok);
  // Option1, Option2 and Option3 are taken, so the new one is Option4. It stands between the
  // frame's last option and Option2.
  EXPECT_EQ(Names("Form1"), (std::vector<std::string>{"Form1!Command1", "Form1!Frame1", "Form1!Option1(0)",
                                                      "Form1!Option1(1)", "Form1!Option4", "Form1!Option2",
                                                      "Form1!Option3"}));
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form1!Option4"), WalkContainer)), "Form1!Frame1");
  // The piece replaced runs over the last option's End, the frame's End and the start of Option2,
  // which marks the one place in the file where the frame closes.
  const std::string expected = Replaced(kForm, "      End\r\n   End\r\n   Begin OptionButton Option2",
                                        "      End\r\n"
                                        "      Begin OptionButton Option4 \r\n"
                                        "         Caption         =   \"Option4\"\r\n"
                                        "         Height          =   495\r\n"
                                        "         Left            =   120\r\n"
                                        "         TabIndex        =   6\r\n"
                                        "         Top             =   960\r\n"
                                        "         Width           =   1215\r\n"
                                        "      End\r\n"
                                        "   End\r\n   Begin OptionButton Option2");
  SaveExpecting("Form1", "FORM1.FRM", expected);
  // After the reload the container comes from the nesting in the file alone.
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form1!Option4"), WalkContainer)), "Form1!Frame1");
}

// ---------------------------------------------------------------------------
// Containers: a control drawn over a frame goes into it; one dragged across goes with the drag.

TEST_F(DesignerEditing, TheContainerAtAPointIsTheTopmostFrameThereElseTheForm) {
  Open({{"FORM1.FRM", kForm}});
  // A picture box inside the frame, at (240, 600) in it: (1800, 840) to (2400, 1440) on the form.
  ASSERT_TRUE(designer::AddControl(Ref("Form1!Frame1"), "PictureBox", 240, 600, 600, 600, Snap::Free).ok);
  // A point in the form's coordinates and the container expected there.
  struct Case {
    double x, y;
    const char* container;
  };
  // A container's left and top edges belong to it and its right and bottom edges do not. The frame
  // ends at 3560, 1740, so 3559, 1739 is still inside and 3560, 1740 is the form's. The picture
  // box begins at 1800, 840 and gives way to the frame at 2400, 1440. A button can't hold
  // controls, so the point over it belongs to the form.
  const Case cases[] = {
      {60, 60, "Form1"},
      {1600, 300, "Form1!Frame1"},
      {3559, 1739, "Form1!Frame1"},
      {3560, 1740, "Form1"},
      {1900, 900, "Form1!Picture1"},
      {200, 300, "Form1"},  // over a button
      {1800, 840, "Form1!Picture1"},
      {2400, 1440, "Form1!Frame1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(designer::PathOf(designer::ContainerAt(Ref("Form1"), c.x, c.y)), c.container);
  }
  // Passed over: the controls being dragged, with what they hold.
  EXPECT_EQ(designer::PathOf(designer::ContainerAt(Ref("Form1"), 1900, 900, {Ref("Form1!Frame1")})), "Form1");
  // With just the picture box passed over, the frame behind it is found.
  EXPECT_EQ(designer::PathOf(designer::ContainerAt(Ref("Form1"), 1900, 900, {Ref("Form1!Picture1")})),
            "Form1!Frame1");
}

// AddControlOnForm takes its place in the form's coordinates, finds the container there and
// converts. AddControl, used elsewhere, takes the container and a place within it.
TEST_F(DesignerEditing, AControlDrawnOverAFrameGoesIntoItAtItsPlaceThere) {
  Open({{"FORM1.FRM", kForm}});
  // Drawn at (1680, 1200) on the form: (120, 960) in the frame, which starts at (1560, 240).
  ControlRef made = 0;
  ASSERT_TRUE(
      designer::AddControlOnForm(Ref("Form1"), "OptionButton", 1680, 1200, 0, 0, Snap::Grid, &made).ok);
  EXPECT_EQ(designer::PathOf(made), "Form1!Option4");
  EXPECT_EQ(designer::PathOf(HostWalkControls(made, WalkContainer)), "Form1!Frame1");
  // 1680 - 1560 is 120 and 1200 - 240 is 960: the numbers kept are those within the frame.
  EXPECT_EQ(Prop("Form1!Option4", "Left"), "120");
  EXPECT_EQ(Prop("Form1!Option4", "Top"), "960");
  // One drawn beside the frame is the form's.
  ASSERT_TRUE(designer::AddControlOnForm(Ref("Form1"), "Label", 120, 2040, 0, 0, Snap::Grid, &made).ok);
  EXPECT_EQ(designer::PathOf(HostWalkControls(made, WalkContainer)), "Form1");
  EXPECT_EQ(Prop("Form1!Label1", "Top"), "2040");
  ASSERT_TRUE(designer::SaveForm(Ref("Form1")).ok);
  // Reads the saved text to see the order of the blocks: the new option has to begin after the
  // frame does and before the frame's End.
  const std::string saved = Read((dir_ / "FORM1.FRM").string());
  const std::size_t frame = saved.find("   Begin Frame Frame1"),
                    option = saved.find("      Begin OptionButton Option4"),
                    frameEnd = saved.find("   End\r\n   Begin OptionButton Option2");
  EXPECT_TRUE(frame < option && option < frameEnd) << saved;
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles(opened_).ok);
  // Container and place are checked again from the file, where a place left in the form's
  // coordinates would show up.
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form1!Option4"), WalkContainer)), "Form1!Frame1");
  EXPECT_EQ(Prop("Form1!Option4", "Left"), "120");
}

// Each case is dragged, undone, dragged again and saved, so a move between containers is checked
// in memory, through the undo and on disk. The controls keep the place where the user let go of
// them on the form, while their Left and Top change to suit the new container.
TEST_F(DesignerEditing, ADragAcrossContainersMovesTheControlsBlocksAndKeepsTheirPlaceOnTheForm) {
  // One drag and what the first moved control must look like afterwards. The distance is in twips;
  // left and top are places within the new container.
  struct Case {
    const char* what;
    std::vector<const char*> moved;
    double dx, dy;
    const char* into;       // the container where the drag lets go
    const char* path;       // the first moved control afterwards
    const char* container;  // its container
    const char* left;       // its place there
    const char* top;
    const char* block;  // its Begin line, indented for its new depth
  };
  // The button lands at 1800, 720 on the form, which is 240, 480 in the frame at 1560, 240. The
  // option leaves the frame from 1680, 840 on the form and lands at 3600, 2040. Option2 lands at
  // 1680, 760, which is 120, 520 in the frame, and its top rounds to 480.
  const Case cases[] = {
      {"a button into the frame",
       {"Form1!Command1"},
       1680,
       480,
       "Form1!Frame1",
       "Form1!Command1",
       "Form1!Frame1",
       "240",
       "480",
       "      Begin CommandButton Command1 \r\n         Caption         =   \"Go\"\r\n"},
      {"an option out of the frame",
       {"Form1!Option1(1)"},
       1920,
       1200,
       "Form1",
       "Form1!Option1(1)",
       "Form1",
       "3600",
       "2040",
       "   Begin OptionButton Option1 \r\n      Caption         =   \"B\"\r\n"},
      {"two options into the frame",
       {"Form1!Option2", "Form1!Option3"},
       1560,
       -240,
       "Form1!Frame1",
       "Form1!Option2",
       "Form1!Frame1",
       "120",
       "480",
       "      Begin OptionButton Option2 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All the cases start from the same Form1, so the one before is cleared first.
    designer::ResetDesigner();
    Open({{"FORM1.FRM", kForm}});
    std::vector<ControlRef> moved;
    for (const char* m : c.moved) moved.push_back(Ref(m));
    ASSERT_TRUE(designer::MoveControlsInto(moved, c.dx, c.dy, Snap::Grid, Ref(c.into)).ok);
    // The path stays the same although the container changed: paths name the form and the control,
    // not the container. Option1(1) even keeps its index while Option1(0) stays behind in the
    // frame.
    EXPECT_EQ(designer::PathOf(HostWalkControls(Ref(c.path), WalkContainer)), c.container);
    EXPECT_EQ(Prop(c.path, "Left"), c.left);
    EXPECT_EQ(Prop(c.path, "Top"), c.top);
    // The moved controls are the selection afterwards, so the next key or drag acts on them.
    EXPECT_EQ(designer::SelectedControls(Ref("Form1")).size(), c.moved.size());
    // Still six controls: the blocks were moved, not copied.
    EXPECT_EQ(ControlCount("Form1"), 6u);
    // The designer's undo takes it all back.
    ASSERT_TRUE(designer::UndoDesignerEdit().ok);
    // One undo is enough for the change of container and of place together, even when two controls
    // were dragged.
    EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
    // Brought back, the controls have refs of their own again.
    std::vector<ControlRef> again;
    for (const char* m : c.moved) again.push_back(Ref(m));
    // The same drag has to work again on controls that an undo brought back.
    ASSERT_TRUE(designer::MoveControlsInto(again, c.dx, c.dy, Snap::Grid, Ref(c.into)).ok);
    // A save writes the block inside its new container, and reads back the same.
    ASSERT_TRUE(designer::SaveForm(Ref("Form1")).ok);
    const std::string saved = Read((dir_ / "FORM1.FRM").string());
    // Looks for the Begin line with its new indent, and in two cases the next line as well. That
    // shows the lines inside the block were indented anew too.
    EXPECT_NE(saved.find(c.block), std::string::npos) << saved;
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles(opened_).ok);
    EXPECT_EQ(designer::PathOf(HostWalkControls(Ref(c.path), WalkContainer)), c.container);
    EXPECT_EQ(Prop(c.path, "Left"), c.left);
    EXPECT_EQ(Prop(c.path, "Top"), c.top);
    // Writing the reloaded form gives the same bytes, so the saved text is already in the form the
    // designer writes.
    EXPECT_EQ(designer::SerializeForm(Ref("Form1")), saved);
  }
}

// MoveControlsInto is also called when the drag ends in the container the control came from, and
// then it has to act like MoveControls.
TEST_F(DesignerEditing, ADragWithinItsOwnContainerOrOntoItselfIsAPlainMove) {
  Open({{"FORM1.FRM", kForm}});
  // The frame let go over its own area: it moves, and holds what it held.
  ASSERT_TRUE(designer::MoveControlsInto({Ref("Form1!Frame1")}, 120, 0, Snap::Grid, Ref("Form1!Frame1")).ok);
  // The frame can't become its own container. The drop is taken as a move within the form, from
  // 1560 to 1680.
  EXPECT_EQ(Prop("Form1!Frame1", "Left"), "1680");
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form1!Frame1"), WalkContainer)), "Form1");
  ASSERT_TRUE(
      designer::MoveControlsInto({Ref("Form1!Option1(0)")}, 0, 120, Snap::Grid, Ref("Form1!Frame1")).ok);
  // The option is already in the frame, so its place isn't converted: 240 + 120 is 360.
  EXPECT_EQ(Prop("Form1!Option1(0)", "Top"), "360");
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form1!Option1(0)"), WalkContainer)), "Form1!Frame1");
  // A button holds nothing.
  EXPECT_FALSE(
      designer::MoveControlsInto({Ref("Form1!Option2")}, 0, 0, Snap::Grid, Ref("Form1!Command1")).ok);
}

// The later version writes the class with its VB. prefix, and this file ends its lines with LF.
// New blocks have to follow both, or one file would hold two styles.
TEST_F(DesignerEditing, ANewControlOnALaterFormWritesItsClassAsThatVersionDoes) {
  Open({{"six.frm", kLater}});
  ASSERT_TRUE(designer::AddControl(Ref("frmSix"), "Label", 120, 600, 1200, 240, Snap::Grid).ok);
  ASSERT_TRUE(designer::AddControl(Ref("frmSix"), "TextBox", 120, 960, 0, 0, Snap::Grid).ok);
  // The label's edges are already on the grid, so its size stays 1200 by 240. The text box, given
  // no size, gets the default. It has a Text line where the label has a Caption, and in
  // alphabetical order that falls between TabIndex and Top.
  const std::string expected = Replaced(kLater, "End\nAttribute",
                                        "   Begin VB.Label Label1 \n"
                                        "      Caption         =   \"Label1\"\n"
                                        "      Height          =   240\n"
                                        "      Left            =   120\n"
                                        "      TabIndex        =   1\n"
                                        "      Top             =   600\n"
                                        "      Width           =   1200\n"
                                        "   End\n"
                                        "   Begin VB.TextBox Text2 \n"
                                        "      Height          =   495\n"
                                        "      Left            =   120\n"
                                        "      TabIndex        =   2\n"
                                        "      Text            =   \"Text2\"\n"
                                        "      Top             =   960\n"
                                        "      Width           =   1215\n"
                                        "   End\n"
                                        "End\nAttribute");
  SaveExpecting("frmSix", "six.frm", expected);
  // The starting text is the control's own new name, read back from the file.
  EXPECT_EQ(Prop("frmSix!Text2", "Text"), "Text2");
}

// The name's stem is not always the class name: CommandButton gives Command and FileListBox gives
// File. The number is the lowest one that makes the name free on this form.
TEST_F(DesignerEditing, FreshNamesTakeTheLowestNumberFree) {
  Open({{"FORM1.FRM", kForm}});
  const struct {
    const char* cls;
    const char* name;
  } cases[] = {{"CommandButton", "Command2"},
               {"OptionButton", "Option4"},
               {"Frame", "Frame2"},
               {"TextBox", "Text1"},
               {"HScrollBar", "HScroll1"},
               {"Timer", "Timer1"},
               {"Line", "Line1"},
               {"FileListBox", "File1"}};
  // Asking for a name doesn't reserve it, and nothing is added in this loop. Option1 is used by
  // the array and 2 and 3 by single controls, so the option button gets 4.
  for (const auto& c : cases) EXPECT_EQ(designer::FreshControlName(Ref("Form1"), c.cls), c.name) << c.cls;
  // A line has ends and no size: the width of 1200 becomes X2 = 120 + 1200. The height of 0 is
  // meant here, so Y2 stays at 2400 and no default size is filled in.
  ASSERT_TRUE(designer::AddControl(Ref("Form1"), "Line", 120, 2400, 1200, 0, Snap::Grid).ok);
  EXPECT_EQ(Prop("Form1!Line1", "X2"), "1320");
  EXPECT_EQ(Prop("Form1!Line1", "Y2"), "2400");
  ASSERT_TRUE(designer::AddControl(Ref("Form1"), "Timer", 3000, 2400, 0, 0, Snap::Grid).ok);
  EXPECT_EQ(Prop("Form1!Timer1", "Left"), "3000");
}

// A refused add must leave no trace in the form's text, in the list of changed forms or in the
// undo.
TEST_F(DesignerEditing, AddsTheDesignerRefusesChangeNothing) {
  Open({{"FORM1.FRM", kForm}});
  const std::string before = designer::SerializeForm(Ref("Form1"));
  // The first two are refused for the class, with Menu treated like an unknown name. The last two
  // are refused because a button or an option button is no container, and that message names the
  // control.
  const struct {
    const char* container;
    const char* cls;
    const char* message;
  } cases[] = {{"Form1", "Menu", "no such control class in the toolbox"},
               {"Form1", "Gizmo", "no such control class in the toolbox"},
               {"Form1!Command1", "Label", "Command1 cannot hold controls"},
               {"Form1!Option2", "Label", "Option2 cannot hold controls"}};
  for (const auto& c : cases) {
    designer::Status s = designer::AddControl(Ref(c.container), c.cls, 120, 120, 600, 600, Snap::Grid);
    EXPECT_FALSE(s.ok) << c.cls;
    // The exact text is compared because the message is what tells the user why.
    EXPECT_EQ(s.message, c.message);
  }
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), before);
  EXPECT_TRUE(designer::ChangedForms().empty());
  // An undo entry left by a refused add would make the user's next undo appear to do nothing.
  EXPECT_FALSE(designer::CanUndoDesignerEdit());
}

// The limit applies to controls placed directly on the MDI form. It ends at the picture box, whose
// contents are free.
TEST_F(DesignerEditing, AnMdiFormHoldsOnlyPictureBoxesAndTimers) {
  Open({{"MDI.FRM", "VERSION 2.00\r\nBegin MDIForm MDIForm1 \r\n   Caption         =   \"M\"\r\nEnd\r\n"}});
  const struct {
    const char* cls;
    bool added;
  } cases[] = {
      {"CommandButton", false}, {"Label", false}, {"Frame", false}, {"PictureBox", true}, {"Timer", true}};
  for (const auto& c : cases) {
    designer::Status s = designer::AddControl(Ref("MDIForm1"), c.cls, 0, 0, 0, 0, Snap::Grid);
    EXPECT_EQ(s.ok, c.added) << c.cls;
    if (!c.added) {
      EXPECT_EQ(s.message, "an MDI form holds only picture boxes and timers");
    }
  }
  // The three refused classes left nothing behind, and the two accepted ones were each given the
  // number 1.
  EXPECT_EQ(Names("MDIForm1"), (std::vector<std::string>{"MDIForm1!Picture1", "MDIForm1!Timer1"}));
  // Inside its picture box anything goes.
  EXPECT_TRUE(designer::AddControl(Ref("MDIForm1!Picture1"), "CommandButton", 0, 0, 0, 0, Snap::Grid).ok);
}

// A menu belongs to the form itself, so a frame is refused as its container although it takes
// other controls.
TEST_F(DesignerEditing, AMenuIsPastedOnlyOntoItsForm) {
  // kForm has no menu, so a block for one is added just before the form's End.
  Open({{"FORM1.FRM",
         Replaced(kForm, "End\r\nSub Command1_Click",
                  "   Begin Menu mnuFile \r\n      Caption         =   \"&File\"\r\n   End\r\nEnd\r\nSub "
                  "Command1_Click")}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!mnuFile")}).ok);
  designer::Status s = designer::PasteControls(Ref("Form1!Frame1"), [](const std::string&) { return false; });
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "a menu can only be pasted onto its form");
  // mnuFile is still on the form, so its name is taken. The answer No gives the copy a fresh name
  // made from its class: Menu1.
  ASSERT_TRUE(designer::PasteControls(Ref("Form1"), [](const std::string&) { return false; }).ok);
  EXPECT_EQ(Names("Form1").back(), "Form1!Menu1");
}

// ---------------------------------------------------------------------------
// Deleting.

TEST_F(DesignerEditing, DeletingAFrameTakesItsContentsAndTheirRefsDie) {
  Open({{"FORM1.FRM", kForm}});
  // This option is inside the frame and is listed for deletion beside it. It has to be deleted
  // once, not twice.
  const ControlRef option = Ref("Form1!Option1(1)");
  ASSERT_EQ(ControlCount("Form1"), 6u);
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Frame1"), option}).ok);
  // Of the six controls the frame and its two options are gone.
  EXPECT_EQ(ControlCount("Form1"), 3u);
  // A ref to a deleted control stays harmless to ask about: its path is empty and its model is
  // null.
  EXPECT_EQ(designer::PathOf(option), "");
  EXPECT_EQ(HostGetModel(option), nullptr);
  EXPECT_EQ(Names("Form1"), (std::vector<std::string>{"Form1!Command1", "Form1!Option2", "Form1!Option3"}));
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
  // The expected file is kForm with the text from the frame's Begin line up to Option2's cut out,
  // which takes the nested blocks along.
  std::string expected = kForm;
  const std::size_t from = expected.find("   Begin Frame Frame1");
  const std::size_t to = expected.find("   Begin OptionButton Option2");
  expected.erase(from, to - from);
  // The numbers of the tab order close up behind the frame and its contents.
  expected = Replaced(expected, "      TabIndex        =   4\r\n", "      TabIndex        =   1\r\n");
  expected = Replaced(expected, "      TabIndex        =   5\r\n", "      TabIndex        =   2\r\n");
  SaveExpecting("Form1", "FORM1.FRM", expected);
  EXPECT_EQ(ControlCount("Form1"), 3u);
}

TEST_F(DesignerEditing, UndoBringsDeletedControlsBackWhereTheyWere) {
  Open({{"FORM1.FRM", kForm}});
  // One edit that deletes from two containers, an option in the frame and one on the form, so its
  // undo has to put each back into its own.
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Option1(0)"), Ref("Form1!Option3")}).ok);
  // The frame now goes with the one option it has left. Four controls become two.
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Frame1")}).ok);
  EXPECT_EQ(ControlCount("Form1"), 2u);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);  // the frame, with Option1(1)
  // This undo restores the frame as it was at its own delete, without Option1(0), which an earlier
  // edit had removed.
  EXPECT_EQ(Names("Form1"), (std::vector<std::string>{"Form1!Command1", "Form1!Frame1", "Form1!Option1(1)",
                                                      "Form1!Option2"}));
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);  // Option1(0) into the frame that came back, and Option3
  // The earlier edit's undo needs the frame that just came back. Option1(0) goes in front of
  // Option1(1), its old place in the file, and not behind it.
  EXPECT_EQ(Names("Form1"), (std::vector<std::string>{"Form1!Command1", "Form1!Frame1", "Form1!Option1(0)",
                                                      "Form1!Option1(1)", "Form1!Option2", "Form1!Option3"}));
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  EXPECT_FALSE(designer::CanUndoDesignerEdit());
  // With all edits undone, saving writes the original bytes.
  SaveExpecting("Form1", "FORM1.FRM", kForm);
}

// The undo of a delete gives back the controls as they were, edits not yet
// saved included: a value set since the load is a change again, not a line of
// the file (as it was when a fuzzer found the undo writing a line for a default).
TEST_F(DesignerEditing, UndoOfADeleteBringsBackTheControlsAsTheyWere) {
  Open({{"FORM1.FRM", kForm}});
  // An edit that is never saved, so Enabled has no line in the file when the control is deleted.
  ASSERT_TRUE(designer::EditProperty({Ref("Form1!Command1")}, "Enabled", "False").ok);
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Command1")}).ok);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  // The undone delete gives back the value set before it. The earlier edit is still there to be
  // undone by itself.
  EXPECT_EQ(Prop("Form1!Command1", "Enabled"), "0");
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  // Saved between the delete and its undo: the controls come back with their own lines.
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Frame1")}).ok);
  ASSERT_TRUE(designer::SaveForm(Ref("Form1")).ok);
  EXPECT_TRUE(designer::ChangedForms().empty());
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  // The file on disk no longer holds the frame, so bringing it back makes the form changed again
  // although its text equals the one first loaded.
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
  SaveExpecting("Form1", "FORM1.FRM", kForm);
}

// ---------------------------------------------------------------------------
// The tab order. kForm's numbers: Command1 0, Frame1 1, Option1(0) 2,
// Option1(1) 3, Option2 4, Option3 5.

class DesignerTabOrder : public DesignerEditing {
 protected:
  // Every control's TabIndex, in file order.
  static std::vector<std::string> Numbers(const char* form) {
    // Built on Names, so the position in the list tells which control has the number. For kForm
    // the list is 0 to 5.
    std::vector<std::string> out;
    for (const std::string& path : Names(form)) out.push_back(Prop(path.c_str(), "TabIndex"));
    return out;
  }
  using V = std::vector<std::string>;
  // The form with its TabIndex lines, in file order, saying these numbers.
  static std::string WithNumbers(std::string form, const std::vector<int>& numbers) {
    // Rewrites the digits behind each TabIndex key and keeps everything else. It expects CRLF line
    // ends, since a number is taken to run up to the next carriage return.
    const std::string key = "TabIndex        =   ";
    std::size_t at = 0;
    for (int n : numbers) {
      at = form.find(key, at);
      // Numbers beyond the last TabIndex line are ignored.
      if (at == std::string::npos) break;
      // The search goes on from behind the key, so the next round finds the next line and not this
      // one again.
      at += key.size();
      form.replace(at, form.find('\r', at) - at, std::to_string(n));
    }
    return form;
  }
};

// A form's TabIndex values run from 0 without gaps or repeats, so setting one has to shift others.
// The cases go both ways, to the same number and past the end; after them the same is done through
// the host's call.
TEST_F(DesignerTabOrder, SettingOneMovesTheOthersAndTheUndoPutsThemBack) {
  // The numbers after the edit are in file order: Command1, Frame1, Option1(0), Option1(1),
  // Option2, Option3. Moving Command1 from 0 to 4 lowers those at 1 to 4 by one and leaves Option3
  // at 5. For Option1(0), 99 is cut to 5, the last of six.
  struct Case {
    const char* control;
    const char* number;
    std::vector<std::string> after;  // in file order
  } cases[] = {
      {"Form1!Option3", "0", {"1", "2", "3", "4", "5", "0"}},      // forward: those before it make room
      {"Form1!Command1", "4", {"4", "0", "1", "2", "3", "5"}},     // back: those after it close up
      {"Form1!Frame1", "1", {"0", "1", "2", "3", "4", "5"}},       // where it is
      {"Form1!Option1(0)", "99", {"0", "1", "5", "2", "3", "4"}},  // past the last: last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " = " + c.number);
    Open({{"FORM1.FRM", kForm}});
    ASSERT_TRUE(designer::EditProperty({Ref(c.control)}, "TabIndex", c.number).ok);
    EXPECT_EQ(Numbers("Form1"), c.after);
    // Setting the number a control already has is accepted as an edit too, so there is something
    // to undo in that case as well.
    ASSERT_TRUE(designer::UndoDesignerEdit().ok);
    EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
    designer::ResetDesigner();
  }
  // Through the host's services, as a script sets it.
  Open({{"FORM1.FRM", kForm}});
  const ControlRef option2 = Ref("Form1!Option2");
  // FindProperty gives the property's position in the control's class, negative when there is
  // none, so the sign is checked before the cast to an unsigned number.
  const std::int16_t p = FindProperty(option2, "TabIndex");
  ASSERT_GE(p, 0);
  HostSetProperty(option2, static_cast<std::uint16_t>(p), 1);
  // Option2 goes from 4 to 1, so the controls at 1, 2 and 3 each move up by one.
  EXPECT_EQ(Numbers("Form1"), (V{"0", "2", "3", "4", "1", "5"}));
  HostSetProperty(option2, static_cast<std::uint16_t>(p), 4);  // as Undo Script puts it back
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  // Setting the old number back restores the others too. With all numbers as loaded, the form no
  // longer counts as changed.
  EXPECT_TRUE(designer::ChangedForms().empty());
  // A number past the end is cut to the last place, but a negative one is refused and changes
  // nothing.
  EXPECT_FALSE(designer::EditProperty({option2}, "TabIndex", "-1").ok);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
}

TEST_F(DesignerTabOrder, AddedAndPastedControlsComeLastAndADeleteClosesTheGap) {
  Open({{"FORM1.FRM", kForm}});
  ControlRef added = 0;
  ASSERT_TRUE(designer::AddControl(Ref("Form1"), "TextBox", 120, 2000, 0, 0, Snap::Grid, &added).ok);
  // The form has 0 to 5, so the next control gets 6.
  EXPECT_EQ(Prop(designer::PathOf(added).c_str(), "TabIndex"), "6");
  // A frame and its two option buttons, pasted: 7, 8, 9 in file order, whatever their blocks said.
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Frame1")}).ok);
  std::vector<ControlRef> made;
  ASSERT_TRUE(designer::PasteControls(
                  Ref("Form1"), [](const std::string&) { return false; }, &made)
                  .ok);
  ASSERT_EQ(made.size(), 3u);
  // The copied blocks said 1, 2 and 3. Pasted numbers are given anew, in the order the controls
  // were made.
  for (std::size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(Prop(designer::PathOf(made[i]).c_str(), "TabIndex"), std::to_string(7 + i));
  // Deleting the first frame (1, with 2 and 3 inside) closes the gap.
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Frame1")}).ok);
  // Ten controls had 0 to 9. Without 1, 2 and 3, Option2 and Option3 move to 1 and 2, the text box
  // to 3 and the pasted frame and its options to 4, 5 and 6. All of them stand behind one another
  // in the file, so the list reads in order.
  EXPECT_EQ(Numbers("Form1"), (V{"0", "1", "2", "3", "4", "5", "6"}));
  // Three edits are undone: the delete, the paste and the add. The copy is no edit and takes no
  // undo of its own.
  for (int undo = 0; undo < 3; ++undo) ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  // Saved, every number is there once.
  ASSERT_TRUE(designer::PasteControls(
                  Ref("Form1!Frame1"), [](const std::string&) { return false; }, &made)
                  .ok);
  // The frame and its two options were pasted into the first frame, which made nine controls. This
  // delete leaves eight.
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Option1(0)")}).ok);
  ASSERT_TRUE(designer::SaveForm(Ref("Form1")).ok);
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles(opened_).ok);
  std::vector<std::string> numbers = Numbers("Form1");
  // The pasted controls stand in the middle of the file but come last in the tab order, so the
  // list isn't in order by itself. The sort compares numbers, not text.
  std::sort(numbers.begin(), numbers.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  EXPECT_EQ(numbers, (V{"0", "1", "2", "3", "4", "5", "6", "7"}));
}

// A form another tool wrote with a number twice and gaps: read in the order its
// numbers give (equal numbers in file order); its lines stay until a TabIndex
// moves, and every move undone gives its bytes back.
TEST_F(DesignerTabOrder, AFormWithNumbersTwiceReadsInOrderAndSavesAsItWas) {
  // The frame and Option1(1) both get 44, and Option3 gets 9 in place of 5, which leaves gaps.
  std::string form = Replaced(kForm, "      TabIndex        =   1\r\n", "      TabIndex        =   44\r\n");
  form = Replaced(form, "         TabIndex        =   3\r\n", "         TabIndex        =   44\r\n");
  form = Replaced(form, "      TabIndex        =   5\r\n", "      TabIndex        =   9\r\n");
  Open({{"FORM1.FRM", form}});
  // Sorted, the file's numbers are 0, 2, 4, 9, 44, 44. They become 0 to 5: Command1, Option1(0),
  // Option2, Option3, then the frame before Option1(1), because the frame comes first in the file.
  EXPECT_EQ(Numbers("Form1"), (V{"0", "4", "1", "5", "2", "3"}));
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), form);
  // The numbers read differ from the lines, but that alone neither marks the form as changed nor
  // rewrites it.
  EXPECT_TRUE(designer::ChangedForms().empty());
  ASSERT_TRUE(designer::EditProperty({Ref("Form1!Option3")}, "TabIndex", "0").ok);
  // Option3 goes from 3 to 0 and the three before it move up by one. The two that read 4 and 5
  // keep their numbers.
  EXPECT_EQ(Numbers("Form1"), (V{"1", "4", "2", "5", "3", "0"}));
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), form);
  EXPECT_TRUE(designer::ChangedForms().empty());
  // Once a control left, the file is written with the numbers the form has.
  ASSERT_TRUE(designer::EditProperty({Ref("Form1!Option3")}, "TabIndex", "0").ok);
  ASSERT_TRUE(designer::DeleteControls({Ref("Form1!Command1")}).ok);
  // Command1 had 1, so the numbers above it go down by one and Option3 keeps 0.
  EXPECT_EQ(Numbers("Form1"), (V{"3", "1", "4", "2", "0"}));
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(Numbers("Form1"), (V{"0", "4", "1", "5", "2", "3"}));
  // After the two undos the numbers are those first read, yet the lines now say 0 to 5 and not 44,
  // 44 and 9: a delete had happened in between. The rest of the text is kForm's.
  SaveExpecting("Form1", "FORM1.FRM", WithNumbers(kForm, {0, 4, 1, 5, 2, 3}));
}

// ---------------------------------------------------------------------------
// Copy and paste.

TEST_F(DesignerEditing, PastingATakenNameAsksAndYesMakesAnArray) {
  // Answering Yes changes the control that was there as well as the copy: it becomes element 0 of
  // the array and the copy element 1.
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Command1")}).ok);
  std::vector<std::string> asked;
  std::vector<ControlRef> made;
  ASSERT_TRUE(designer::PasteControls(
                  Ref("Form1"),
                  [&](const std::string& q) {
                    asked.push_back(q);
                    return true;
                  },
                  &made)
                  .ok);
  // The whole text of the question is fixed here, and it has to come once.
  EXPECT_EQ(asked,
            std::vector<std::string>{
                "You already have a control named 'Command1'. Do you want to create a control array?"});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(designer::PathOf(made[0]), "Form1!Command1(1)");
  EXPECT_NE(designer::FindByPath("Form1!Command1(0)"), 0u);
  // Once the name is an array, the path without an index finds nothing.
  EXPECT_EQ(designer::FindByPath("Form1!Command1"), 0u);
  // The old control gains an Index line between Height and Left, where the alphabetical order puts
  // it.
  std::string expected = Replaced(
      kForm,
      "      Height          =   495\r\n      Left            =   120\r\n      TabIndex        =   0\r\n",
      "      Height          =   495\r\n      Index           =   0\r\n      Left            =   120\r\n     "
      " TabIndex        =   0\r\n");
  // The copy keeps the caption and size, lands at 0, 0, and takes the next TabIndex.
  expected = Replaced(expected, "End\r\nSub Command1_Click",
                      "   Begin CommandButton Command1 \r\n"
                      "      Caption         =   \"Go\"\r\n"
                      "      Height          =   495\r\n"
                      "      Index           =   1\r\n"
                      "      Left            =   0\r\n"
                      "      TabIndex        =   6\r\n"
                      "      Top             =   0\r\n"
                      "      Width           =   1215\r\n"
                      "   End\r\n"
                      "End\r\nSub Command1_Click");
  SaveExpecting("Form1", "FORM1.FRM", expected);
  // A second paste asks nothing: the array is there, and it takes the next index.
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Command1(1)")}).ok);
  asked.clear();
  ASSERT_TRUE(designer::PasteControls(
                  Ref("Form1"),
                  [&](const std::string& q) {
                    asked.push_back(q);
                    return false;
                  },
                  &made)
                  .ok);
  EXPECT_EQ(designer::PathOf(made[0]), "Form1!Command1(2)");
  EXPECT_TRUE(asked.empty());
}

TEST_F(DesignerEditing, PastingWithNoGivesAFreshNameAndUndoTakesItAway) {
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Command1")}).ok);
  std::vector<ControlRef> made;
  ASSERT_TRUE(designer::PasteControls(
                  Ref("Form1!Frame1"), [](const std::string&) { return false; }, &made)
                  .ok);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(designer::PathOf(made[0]), "Form1!Command2");
  EXPECT_EQ(designer::PathOf(HostWalkControls(made[0], WalkContainer)), "Form1!Frame1");
  // Comparing with made also shows that the refs given back are the live, selected controls.
  EXPECT_EQ(designer::SelectedControls(Ref("Form1")), made);
  // Its lines are those of the copy, one step further in, under its new name,
  // at the top left of the frame.
  const std::string expected = Replaced(kForm, "      End\r\n   End\r\n   Begin OptionButton Option2",
                                        "      End\r\n"
                                        "      Begin CommandButton Command2 \r\n"
                                        "         Caption         =   \"Go\"\r\n"
                                        "         Height          =   495\r\n"
                                        "         Left            =   0\r\n"
                                        "         TabIndex        =   6\r\n"
                                        "         Top             =   0\r\n"
                                        "         Width           =   1215\r\n"
                                        "      End\r\n"
                                        "   End\r\n   Begin OptionButton Option2");
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), expected);
  // One undo removes the pasted control, and the ref to it no longer has a path.
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  EXPECT_EQ(designer::PathOf(made[0]), "");
}

// A paste lands at the top left of the form or container it goes into, the
// pasted controls keeping their places among themselves (a line by its ends),
// wherever they stood on their own form, even beyond the edges of this one.
TEST_F(DesignerEditing, APasteLandsAtTheTopLeftOfItsContainer) {
  const char far[] =
      "VERSION 2.00\r\n"
      "Begin Form Far \r\n"
      "   Begin CommandButton Go \r\n"
      "      Height          =   495\r\n"
      "      Left            =   9000\r\n"
      "      TabIndex        =   0\r\n"
      "      Top             =   7200\r\n"
      "      Width           =   1215\r\n"
      "   End\r\n"
      "   Begin Line Rule \r\n"
      "      X1              =   9600\r\n"
      "      X2              =   8640\r\n"
      "      Y1              =   8000\r\n"
      "      Y2              =   8400\r\n"
      "   End\r\n"
      "End\r\n";
  // Both controls stand far outside Form1's 4000 by 3000 client area, so a paste that kept their
  // places would be out of sight.
  Open({{"FORM1.FRM", kForm}, {"FAR.FRM", far}});
  ASSERT_TRUE(designer::CopyControls({Ref("Far!Go"), Ref("Far!Rule")}).ok);
  struct Case {
    const char* into;
    const char* go;  // the pasted button's path there
  } cases[] = {{"Form1", "Form1!Go"}, {"Form1!Frame1", "Form1!Go"}, {"Far", "Far!Command1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.into);
    std::vector<ControlRef> made;
    ASSERT_TRUE(designer::PasteControls(
                    Ref(c.into), [](const std::string&) { return false; }, &made)
                    .ok);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(designer::PathOf(made[0]), c.go);
    EXPECT_EQ(designer::PathOf(HostWalkControls(made[0], WalkContainer)), c.into);
    const std::string go = designer::PathOf(made[0]), rule = designer::PathOf(made[1]);
    // The group's left edge is the smallest of 9000, 9600 and 8640, and its top the smaller of
    // 7200 and 8000. Taking off 8640 and 7200 puts the button at 360, 0.
    EXPECT_EQ(Prop(go.c_str(), "Left"), "360");  // the line's left end is the group's left edge
    EXPECT_EQ(Prop(go.c_str(), "Top"), "0");
    // X1 stays greater than X2, so the line keeps its slant. Y1 of 800 is not a multiple of 120: a
    // paste keeps the distances within the group and does not round to the grid.
    EXPECT_EQ(Prop(rule.c_str(), "X1"), "960");
    EXPECT_EQ(Prop(rule.c_str(), "X2"), "0");
    EXPECT_EQ(Prop(rule.c_str(), "Y1"), "800");
    EXPECT_EQ(Prop(rule.c_str(), "Y2"), "1200");
    // Undone in each round, so the next paste meets the same names and the final checks can
    // compare both forms with their first text.
    ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  }
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  EXPECT_EQ(designer::SerializeForm(Ref("Far")), far);
}

// The first paste meets no taken names. The second meets two kinds: Frame1, a single control, and
// Option1, which is an array already.
TEST_F(DesignerEditing, PastingAFrameBetweenFormsBringsItsContentsAndAsksNothingFree) {
  Open({{"FORM1.FRM", kForm}, {"FORM2.FRM", kOther}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Frame1")}).ok);
  int asked = 0;
  ASSERT_TRUE(designer::PasteControls(Ref("Form2"), [&](const std::string&) {
                ++asked;
                return true;
              }).ok);
  EXPECT_EQ(asked, 0);
  // The frame comes with its contents, and the options keep their indexes 0 and 1 because the name
  // was free.
  EXPECT_EQ(Names("Form2"), (std::vector<std::string>{"Form2!Label1", "Form2!Frame1", "Form2!Option1(0)",
                                                      "Form2!Option1(1)"}));
  EXPECT_TRUE(designer::SerializeForm(Ref("Form1")) == kForm);
  // Pasted again into the same form: one question for each name taken, none
  // for the array that is one already.
  std::vector<std::string> questions;
  ASSERT_TRUE(designer::PasteControls(Ref("Form2"), [&](const std::string& q) {
                questions.push_back(q);
                return true;
              }).ok);
  // One question for Frame1 though three controls were pasted. The options join their array
  // without one.
  EXPECT_EQ(questions, std::vector<std::string>{designer::ControlArrayQuestion("Frame1")});
  // The first frame became element 0 and the new one element 1. The pasted options took the next
  // free indexes, 2 and 3, and stand inside the new frame.
  EXPECT_EQ(Names("Form2"), (std::vector<std::string>{"Form2!Label1", "Form2!Frame1(0)", "Form2!Option1(0)",
                                                      "Form2!Option1(1)", "Form2!Frame1(1)",
                                                      "Form2!Option1(2)", "Form2!Option1(3)"}));
  // Saves first and gives back the text on disk, which is searched after the reload.
  const std::string saved = [&] {
    EXPECT_TRUE(designer::SaveForm(Ref("Form2")).ok);
    return Read((dir_ / "FORM2.FRM").string());
  }();
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles(opened_).ok);
  EXPECT_EQ(Names("Form2").size(), 7u);
  // Index 3 is the copy of the original Option1(1), so its caption is B. Its container is the
  // second frame, which the file shows by nesting only.
  EXPECT_EQ(Prop("Form2!Option1(3)", "Caption"), "B");
  EXPECT_EQ(designer::PathOf(HostWalkControls(Ref("Form2!Option1(3)"), WalkContainer)), "Form2!Frame1(1)");
  EXPECT_NE(saved.find("   Begin Frame Frame1 \r\n      Caption         =   \"Pick\"\r\n      Height         "
                       " =   1500\r\n      Index           =   1\r\n"),
            std::string::npos);
}

// Both copied names have to be settled against the form as it grows during the paste, not as it
// was at the start.
TEST_F(DesignerEditing, AFreshNameGivenInAPasteIsNotGivenTwice) {
  const char two[] =
      "VERSION 2.00\r\n"
      "Begin Form Form2 \r\n"
      "   Begin CommandButton Command1 \r\n"
      "   End\r\n"
      "   Begin CommandButton Command2 \r\n"
      "   End\r\n"
      "End\r\n";
  const char one[] =
      "VERSION 2.00\r\n"
      "Begin Form Form3 \r\n"
      "   Begin CommandButton Command1 \r\n"
      "   End\r\n"
      "End\r\n";
  Open({{"FORM2.FRM", two}, {"FORM3.FRM", one}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form2!Command1"), Ref("Form2!Command2")}).ok);
  ASSERT_TRUE(designer::PasteControls(Ref("Form3"), [](const std::string&) { return false; }).ok);
  // The first copy finds Command1 taken and gets Command2. The second was named Command2, which
  // the first has just used, so it becomes Command3.
  EXPECT_EQ(Names("Form3"), (std::vector<std::string>{"Form3!Command1", "Form3!Command2", "Form3!Command3"}));
}

// The refusal comes from the paste and not the copy: what was copied may still be pasted into a
// form of its own version.
TEST_F(DesignerEditing, PastesBetweenFileVersionsAreRefused) {
  Open({{"FORM1.FRM", kForm}, {"six.frm", kLater}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Command1")}).ok);
  // The callback would agree to anything, so the refusal doesn't hang on an answer.
  designer::Status s = designer::PasteControls(Ref("frmSix"), [](const std::string&) { return true; });
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "controls cannot be pasted between forms of different file versions");
  EXPECT_EQ(designer::SerializeForm(Ref("frmSix")), kLater);
  EXPECT_TRUE(designer::ChangedForms().empty());
}

// The copied block holds a reference into grid.frx. In another form that reference would point
// into a different file or none, so the paste is refused there and allowed in the form it came
// from.
TEST_F(DesignerEditing, ACustomControlsSideFileDataStaysInItsForm) {
  const char grid[] =
      "VERSION 5.00\n"
      "Object = \"{00028C01-0000-0000-0000-000000000046}#1.0#0\"; \"DBGRID32.OCX\"\n"
      "Begin VB.Form frmGrid \n"
      "   Caption         =   \"Grid\"\n"
      "   Begin MSDBGrid.DBGrid Grid1 \n"
      "      Height          =   1000\n"
      "      OleObjectBlob   =   \"grid.frx\":0000\n"
      "      Width           =   2000\n"
      "   End\n"
      "End\n";
  // The length is given because the data holds zero bytes, and a string made without it would end
  // at the first one. The file has to exist before the form that refers to it is opened.
  Write("grid.frx", std::string("\x02\0\0\0ab", 6));
  Open({{"grid.frm", grid}, {"six.frm", kLater}});
  ASSERT_TRUE(designer::CopyControls({Ref("frmGrid!Grid1")}).ok);
  // Both forms have the same file version, so that rule can't be what refuses this paste.
  designer::Status s = designer::PasteControls(Ref("frmSix"), [](const std::string&) { return false; });
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "Grid1 keeps data in its form's side file and cannot be pasted into another form");
  EXPECT_EQ(designer::SerializeForm(Ref("frmSix")), kLater);
  // Within its own form the reference holds.
  ASSERT_TRUE(designer::PasteControls(Ref("frmGrid"), [](const std::string&) { return false; }).ok);
  // In its own form the copy gets a fresh name from its class and repeats the same reference to
  // the side file.
  EXPECT_NE(designer::SerializeForm(Ref("frmGrid"))
                .find("   Begin MSDBGrid.DBGrid DBGrid1 \n      Height          =   1000\n      "
                      "OleObjectBlob   =   \"grid.frx\":0000\n"),
            std::string::npos);
}

TEST_F(DesignerEditing, NothingIsEditedWhileTheProgramRuns) {
  Open({{"FORM1.FRM", kForm}});
  // Something is copied and something is edited before the run, so the paste and the undo below
  // have work to refuse and don't fail merely for lack of any.
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Command1")}).ok);
  ASSERT_TRUE(designer::MoveControls({Ref("Form1!Command1")}, 120, 0, Snap::Grid).ok);
  // Finding controls by path goes on working in run mode; it is the edits that are refused.
  designer::SetRunMode(true);
  const designer::Status results[] = {
      designer::MoveControls({Ref("Form1!Command1")}, 120, 0, Snap::Grid),
      designer::SizeControls({Ref("Form1!Command1")}, 120, 0, Snap::Grid),
      designer::PlaceControl(Ref("Form1!Command1"), 0, 0, 100, 100, Snap::Grid),
      designer::AddControl(Ref("Form1"), "Label", 0, 0, 0, 0, Snap::Grid),
      designer::DeleteControls({Ref("Form1!Command1")}),
      designer::PasteControls(Ref("Form1"), [](const std::string&) { return true; }),
      designer::EditProperty({Ref("Form1!Command1")}, "Caption", "x"),
      designer::AlignControls({Ref("Form1!Frame1"), Ref("Form1!Command1")}, designer::AlignTo::Lefts),
      designer::UndoDesignerEdit()};
  for (const auto& r : results) {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "forms cannot be changed while the program runs");
  }
  designer::SetRunMode(false);
  // 240 is where the move made before the run had put it, so none of the refused calls had an
  // effect.
  EXPECT_EQ(Prop("Form1!Command1", "Left"), "240");
  // The undo refused during the run didn't use up its entry: after the run it still takes the move
  // back.
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
}

// The other paste tests answer through a callback of their own. This one uses the designer's real
// question, with the answers queued ahead because the paste waits for them.
TEST_F(DesignerEditing, TheQuestionIsTheDesignersMessageBox) {
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Option2")}).ok);
  QueueMessageBoxAnswer(IDNO);
  ASSERT_TRUE(designer::PasteControls(Ref("Form1"), designer::AskWithMessageBox()).ok);
  // No gives a fresh name, Option4, since 1 to 3 are taken.
  EXPECT_NE(designer::FindByPath("Form1!Option4"), 0u);
  QueueMessageBoxAnswer(IDYES);
  ASSERT_TRUE(designer::PasteControls(Ref("Form1"), designer::AskWithMessageBox()).ok);
  // Yes makes Option2 an array. The copy held since the start is used a second time.
  EXPECT_NE(designer::FindByPath("Form1!Option2(1)"), 0u);
}

// ---------------------------------------------------------------------------
// The option group.

TEST_F(DesignerEditing, AnOptionSetOnTurnsTheOthersOfItsContainerOff) {
  Open({{"FORM1.FRM", kForm}});
  // By a script's service call.
  const std::int16_t value = FindProperty(Ref("Form1!Option3"), "Value");
  ASSERT_GE(value, 0);
  // True is -1, which as an unsigned 32-bit value has all its bits set. The set goes through the
  // host's call, so the rule for the group holds for scripts as well as for the properties window.
  HostSetProperty(Ref("Form1!Option3"), static_cast<std::uint16_t>(value), static_cast<std::uint32_t>(-1));
  EXPECT_EQ(Prop("Form1!Option3", "Value"), "-1");
  // Option2 was on in the file. It shares the form as its container with Option3 and is turned
  // off.
  EXPECT_EQ(Prop("Form1!Option2", "Value"), "0");
  EXPECT_EQ(Prop("Form1!Option1(0)", "Value"), "-1");  // another container's group
  // Through the properties window.
  ASSERT_TRUE(designer::EditProperty({Ref("Form1!Option1(1)")}, "Value", "True").ok);
  EXPECT_EQ(Prop("Form1!Option1(0)", "Value"), "0");
  EXPECT_EQ(Prop("Form1!Option1(1)", "Value"), "-1");
  // Option3 is on the form, so a change within the frame doesn't reach it.
  EXPECT_EQ(Prop("Form1!Option3", "Value"), "-1");
  // Setting one off leaves the others as they are.
  ASSERT_TRUE(designer::EditProperty({Ref("Form1!Option1(1)")}, "Value", "False").ok);
  // A group may have no option on at all: turning one off doesn't pick another.
  EXPECT_EQ(Prop("Form1!Option1(0)", "Value"), "0");
  // The designer's undo of the edit gives the group back as it was.
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  // The two undos take back the two edits made through the properties window. The script's change
  // to Option3 stays, which is why it is still on in the file expected below.
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);
  EXPECT_EQ(Prop("Form1!Option1(0)", "Value"), "-1");
  EXPECT_EQ(Prop("Form1!Option1(1)", "Value"), "0");
  // Saved: the option turned off writes its line, the one turned on gains one.
  std::string expected = Replaced(kForm,
                                  "      Value           =   -1  'True\r\n      Width           =   1215\r\n "
                                  "  End\r\n   Begin OptionButton Option3",
                                  "      Value           =   0   'False\r\n      Width           =   "
                                  "1215\r\n   End\r\n   Begin OptionButton Option3");
  // Option3 had no Value line. The new one goes between Top and Width, in alphabetical order.
  expected = Replaced(expected, "      Top             =   1400\r\n",
                      "      Top             =   1400\r\n      Value           =   -1  'True\r\n");
  SaveExpecting("Form1", "FORM1.FRM", expected);
}

// ---------------------------------------------------------------------------
// The designer's undo and refusals.

TEST_F(DesignerEditing, UndoTakesBackTheLastEditFirst) {
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::MoveControls({Ref("Form1!Command1")}, 120, 0, Snap::Grid).ok);
  ASSERT_TRUE(designer::EditProperty({Ref("Form1!Command1")}, "Caption", "Stop").ok);
  ASSERT_TRUE(designer::AddControl(Ref("Form1"), "Label", 0, 0, 0, 0, Snap::Grid).ok);
  // The copy adds nothing to the undo, so the five steps here need four undos.
  ASSERT_TRUE(designer::CopyControls({Ref("Form1!Option3")}).ok);
  ASSERT_TRUE(designer::PasteControls(Ref("Form1"), [](const std::string&) { return true; }).ok);
  EXPECT_NE(designer::FindByPath("Form1!Option3(0)"), 0u);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);  // the paste: Option3 is alone again
  EXPECT_NE(designer::FindByPath("Form1!Option3"), 0u);
  // Undoing the paste also undoes what it did to the control that was there: Option3 loses its
  // index 0.
  EXPECT_EQ(designer::FindByPath("Form1!Option3(0)"), 0u);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);  // the label
  EXPECT_EQ(designer::FindByPath("Form1!Label1"), 0u);
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);  // the caption
  EXPECT_EQ(Prop("Form1!Command1", "Caption"), "Go");
  // The move is older than the caption edit and still in place, so that undo took back one edit
  // only.
  EXPECT_EQ(Prop("Form1!Command1", "Left"), "240");
  ASSERT_TRUE(designer::UndoDesignerEdit().ok);  // the move
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  // With nothing left to undo the call reports a failure.
  EXPECT_FALSE(designer::UndoDesignerEdit().ok);
}

TEST_F(DesignerEditing, AnEditRefusedPartWayChangesNothing) {
  Open({{"FORM1.FRM", kForm}});
  // The captions and the first new name could be set, but the second control can't be named Same
  // as well. The whole call is one edit, so all that was set before the refusal has to go back.
  designer::Status s = designer::SetPropertiesAsEdit(
      {Ref("Form1!Command1"), Ref("Form1!Option2")},
      {{"Caption", designer::PropValue{0, "Both"}}, {"Name", designer::PropValue{0, "Same"}}});
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "another control has this name");
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  EXPECT_TRUE(designer::ChangedForms().empty());
  // An edit that was rolled back leaves nothing to undo either.
  EXPECT_FALSE(designer::CanUndoDesignerEdit());
}

// The properties window's edits: each text is refused with the designer's reason, and nothing changes.
struct RefusedEdit {
  // The path of the control or form whose property is typed into.
  const char* target;
  const char* property;
  // The text as the user would type it, not a value already converted.
  const char* text;
  const char* message;
};
void PrintTo(const RefusedEdit& c, std::ostream* os) { *os << c.property << "=" << c.text; }

class RefusedEdits : public DesignerEditing, public ::testing::WithParamInterface<RefusedEdit> {};

// The properties window sends text, so each case checks both the reading of that text and the
// rules for the value. A refusal has to leave the bytes, the changed forms and the undo as they
// were.
TEST_P(RefusedEdits, ChangeNothing) {
  const RefusedEdit& c = GetParam();
  Open({{"FORM1.FRM", kForm}});
  designer::Status s = designer::EditProperty({Ref(c.target)}, c.property, c.text);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, c.message);
  EXPECT_EQ(designer::SerializeForm(Ref("Form1")), kForm);
  EXPECT_TRUE(designer::ChangedForms().empty());
  EXPECT_FALSE(designer::CanUndoDesignerEdit());
}

// "option2" collides with Option2, so names are compared without regard to case. An empty Index
// would take Option1(0) out of its array while Option1(1) keeps the name. 40000 doesn't fit the
// 16-bit range, while -3 fits and is refused by the rule for TabIndex itself. "inf" is refused
// although number parsers commonly take it. The instances are named by number because these texts
// can't serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedEdits,
    ::testing::Values(
        RefusedEdit{"Form1!Command1", "Name", "1st", "invalid name"},
        RefusedEdit{"Form1!Command1", "Name", "has space", "invalid name"},
        RefusedEdit{"Form1!Command1", "Name", "option2", "another control has this name"},
        RefusedEdit{"Form1", "Name", "", "invalid name"},
        RefusedEdit{"Form1!Option1(0)", "Index", "1", "another control has this name and index"},
        RefusedEdit{"Form1!Option1(0)", "Index", "", "other controls share this name"},
        RefusedEdit{"Form1!Command1", "TabIndex", "40000", "out of range (-32768 to 32767)"},
        RefusedEdit{"Form1!Command1", "TabIndex", "1.5", "not a whole number"},
        RefusedEdit{"Form1!Command1", "TabIndex", "-3", "a TabIndex cannot be negative"},
        RefusedEdit{"Form1!Command1", "Left", "12abc", "not a number"},
        RefusedEdit{"Form1!Command1", "Left", "inf", "not a number"},
        RefusedEdit{"Form1!Command1", "Width", "-10", "negative size"},
        RefusedEdit{"Form1!Command1", "FontSize", "0", "out of range (1 to 2160)"},
        RefusedEdit{"Form1!Command1", "Enabled", "maybe", "must be True or False"},
        RefusedEdit{"Form1!Command1", "MousePointer", "13", "not one of the values of MousePointer"},
        RefusedEdit{"Form1!Command1", "MousePointer", "Arrow", "not one of the values of MousePointer"},
        RefusedEdit{"Form1", "BorderStyle", "4 - Huge", "not one of the values of BorderStyle"},
        RefusedEdit{"Form1!Command1", "BackColor", "red", "not a colour"},
        RefusedEdit{"Form1!Command1", "hWnd", "1", "no such property"},
        RefusedEdit{"Form1!Command1", "Nothing", "1", "no such property"}),
    [](const auto& testCase) { return std::to_string(testCase.index); });

// Edits the window accepts: the text typed and the line the form file gets.
struct AcceptedEdit {
  const char* target;
  const char* property;
  const char* text;
  // For a change of Name this is the new name, which the test uses to build the new path.
  const char* script;  // the value as a script reads it afterwards
};
void PrintTo(const AcceptedEdit& c, std::ostream* os) { *os << c.property << "=" << c.text; }

class AcceptedEdits : public DesignerEditing, public ::testing::WithParamInterface<AcceptedEdit> {};

// Checks the value as a script reads it, which may look different from the text typed. The edit
// has to mark the form as changed.
TEST_P(AcceptedEdits, SetWhatAScriptReads) {
  const AcceptedEdit& c = GetParam();
  Open({{"FORM1.FRM", kForm}});
  ASSERT_TRUE(designer::EditProperty({Ref(c.target)}, c.property, c.text).ok);
  // Renaming a control changes its path, so the old target can't be used to look at the result.
  // The name is then checked by finding the control under its new path.
  const std::string path = std::string(c.property) == "Name" ? std::string("Form1!") + c.script : c.target;
  if (std::string(c.property) == "Name")
    EXPECT_NE(designer::FindByPath(path), 0u);
  else
    EXPECT_EQ(Prop(c.target, c.property), c.script);
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
}

// Typed places aren't rounded to the grid, and 1440.5 keeps its half. "false" is accepted in small
// letters and read as 0. "11 - Hourglass" counts by its number. &H8000000F& has the top bit set,
// so as a signed 32-bit number it is -2147483648 + 15, which is -2147483633.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedEdits,
    ::testing::Values(AcceptedEdit{"Form1!Command1", "Caption", "Say \"hi\"", "Say \"hi\""},
                      AcceptedEdit{"Form1!Command1", "Name", "cmdGo", "cmdGo"},
                      AcceptedEdit{"Form1!Command1", "Left", "1440.5", "1440.5"},
                      AcceptedEdit{"Form1!Command1", "TabIndex", "2", "2"},
                      AcceptedEdit{"Form1!Command1", "Enabled", "false", "0"},
                      AcceptedEdit{"Form1!Command1", "MousePointer", "11 - Hourglass", "11"},
                      AcceptedEdit{"Form1", "BorderStyle", "3", "3"},
                      AcceptedEdit{"Form1!Command1", "BackColor", "&H000000FF&", "255"},
                      AcceptedEdit{"Form1!Command1", "BackColor", "&H8000000F&", "-2147483633"},
                      AcceptedEdit{"Form1!Command1", "FontSize", "12", "12"}),
    [](const auto& testCase) { return std::to_string(testCase.index); });

// Real forms: deleting every control and undoing, pasting copies of them all
// and undoing, and adding a control and undoing, each give the file's bytes back.
TEST_F(DesignerEditing, RealFormsComeBackByteForByteFromEveryEditUndone) {
  // An empty path means the shared forms aren't there, and then the test is skipped and not
  // failed.
  const std::string shared = SharedFixturesDir();
  if (shared.empty()) GTEST_SKIP() << "the shared real-world fixtures are not beside this checkout";
  int forms = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(shared) / "forms")) {
    std::string ext = e.path().extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative char values,
    // which a file name with non-ASCII letters could give.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".frm") continue;
    const std::string bytes = Read(e.path().string());
    // The designer is emptied for each file, so the form just opened is the first one in Forms().
    designer::ResetDesigner();
    if (!designer::OpenFormText(bytes, e.path().string()).ok) continue;  // binary forms
    const ControlRef form = designer::Forms()[0];
    // Only the controls directly on the form are listed. Their contents come along with them when
    // they are copied or deleted.
    std::vector<ControlRef> tops;
    for (ControlRef k = HostWalkControls(form, WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl))
      if (HostWalkControls(k, WalkContainer) == form) tops.push_back(k);
    if (tops.empty()) continue;
    // Counts the nested controls too, so the checks below cover what came along inside containers.
    const std::size_t count = ControlCount(designer::PathOf(form).c_str());
    // A form whose pictures cannot be written (its side file is not there) cannot give its blocks.
    if (!designer::CopyControls(tops).ok) continue;
    // Counts the forms that got past all the reasons to skip, for the check at the end.
    ++forms;
    SCOPED_TRACE(e.path().string());

    ASSERT_TRUE(designer::DeleteControls(tops).ok);
    EXPECT_EQ(ControlCount(designer::PathOf(form).c_str()), 0u);
    ASSERT_TRUE(designer::UndoDesignerEdit().ok);
    // Compared with the bytes read from the file, so order, spacing and number formats written by
    // other programs have to survive.
    EXPECT_EQ(designer::SerializeForm(form), bytes);

    // The controls were copied before the delete, and that copy is still used here. The originals
    // are back, so their names are taken, and No gives new names or indexes without a dialog.
    ASSERT_TRUE(designer::PasteControls(form, [](const std::string&) { return false; }).ok);
    // Twice the count: each control, nested ones included, was pasted once.
    EXPECT_EQ(ControlCount(designer::PathOf(form).c_str()), 2 * count);
    // Kept before the undo takes the copies away; it is loaded as a form of its own below.
    const std::string pasted = designer::SerializeForm(form);
    ASSERT_TRUE(designer::UndoDesignerEdit().ok);
    EXPECT_EQ(designer::SerializeForm(form), bytes);

    // Adds a control at its default size. The undo must also leave no trace of the new TabIndex or
    // of the block.
    ASSERT_TRUE(designer::AddControl(form, "PictureBox", 120, 120, 0, 0, Snap::Grid).ok);
    ASSERT_TRUE(designer::UndoDesignerEdit().ok);
    EXPECT_EQ(designer::SerializeForm(form), bytes);

    // What the paste wrote reads back with every control.
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(pasted, e.path().string()).ok);
    // The doubled form has to be readable from its text alone, which shows that the pasted blocks
    // were closed and nested properly.
    EXPECT_EQ(ControlCount(designer::PathOf(designer::Forms()[0]).c_str()), 2 * count);
  }
  // Files are skipped for several reasons above, so without this check the test could pass having
  // tried none.
  EXPECT_GT(forms, 0);
}

}  // namespace
