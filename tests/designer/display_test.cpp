// The form windows as a front end sees them: the designer's controls listed as
// decorations of each form window's snapshot, and clicks that select them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "designer/form_window.h"
#include "host/host_services.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "script/eval/property.h"
#include "support/fixture.h"

namespace {

// The form most tests use. Its measures are in twips, 15 to the pixel, and a control's Left and
// Top count from its container: Pick lies in Inner, which lies in Box. Entry starts left of the
// form's edge, Rule has end points instead of a size, Tick has no size at all, and the menus must
// not turn up among the drawn controls.
const char kForm[] =
    "VERSION 5.00\r\n"
    "Begin VB.Form Main \r\n"
    "   Caption         =   \"Main\"\r\n"
    "   ClientHeight    =   4500\r\n"
    "   ClientWidth     =   6000\r\n"
    "   Begin VB.CommandButton Go \r\n"
    "      Caption         =   \"&Go\"\r\n"
    "      Height          =   450\r\n"
    "      Left            =   150\r\n"
    "      Top             =   300\r\n"
    "      Width           =   1500\r\n"
    "   End\r\n"
    "   Begin VB.Frame Box \r\n"
    "      Caption         =   \"Options\"\r\n"
    "      Height          =   3000\r\n"
    "      Left            =   1500\r\n"
    "      Top             =   900\r\n"
    "      Width           =   3000\r\n"
    "      Begin VB.PictureBox Inner \r\n"
    "         Height          =   1500\r\n"
    "         Left            =   300\r\n"
    "         Top             =   450\r\n"
    "         Width           =   2000\r\n"
    "         Begin VB.OptionButton Pick \r\n"
    "            Caption         =   \"One\"\r\n"
    "            Height          =   300\r\n"
    "            Index           =   2\r\n"
    "            Left            =   15\r\n"
    "            Top             =   30\r\n"
    "            Width           =   900\r\n"
    "         End\r\n"
    "      End\r\n"
    "   End\r\n"
    "   Begin VB.TextBox Entry \r\n"
    "      Height          =   300\r\n"
    "      Left            =   -150\r\n"
    "      Text            =   \"typed\"\r\n"
    "      Top             =   4200\r\n"
    "      Width           =   1000\r\n"
    "   End\r\n"
    "   Begin VB.Line Rule \r\n"
    "      X1              =   0\r\n"
    "      X2              =   6000\r\n"
    "      Y1              =   150\r\n"
    "      Y2              =   1500\r\n"
    "   End\r\n"
    "   Begin VB.Timer Tick \r\n"
    "      Left            =   5400\r\n"
    "      Top             =   3900\r\n"
    "   End\r\n"
    "   Begin VB.Menu mnuFile \r\n"
    "      Caption         =   \"&File\"\r\n"
    "      Begin VB.Menu mnuOpen \r\n"
    "         Caption         =   \"&Open\"\r\n"
    "      End\r\n"
    "   End\r\n"
    "End\r\n";

// A second form open beside Main, with one control, to show that lists and selections of the two
// do not mix.
const char kOther[] =
    "VERSION 5.00\r\n"
    "Begin VB.Form Other \r\n"
    "   Caption         =   \"Other\"\r\n"
    "   Begin VB.Label Note \r\n"
    "      Caption         =   \"Hello\"\r\n"
    "      Height          =   300\r\n"
    "      Left            =   0\r\n"
    "      Top             =   0\r\n"
    "      Width           =   900\r\n"
    "   End\r\n"
    "End\r\n";

// Starts each test with Main and Other open and gives it the means to act as a front end does:
// read a window's decorations from a snapshot and post clicks. A test opens what further forms it
// needs.
class FormDisplay : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can take both
    // windows as given.
    ASSERT_TRUE(designer::OpenFormText(kForm, "/tmp/qm-display/Main.frm").ok);
    ASSERT_TRUE(designer::OpenFormText(kOther, "/tmp/qm-display/Other.frm").ok);
  }

  // Finds the window by its class and its caption, which is why the forms opened in one test need
  // different captions. The result is 0 when there is no such window.
  HWND FormWindow(const char* caption) { return FindWindow("ThunderForm", caption); }

  // The decorations the last published snapshot gives the window.
  std::vector<DecorationSnapshot> Decorations(HWND hwnd) {
    // Publishing first makes the snapshot show the state after the caller's last change. A test
    // that changes something must call this again to see it.
    PublishSnapshot();
    auto snap = LatestSnapshot();
    // The list is returned as a copy, so a later snapshot does not alter what a test already
    // holds.
    for (const WindowSnapshot& w : snap->topLevel)
      if (w.hwnd == hwnd) return w.decorations;
    // A window that is missing fails the test here. Otherwise its empty list would look like that
    // of a window without controls.
    ADD_FAILURE() << "no window " << hwnd;
    return {};
  }

  // The result points into ds and is good only until that list is destroyed or assigned anew. It
  // is null when no decoration has the name, so callers check it before they use it.
  const DecorationSnapshot* Named(const std::vector<DecorationSnapshot>& ds, const std::string& name) {
    for (const auto& d : ds)
      if (d.name == name) return &d;
    return nullptr;
  }

  // A click as the page sends it, handled as the host loop would.
  void Click(HWND form, const char* path, bool add) {
    InputEvent e;
    e.kind = InputKind::DecorationClick;
    e.hwnd = form;
    // A null path stands for a click on the form's own area, which is sent as decoration 0.
    e.decoration = path != nullptr ? designer::FindByPath(path) : 0;
    e.add = add;
    PostInputEvent(e);
    // Posting only queues the event. The selection changes while the messages are pumped, so it is
    // up to date when Click returns.
    PumpPendingMessages();
  }

  // The names come in the order of the decorations, not in the order of the clicks that selected
  // them.
  std::vector<std::string> Selected(HWND hwnd) {
    std::vector<std::string> out;
    for (const auto& d : Decorations(hwnd))
      if (d.selected) out.push_back(d.name);
    return out;
  }
};

// Takes one snapshot of Main and checks the order of its controls, then each one's look and
// rectangle, then its container, and last that Other lists its own label alone.
TEST_F(FormDisplay, ListsControlsInFileOrderWithPixelRectanglesInsideTheirContainers) {
  const auto ds = Decorations(FormWindow("Main"));
  std::vector<std::string> names;
  for (const auto& d : ds) names.push_back(d.name);
  // Menus belong to the menu bar, not to the form's area.
  EXPECT_EQ(names, (std::vector<std::string>{"Go", "Box", "Inner", "Pick(2)", "Entry", "Rule", "Tick"}));

  // The rectangle is in pixels from the form's area, not from the container. The depth counts the
  // containers around the control, 0 for one directly on the form.
  struct Case {
    const char* name;
    const char* kind;
    const char* caption;
    int left, top, right, bottom, depth;
    bool visible;
  };
  // Offsets are added in twips before the division. Pick has Left 15 in Inner at 300 in Box at
  // 1500, so (15+300+1500)/15 is 121, and with its width of 900 the right edge is 181. Parts of a
  // pixel are dropped: Entry ends at (-150+1000)/15, which is 56. Tick gets a square of 28 pixels
  // although the file gives it no size.
  const Case cases[] = {
      {"Go", "CommandButton", "&Go", 10, 20, 110, 50, 0, true},
      {"Box", "Frame", "Options", 100, 60, 300, 260, 0, true},
      {"Inner", "PictureBox", "", 120, 90, 253, 190, 1, true},  // (1500+300)/15 .. (1800+2000)/15
      {"Pick(2)", "OptionButton", "One", 121, 92, 181, 112, 2, true},
      {"Entry", "TextBox", "typed", -10, 280, 56, 300, 0, true},
      {"Rule", "Line", "", 0, 10, 400, 100, 0, true},  // its end points
      {"Tick", "Timer", "", 360, 260, 388, 288, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecorationSnapshot* d = Named(ds, c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_EQ(d->caption, c.caption);
    EXPECT_EQ(d->rect.left, c.left);
    EXPECT_EQ(d->rect.top, c.top);
    EXPECT_EQ(d->rect.right, c.right);
    EXPECT_EQ(d->rect.bottom, c.bottom);
    EXPECT_EQ(d->depth, c.depth);
    EXPECT_EQ(d->visible, c.visible);
    EXPECT_FALSE(d->selected);
    // The id is the control's own handle, the one a click sends back. The path is the form and the
    // control's name, without the containers between them, as in "Main!Pick(2)".
    EXPECT_EQ(d->id, designer::FindByPath(std::string("Main!") + c.name));
  }
  // Each names the container it is inside, so a front end can move it with it.
  const struct {
    // A null container here means that the control lies directly on the form, for which the
    // snapshot gives container 0.
    const char* name;
    const char* container;
  } inside[] = {
      {"Go", nullptr}, {"Box", nullptr}, {"Inner", "Box"}, {"Pick(2)", "Inner"}, {"Entry", nullptr}};
  for (const auto& c : inside) {
    SCOPED_TRACE(c.name);
    const DecorationSnapshot* d = Named(ds, c.name);
    ASSERT_NE(d, nullptr);
    const DecorationSnapshot* k = c.container ? Named(ds, c.container) : nullptr;
    // The id of the nearest container is expected: Pick(2) names Inner, not Box.
    EXPECT_EQ(d->container, k ? k->id : 0u);
  }
  // Every form window shows its own controls only.
  const auto other = Decorations(FormWindow("Other"));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].name, "Note");
}

TEST_F(FormDisplay, CheckBoxesAndOptionButtonsShowTheirValue) {
  // Off and Other leave out Value to show what the default gives. Push has a Value as well, though
  // a command button has no mark to show.
  static const char kChecks[] =
      "VERSION 5.00\r\n"
      "Begin VB.Form Checks \r\n"
      "   Caption         =   \"Checks\"\r\n"
      "   Begin VB.CheckBox Off \r\n"
      "      Caption         =   \"Off\"\r\n"
      "   End\r\n"
      "   Begin VB.CheckBox On \r\n"
      "      Caption         =   \"On\"\r\n"
      "      Value           =   1  'Checked\r\n"
      "   End\r\n"
      "   Begin VB.CheckBox Gray \r\n"
      "      Caption         =   \"Gray\"\r\n"
      "      Value           =   2  'Grayed\r\n"
      "   End\r\n"
      "   Begin VB.OptionButton Chosen \r\n"
      "      Caption         =   \"Chosen\"\r\n"
      "      Value           =   -1  'True\r\n"
      "   End\r\n"
      "   Begin VB.OptionButton Other \r\n"
      "      Caption         =   \"Other\"\r\n"
      "   End\r\n"
      "   Begin VB.CommandButton Push \r\n"
      "      Caption         =   \"Push\"\r\n"
      "      Value           =   -1  'True\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(kChecks, "/tmp/qm-display/Checks.frm").ok);
  const auto ds = Decorations(FormWindow("Checks"));
  // The number is 0 for clear, 1 for set and 2 for grayed. An option button's True is -1 in the
  // file but 1 here, since -1 is kept for controls that have no such state, as Push shows.
  const std::pair<const char*, int> cases[] = {{"Off", 0},    {"On", 1},    {"Gray", 2},
                                               {"Chosen", 1}, {"Other", 0}, {"Push", -1}};
  for (const auto& [name, check] : cases) {
    const DecorationSnapshot* d = Named(ds, name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->check, check) << name;
  }
}

// Changes controls behind the front end's back, once by selection and once by property, and looks
// at a new snapshot after each.
TEST_F(FormDisplay, SnapshotsFollowWhatChangesTheControls) {
  const HWND main = FormWindow("Main");
  const ControlRef go = designer::FindByPath("Main!Go");
  designer::SetSelected(go, true);
  auto ds = Decorations(main);
  ASSERT_NE(Named(ds, "Go"), nullptr);
  EXPECT_TRUE(Named(ds, "Go")->selected);
  // Moving a container as a script does moves what it holds in the next snapshot.
  const ControlRef box = designer::FindByPath("Main!Box");
  // The property is passed as a 32-bit word that holds the bits of a float. The bytes are copied,
  // because converting 3000 to an integer would give a different word.
  const float left = 3000;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &left, sizeof bits);
  // The property is addressed by its number for this control, which FindProperty looks up by name.
  HostSetProperty(box, static_cast<std::uint16_t>(FindProperty(box, "Left")), bits);
  ds = Decorations(main);
  ASSERT_NE(Named(ds, "Pick(2)"), nullptr);
  // Box now starts at 3000/15, which is 200. Pick(2) was not touched, but follows to
  // (3000+300+15)/15, which is 221, and keeps its width of 60 pixels.
  EXPECT_EQ(Named(ds, "Box")->rect.left, 200);
  EXPECT_EQ(Named(ds, "Pick(2)")->rect.left, 221);
  EXPECT_EQ(Named(ds, "Pick(2)")->rect.right, 281);
}

// Each click builds on the selection the one before it left, so the order of the steps matters.
TEST_F(FormDisplay, AClickSelectsAloneACtrlClickTogglesAndTheFormClears) {
  const HWND main = FormWindow("Main");
  Click(main, "Main!Go", false);
  EXPECT_EQ(Selected(main), (std::vector<std::string>{"Go"}));
  // With add set the click joins Pick(2) to the selection. The same click on a control that is
  // already selected takes it out, as the next step does with Go.
  Click(main, "Main!Pick(2)", true);
  EXPECT_EQ(Selected(main), (std::vector<std::string>{"Go", "Pick(2)"}));
  Click(main, "Main!Go", true);
  EXPECT_EQ(Selected(main), (std::vector<std::string>{"Pick(2)"}));
  // Without add the click drops what was selected and leaves Entry alone.
  Click(main, "Main!Entry", false);
  EXPECT_EQ(Selected(main), (std::vector<std::string>{"Entry"}));
  Click(main, nullptr, true);  // Ctrl on the form's own area changes nothing
  EXPECT_EQ(Selected(main), (std::vector<std::string>{"Entry"}));
  Click(main, nullptr, false);
  EXPECT_TRUE(Selected(main).empty());
}

// Colours as the file gives them travel as the page draws them; a system
// colour as the classic scheme has it; what the file leaves out is left to
// the page's usual look, but for an opaque label, which covers what is under
// it with its version's default colour (a transparent one shows none).
TEST_F(FormDisplay, ColoursGivenByTheFileAreDrawn) {
  // The colour numbers hold blue, green and red from high to low, while the snapshot writes red
  // first. &H00FF8000& is therefore blue FF, green 80, red 00, and comes out as #0080ff. A number
  // with the top bit set, as Face has, is an index into the system colours.
  static const char kColours[] =
      "VERSION 2.00\r\n"
      "Begin Form Colours \r\n"
      "   BackColor       =   &H00008000&\r\n"
      "   Caption         =   \"Colours\"\r\n"
      "   Begin TextBox Red \r\n"
      "      BackColor       =   &H000000FF&\r\n"
      "      ForeColor       =   &H00FF8000&\r\n"
      "      Height          =   300\r\n"
      "      Width           =   900\r\n"
      "   End\r\n"
      "   Begin Label Face \r\n"
      "      BackColor       =   &H8000000F&\r\n"
      "      Caption         =   \"Face\"\r\n"
      "   End\r\n"
      "   Begin Label Plain \r\n"
      "      Caption         =   \"Plain\"\r\n"
      "   End\r\n"
      "   Begin Label Clear \r\n"
      "      BackColor       =   &H000000FF&\r\n"
      "      BackStyle       =   0  'Transparent\r\n"
      "      Caption         =   \"Clear\"\r\n"
      "   End\r\n"
      "   Begin TextBox Bare \r\n"
      "      Height          =   300\r\n"
      "      Width           =   900\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(kColours, "/tmp/qm-display/Colours.frm").ok);
  const HWND hwnd = FormWindow("Colours");
  PublishSnapshot();
  for (const WindowSnapshot& w : LatestSnapshot()->topLevel)
    if (w.hwnd == hwnd) {
      // The form's own colour is carried by its window and not by a decoration.
      EXPECT_EQ(w.backColor, "#008000");
    }
  const auto ds = Decorations(hwnd);
  // An empty string means that the file gives no colour and the page picks one. Plain gets white
  // although it names none, as it is an opaque label, and Clear keeps the colour from its file
  // even though it is transparent.
  const struct {
    const char* name;
    const char* back;
    const char* fore;
  } cases[] = {{"Red", "#ff0000", "#0080ff"},
               {"Face", "#c0c0c0", ""},
               {"Plain", "#ffffff", ""},
               {"Clear", "#ff0000", ""},
               {"Bare", "", ""}};
  for (const auto& c : cases) {
    const DecorationSnapshot* d = Named(ds, c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->backColor, c.back) << c.name;
    EXPECT_EQ(d->foreColor, c.fore) << c.name;
  }
  for (const WindowSnapshot& w : LatestSnapshot()->topLevel)
    if (w.hwnd == FormWindow("Main")) {
      // Main has no BackColor, so its window says nothing about one.
      EXPECT_EQ(w.backColor, "") << "a form that gives none";
    }
}

// What the page needs to draw each control as it will look: its font (its
// own, else its form's from the 4.0 forms on, else the class's bold MS Sans
// Serif 8.25), caption layout, frame, and whether it is enabled.
TEST_F(FormDisplay, EachControlCarriesItsFontCaptionLayoutAndFrame) {
  // The form's font is Tahoma 9.75 in italics, which differs from the class default in name, size
  // and style, so a control that inherits it can be told from one that does not. Own has a font of
  // its own that differs again.
  static const char kLater[] =
      "VERSION 5.00\r\n"
      "Begin VB.Form Later \r\n"
      "   Caption         =   \"Later\"\r\n"
      "   BeginProperty Font \r\n"
      "      Name            =   \"Tahoma\"\r\n"
      "      Size            =   9.75\r\n"
      "      Charset         =   0\r\n"
      "      Weight          =   400\r\n"
      "      Underline       =   0   'False\r\n"
      "      Italic          =   -1  'True\r\n"
      "      Strikethrough   =   0   'False\r\n"
      "   EndProperty\r\n"
      "   Begin VB.CommandButton Own \r\n"
      "      Caption         =   \"&Go\"\r\n"
      "      BeginProperty Font \r\n"
      "         Name            =   \"Arial\"\r\n"
      "         Size            =   10\r\n"
      "         Charset         =   0\r\n"
      "         Weight          =   700\r\n"
      "         Underline       =   -1  'True\r\n"
      "         Italic          =   0   'False\r\n"
      "         Strikethrough   =   -1  'True\r\n"
      "      EndProperty\r\n"
      "      Enabled         =   0   'False\r\n"
      "      Height          =   450\r\n"
      "      Width           =   1500\r\n"
      "   End\r\n"
      "   Begin VB.Label Ambient \r\n"
      "      Alignment       =   2  'Center\r\n"
      "      BorderStyle     =   1  'Fixed Single\r\n"
      "      Caption         =   \"A&B\"\r\n"
      "      UseMnemonic     =   0   'False\r\n"
      "      Height          =   450\r\n"
      "      Width           =   1500\r\n"
      "   End\r\n"
      "   Begin VB.Label OneLine \r\n"
      "      AutoSize        =   -1  'True\r\n"
      "      BackStyle       =   0  'Transparent\r\n"
      "      Caption         =   \"one line\"\r\n"
      "      Height          =   450\r\n"
      "      Width           =   1500\r\n"
      "   End\r\n"
      "   Begin VB.TextBox Flat \r\n"
      "      Appearance      =   0  'Flat\r\n"
      "      BorderStyle     =   0  'None\r\n"
      "      Height          =   300\r\n"
      "      Width           =   900\r\n"
      "   End\r\n"
      "End\r\n";
  // The form of version 2.00 names Fixedsys. Classic must not take it over, and the font is there
  // to make that visible.
  static const char kEarly[] =
      "VERSION 2.00\r\n"
      "Begin Form Early \r\n"
      "   Caption         =   \"Early\"\r\n"
      "   FontName        =   \"Fixedsys\"\r\n"
      "   Begin TextBox Classic \r\n"
      "      Alignment       =   1  'Right Justify\r\n"
      "      Height          =   300\r\n"
      "      Width           =   900\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(kLater, "/tmp/qm-display/Later.frm").ok);
  ASSERT_TRUE(designer::OpenFormText(kEarly, "/tmp/qm-display/Early.frm").ok);
  const auto later = Decorations(FormWindow("Later"));
  const auto early = Decorations(FormWindow("Early"));
  // One expected look for each control. The border is -1 where the control has no such setting, as
  // for the command button, 0 for none and 1 for a single line.
  struct Look {
    const char* name;
    std::string font;
    double size;
    bool bold, italic, underline, strikethru;
    int alignment;
    bool wrap, mnemonic;
    int border;
    bool threeD, transparent, enabled;
  };
  // Weight 700 in the file makes bold, 400 does not. OneLine does not wrap because it has
  // AutoSize, while Ambient without it does. Flat loses its 3-D look through Appearance 0, and
  // Classic has none because its form is of the early version; neither row needs the other's form.
  const Look cases[] = {
      {"Own", "Arial", 10, true, false, true, true, 0, false, true, -1, true, false, false},
      {"Ambient", "Tahoma", 9.75, false, true, false, false, 2, true, false, 1, true, false, true},
      {"OneLine", "Tahoma", 9.75, false, true, false, false, 0, false, true, 0, true, true, true},
      {"Flat", "Tahoma", 9.75, false, true, false, false, 0, false, true, 0, false, false, true},
      {"Classic", "MS Sans Serif", 8.25, true, false, false, false, 1, false, true, 1, false, false, true},
  };
  for (const Look& c : cases) {
    // The controls lie on two forms. Their names differ across both, so trying one list after the
    // other finds the right one.
    const DecorationSnapshot* d = Named(later, c.name);
    if (d == nullptr) d = Named(early, c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(d->fontName, c.font) << c.name;
    EXPECT_DOUBLE_EQ(d->fontSize, c.size) << c.name;
    // The four styles are compared together, so a failure prints them side by side.
    EXPECT_EQ((std::vector<bool>{d->fontBold, d->fontItalic, d->fontUnderline, d->fontStrikethru}),
              (std::vector<bool>{c.bold, c.italic, c.underline, c.strikethru}))
        << c.name;
    EXPECT_EQ(d->alignment, c.alignment) << c.name;
    EXPECT_EQ(d->wordWrap, c.wrap) << c.name;
    EXPECT_EQ(d->mnemonic, c.mnemonic) << c.name;
    EXPECT_EQ(d->borderStyle, c.border) << c.name;
    EXPECT_EQ(d->threeD, c.threeD) << c.name;
    EXPECT_EQ(d->transparent, c.transparent) << c.name;
    EXPECT_EQ(d->enabled, c.enabled) << c.name;
  }
}

// Opening a form places its window from its properties; that is no change of
// the form, even where the window cannot take the size its file gives.
TEST_F(FormDisplay, PlacingAFormsWindowChangesNothing) {
  // The values are chosen to be awkward: a negative height that no window can have, and positions
  // that are not whole pixels. If the window's real place were written back to the form, the
  // numbers would change and the form would count as changed.
  static const char kOdd[] =
      "VERSION 2.00\r\n"
      "Begin Form Odd \r\n"
      "   Caption         =   \"Odd\"\r\n"
      "   Height          =   -300\r\n"
      "   Left            =   -7\r\n"
      "   Top             =   1207\r\n"
      "   Width           =   4127\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(kOdd, "/tmp/qm-display/Odd.frm").ok);
  const HWND odd = FormWindow("Odd");
  ASSERT_NE(odd, 0u);
  // Maximizing and restoring give the window other rectangles for a while. These must not reach
  // the form's properties either.
  ShowWindow(odd, SW_MAXIMIZE);
  ShowWindow(odd, SW_RESTORE);
  EXPECT_TRUE(designer::ChangedForms().empty());
  // The user's move is the form's: it moves by the pixels moved, in twips.
  RECT r;
  ASSERT_TRUE(GetWindowRect(odd, &r));
  // Moves the window by 10 and 4 pixels and keeps its size.
  MoveWindow(odd, r.left + 10, r.top + 4, r.right - r.left, r.bottom - r.top, TRUE);
  // The move is added to the old value: -7 + 10*15 is 143, and for Top 1207 + 4*15 is 1267.
  // Working the position out anew from the window's pixels would give a multiple of 15 and lose
  // the odd twips. A property that is missing reads as an empty text and fails.
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Odd"), "Left").value_or(""), "143");
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Odd"), "Top").value_or(""), "1267");
  // Left and Top both changed, but the form is counted once.
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
}

// While the program runs its forms show no design selection and a click
// selects nothing; back in design the selection is as it was.
TEST_F(FormDisplay, ARunningFormShowsNoSelectionAndAClickSelectsNothing) {
  const HWND main = FormWindow("Main");
  // Gives the design a selection before the run starts, which has to survive it.
  Click(main, "Main!Go", false);
  designer::SetRunMode(true);
  EXPECT_TRUE(Selected(main).empty()) << "no handles on the running form";
  // In design these two clicks would first select Entry and then clear the selection. The last
  // check finds Go selected, so neither had an effect, not even a delayed one.
  Click(main, "Main!Entry", false);
  Click(main, nullptr, false);
  designer::SetRunMode(false);
  EXPECT_EQ(Selected(main), (std::vector<std::string>{"Go"}));
}

TEST_F(FormDisplay, SelectingOnOneFormClearsTheOthersAndStrayClicksAreIgnored) {
  const HWND main = FormWindow("Main"), other = FormWindow("Other");
  Click(main, "Main!Go", false);
  // The click has add set, yet Go on Main is dropped: a selection stays within one form, and
  // adding works there only.
  Click(other, "Other!Note", true);
  EXPECT_TRUE(Selected(main).empty());
  EXPECT_EQ(Selected(other), (std::vector<std::string>{"Note"}));
  // A control named on the wrong form, the form itself, or an id nobody has.
  Click(main, "Other!Note", false);
  Click(main, "Main", false);
  // This event is built by hand, because Click takes its id from a path and so cannot send one
  // that belongs to no control.
  InputEvent e;
  e.kind = InputKind::DecorationClick;
  e.hwnd = main;
  e.decoration = 0xFFFFFFF0u;
  PostInputEvent(e);
  PumpPendingMessages();
  // Checked once after the three stray clicks. They come without add, so if one of them had
  // counted as a click on the form's area it would have cleared Note.
  EXPECT_EQ(Selected(other), (std::vector<std::string>{"Note"}));
  EXPECT_TRUE(Selected(main).empty());
}

// Holds the cases a menu bar has to sort out: a separator, a popup inside a popup with an item of
// a control array, a checked and a disabled item, shortcuts, and a hidden menu. The button between
// the menus shows that Help still follows File in the bar when another control stands between them
// in the file.
const char kMenus[] =
    "VERSION 5.00\r\n"
    "Begin VB.Form Menus \r\n"
    "   Caption         =   \"Menus\"\r\n"
    "   Begin VB.Menu mnuFile \r\n"
    "      Caption         =   \"&File\"\r\n"
    "      Begin VB.Menu mnuOpen \r\n"
    "         Caption         =   \"&Open...\"\r\n"
    "         Shortcut        =   ^O\r\n"
    "      End\r\n"
    "      Begin VB.Menu mnuBar \r\n"
    "         Caption         =   \"-\"\r\n"
    "      End\r\n"
    "      Begin VB.Menu mnuRecent \r\n"
    "         Caption         =   \"&Recent\"\r\n"
    "         Begin VB.Menu mnuRecentFile \r\n"
    "            Caption         =   \"One\"\r\n"
    "            Index           =   0\r\n"
    "            Checked         =   -1  'True\r\n"
    "         End\r\n"
    "      End\r\n"
    "      Begin VB.Menu mnuExit \r\n"
    "         Caption         =   \"E&xit\"\r\n"
    "         Enabled         =   0   'False\r\n"
    "         Shortcut        =   %{BKSP}\r\n"
    "      End\r\n"
    "   End\r\n"
    "   Begin VB.Menu mnuSecret \r\n"
    "      Caption         =   \"Secret\"\r\n"
    "      Visible         =   0   'False\r\n"
    "   End\r\n"
    "   Begin VB.CommandButton Go \r\n"
    "      Caption         =   \"Go\"\r\n"
    "      Height          =   450\r\n"
    "      Left            =   150\r\n"
    "      Top             =   300\r\n"
    "      Width           =   1500\r\n"
    "   End\r\n"
    "   Begin VB.Menu mnuHelp \r\n"
    "      Caption         =   \"&Help\"\r\n"
    "   End\r\n"
    "End\r\n";

// One item of a menu bar as text: its caption and marks, its popup in brackets.
std::string MenuText(const std::vector<MenuItemSnapshot>& items) {
  std::string out;
  for (const MenuItemSnapshot& m : items) {
    if (!out.empty()) out += ' ';
    // A separator is written as a bar, whatever its text, so the expected string shows whether the
    // item was recognized as one.
    out += m.separator ? "|" : m.text;
    if (m.grayed) out += "(grayed)";
    if (m.checked) out += "(checked)";
    // Calls itself for the popup, to any depth. An item without children gets no brackets.
    if (!m.children.empty()) out += '[' + MenuText(m.children) + ']';
  }
  return out;
}

// Writes the bars of three forms from one snapshot as text, then hides a menu and looks at the
// next snapshot.
TEST_F(FormDisplay, AFormsMenusAreItsMenuBarWithTheirPopups) {
  ASSERT_TRUE(designer::OpenFormText(kMenus, "/tmp/qm-display/Menus.frm").ok);
  struct Case {
    const char* form;
    const char* bar;  // hidden menus left out; a caption "-" is a separator
  };
  // The shortcut stands after a tab in the item's text, so ^O on Open gives "&Open...", a tab and
  // "Ctrl+O". mnuSecret is missing because it is not visible, and Other has no menus, which gives
  // an empty text.
  const Case cases[] = {
      {"Menus", "&File[&Open...\tCtrl+O | &Recent[One(checked)] E&xit\tAlt+Bksp(grayed)] &Help"},
      {"Main", "&File[&Open]"},
      {"Other", ""},
  };
  PublishSnapshot();
  auto snap = LatestSnapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const HWND hwnd = FormWindow(c.form);
    // The pointer leads into the snapshot that snap holds, so snap must outlive it.
    const WindowSnapshot* w = nullptr;
    for (const WindowSnapshot& t : snap->topLevel)
      if (t.hwnd == hwnd) w = &t;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(MenuText(w->menu), c.bar);
    // An item names its Menu control; none of them is drawn on the form's area.
    if (!w->menu.empty()) {
      // The guard is for Other, whose bar has no first item.
      EXPECT_EQ(w->menu[0].id, designer::FindByPath(std::string(c.form) + "!mnuFile"));
    }
    for (const DecorationSnapshot& d : w->decorations) EXPECT_NE(d.kind, "Menu");
  }
  // A script's change to a menu shows in the next snapshot.
  const ControlRef help = designer::FindByPath("Menus!mnuHelp");
  // The handle is checked before a property is set through it; 0 would mean that no control has
  // this path.
  ASSERT_NE(help, 0u);
  // The value 0 is False. Visible takes it as a plain number, unlike the float bits that Left
  // needs.
  HostSetProperty(help, static_cast<std::uint16_t>(FindProperty(help, "Visible")), 0);
  PublishSnapshot();
  for (const WindowSnapshot& t : LatestSnapshot()->topLevel) {
    if (t.hwnd != FormWindow("Menus")) continue;
    // Help is gone, and what stands before it is as it was.
    EXPECT_EQ(MenuText(t.menu), "&File[&Open...\tCtrl+O | &Recent[One(checked)] E&xit\tAlt+Bksp(grayed)]");
  }
}

// Turns the key as a form file writes it into the text a popup shows.
TEST(MenuShortcut, FileKeyNamesShowAsThePopupWritesThem) {
  struct Case {
    const char* file;
    const char* shown;
  };
  // The marks ^, + and % stand for Ctrl, Shift and Alt, and several may come together, as in
  // "^+A". Next comes one letter, shown as a capital, or a key name in braces. Blanks around the
  // text are dropped. A text that does not fit comes back as it stands: "^" has no key, "^{" has
  // no closing brace, and "{F123}" is no function key.
  const Case cases[] = {
      {"^N", "Ctrl+N"},
      {"^n", "Ctrl+N"},
      {"+{F5}", "Shift+F5"},
      {"^{F3}", "Ctrl+F3"},
      {"{F12}", "F12"},
      {"^{INSERT}", "Ctrl+Ins"},
      {"+{DEL}", "Shift+Del"},
      {"{DEL}", "Del"},
      {"%{BKSP}", "Alt+Bksp"},
      {"^+A", "Ctrl+Shift+A"},
      {" ^P ", "Ctrl+P"},
      {"", ""},
      {"{WHATEVER}", "{WHATEVER}"},
      {"^", "^"},
      {"^{", "^{"},
      {"{F123}", "{F123}"},
  };
  for (const Case& c : cases) EXPECT_EQ(designer::ShortcutText(c.file), c.shown) << c.file;
}

// A side-file blob: its length word, then its bytes.
std::string Blob(std::string_view bytes) {
  // The length is four bytes, the lowest first. "BMabc" becomes 05 00 00 00 and its five bytes,
  // nine in all, which is why the next blob of the picture file starts at 0009.
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bytes.size() >> (8 * i)) & 0xFF);
  return out + std::string(bytes);
}

// Pictures of the side file reach the page as data: URLs the browser decodes,
// typed by their first bytes; what it cannot show (bytes of no known kind, no
// picture, one larger than a snapshot carries) has none.
TEST_F(FormDisplay, PicturesFromTheSideFileAreDataUrlsOfTheirKind) {
  namespace fs = std::filesystem;
  const TempFolder folder("qm-display-pictures");
  const fs::path& dir = folder.path();
  // A bitmap straight after its length word; an icon behind the later versions' "lt" header.
  const std::string bitmap = Blob("BMabc");
  // After "lt" and two zero bytes comes the length 6, and then the six bytes of the icon,
  // beginning with the 00 00 01 00 that marks an icon file. The literal holds zero bytes, so its
  // length of 14 is given.
  const std::string icon = Blob(std::string("lt\0\0\6\0\0\0\0\0\1\0ab", 14));
  const std::string other = Blob("xyz");
  const std::string big = Blob("BM" + std::string(64 * 1024, 'x'));  // over what a snapshot carries
  // The order fixes the offsets that the form names in hexadecimal. The bitmap takes 9 bytes and
  // the icon 4+14, so the third blob starts at 27 or 001B, and with its 7 bytes the fourth starts
  // at 34 or 0022. Another length or order needs new offsets in the form.
  std::ofstream(dir / "Pics.frx", std::ios::binary) << bitmap << icon << other << big;
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Pics \r\n"
      "   Caption         =   \"Pics\"\r\n"
      "   Icon            =   \"Pics.frx\":0009\r\n"
      "   Begin VB.PictureBox Bmp \r\n"
      "      Height          =   600\r\n"
      "      Left            =   0\r\n"
      "      Picture         =   \"Pics.frx\":0000\r\n"
      "      Top             =   0\r\n"
      "      Width           =   600\r\n"
      "   End\r\n"
      "   Begin VB.Image Ico \r\n"
      "      Height          =   600\r\n"
      "      Left            =   900\r\n"
      "      Picture         =   \"Pics.frx\":0009\r\n"
      "      Stretch         =   -1  'True\r\n"
      "      Top             =   0\r\n"
      "      Width           =   600\r\n"
      "   End\r\n"
      "   Begin VB.Image Odd \r\n"
      "      Height          =   600\r\n"
      "      Left            =   1800\r\n"
      "      Picture         =   \"Pics.frx\":001B\r\n"
      "      Top             =   0\r\n"
      "      Width           =   600\r\n"
      "   End\r\n"
      "   Begin VB.Image Big \r\n"
      "      Height          =   600\r\n"
      "      Left            =   3600\r\n"
      "      Picture         =   \"Pics.frx\":0022\r\n"
      "      Top             =   0\r\n"
      "      Width           =   600\r\n"
      "   End\r\n"
      "   Begin VB.PictureBox Empty \r\n"
      "      Height          =   600\r\n"
      "      Left            =   2700\r\n"
      "      Top             =   0\r\n"
      "      Width           =   600\r\n"
      "   End\r\n"
      "End\r\n";
  std::ofstream(dir / "Pics.frm", std::ios::binary) << form;
  const designer::Status opened = designer::OpenFiles({(dir / "Pics.frm").string()});
  // The folder goes before the first check, which could end the test. What follows therefore works
  // on the data read while the form was opened.
  fs::remove_all(dir);
  ASSERT_TRUE(opened.ok);
  EXPECT_TRUE(designer::LoadNotes().empty()) << "every blob is in the side file";
  const auto ds = Decorations(FormWindow("Pics"));
  struct Case {
    const char* name;
    const char* picture;
    bool stretch;
  };
  // The data holds the picture alone: for Bmp the five bytes after the length word, for Ico the
  // six after the header. Odd has bytes of no known kind, Big is too large and Empty names no
  // picture, so the three have an empty text.
  const Case cases[] = {
      {"Bmp", "data:image/bmp;base64,Qk1hYmM=", false},
      {"Ico", "data:image/x-icon;base64,AAABAGFi", true},
      {"Odd", "", false},
      {"Big", "", false},
      {"Empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecorationSnapshot* d = Named(ds, c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->picture, c.picture);
    EXPECT_EQ(d->stretch, c.stretch);
  }
  // The form's own Icon is the window's, for the page to show when it is minimized; a form without one has
  // none.
  PublishSnapshot();
  for (const WindowSnapshot& w : LatestSnapshot()->topLevel) {
    if (w.hwnd == FormWindow("Pics")) {
      // The form's Icon names the same blob as Ico, at 0009, and must give the same URL.
      EXPECT_EQ(w.icon, "data:image/x-icon;base64,AAABAGFi");
    } else if (w.hwnd == FormWindow("Main")) {
      EXPECT_EQ(w.icon, "");
    }
  }
}

// A real form's images: an icon is shown as it is, a metafile drawn as SVG at its size.
TEST_F(FormDisplay, ARealFormsIconImageIsShownAndItsMetafileDrawn) {
  const std::string shared = SharedFixturesDir();
  // These fixtures are optional. Without them the test is skipped and does not fail.
  if (shared.empty()) GTEST_SKIP() << "the shared real-world fixtures are not beside this checkout";
  const std::string sobre = shared + "/forms/lvcabral__MEMORIA-VB3/SOBRE.FRM";
  if (!std::filesystem::exists(sobre)) GTEST_SKIP() << "SOBRE.FRM is not among the fixtures";
  ASSERT_TRUE(designer::OpenFiles({sobre}).ok);
  // The two images are gathered over all windows, so the caption of the form need not be known.
  // Neither Main nor Other has a control with these names.
  std::vector<DecorationSnapshot> ds;
  PublishSnapshot();
  for (const WindowSnapshot& w : LatestSnapshot()->topLevel)
    for (const DecorationSnapshot& d : w.decorations)
      if (d.name == "Image1" || d.name == "Image2") ds.push_back(d);
  ASSERT_EQ(ds.size(), 2u);
  // Just the start of the URL is compared, and a failure prints its first 40 characters instead of
  // the whole picture.
  EXPECT_EQ(ds[0].picture.rfind("data:image/x-icon;base64,AAABAAEAICAQ", 0), 0u)
      << ds[0].picture.substr(0, 40);
  EXPECT_EQ(ds[1].picture.rfind("data:image/svg+xml;base64,", 0), 0u) << ds[1].picture.substr(0, 40);
  // Its header places it 9704 by 7669 twips: 647 by 511 pixels.
  EXPECT_NE(ds[1].picture.find(
                "PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSI2NDciIGhlaWdodD0iNTExIi"),
            std::string::npos);
}

// A metafile larger than a snapshot carries is shown as its frame, at its size, not left out.
TEST_F(FormDisplay, AMetafileTooLargeToDrawIsItsFrame) {
  namespace fs = std::filesystem;
  // The process id in the name keeps two runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qm-display-metafile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A placeable header for 1440 by 720 units of 1440 to the inch, the standard header, then 70000 bytes of
  // records.
  std::string wmf("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\xA0\x05\xD0\x02\xA0\x05\0\0\0\0\0\0", 22);
  // This header and the one before it are full of zero bytes, so each literal is given with its
  // length, here 18 and above 22.
  wmf += std::string("\1\0\11\0\0\3\0\0\0\0\0\0\0\0\0\0\0\0", 18);
  // Each record is 14 bytes: its size of 7, which counts 16-bit words, the function number 0x041B
  // for a rectangle, and four zero coordinates. Ten thousand of them come to 140000 bytes.
  for (int i = 0; i < 10000; ++i) wmf += std::string("\7\0\0\0\x1B\x04\0\0\0\0\0\0\0\0", 14);
  std::ofstream(dir / "Big.frx", std::ios::binary) << Blob(wmf);
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Big \r\n"
      "   Caption         =   \"Big\"\r\n"
      "   Begin VB.Image Meta \r\n"
      "      Height          =   600\r\n"
      "      Left            =   0\r\n"
      "      Picture         =   \"Big.frx\":0000\r\n"
      "      Top             =   0\r\n"
      "      Width           =   600\r\n"
      "   End\r\n"
      "End\r\n";
  std::ofstream(dir / "Big.frm", std::ios::binary) << form;
  const designer::Status opened = designer::OpenFiles({(dir / "Big.frm").string()});
  // Removed before the check that may end the test, as the form has been read by now.
  fs::remove_all(dir);
  ASSERT_TRUE(opened.ok);
  const auto ds = Decorations(FormWindow("Big"));
  const DecorationSnapshot* d = Named(ds, "Meta");
  ASSERT_NE(d, nullptr);
  // The picture must be there and be an SVG before its length means anything, since an empty text
  // would pass the next check as well.
  ASSERT_EQ(d->picture.rfind("data:image/svg+xml;base64,", 0), 0u);
  EXPECT_LT(d->picture.size(), 2000u) << "the frame alone, not its ten thousand rectangles";
}

TEST_F(FormDisplay, WindowsOtherThanFormsHaveNoDecorations) {
  // The window has to be a top-level one, because Decorations looks through those of the snapshot.
  const HWND plain =
      CreateWindow("Edit", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ASSERT_NE(plain, 0u);
  // Decorations fails the test when it cannot find the window, so an empty list here says that the
  // window is in the snapshot and has none.
  EXPECT_TRUE(Decorations(plain).empty());
}

}  // namespace
