// The later designers' forms (VERSION 4.00 and 5.00) read and written as
// those designers read and write them: measures rounded as a script reads
// them, names as long as those designers give, blocks and comments as they
// write them, the form's outer measures from its Client lines, and the texts
// they keep in side files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

class LaterVersions : public QuilmarkTest {};

std::string Read(const std::string& path, const std::string& property) {
  return designer::PropertyAsText(designer::FindByPath(path), property).value_or("(none)");
}

std::string Saved() { return designer::SerializeForm(designer::Forms()[0]); }

// A fractional scale reads as the file writes it, to the thousandth, on a form
// and on a picture box.
TEST_F(LaterVersions, FractionalScalesReadRoundedToThousandths) {
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   ClientHeight    =   3195\r\n"
      "   ClientLeft      =   60\r\n"
      "   ClientTop       =   345\r\n"
      "   ClientWidth     =   4680\r\n"
      "   ScaleHeight     =   213.25\r\n"
      "   ScaleMode       =   0  'User\r\n"
      "   ScaleWidth      =   6572.729\r\n"
      "   Begin VB.PictureBox picBox \r\n"
      "      ScaleHeight     =   1.3333\r\n"
      "      ScaleLeft       =   -0.0004\r\n"
      "      ScaleMode       =   0  'User\r\n"
      "      ScaleWidth      =   100.0005\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
  const struct {
    const char *path, *property, *expect;
  } cases[] = {
      {"Main", "ScaleWidth", "6572.729"},      {"Main", "ScaleHeight", "213.25"},
      {"Main!picBox", "ScaleHeight", "1.333"}, {"Main!picBox", "ScaleWidth", "100.001"},
      {"Main!picBox", "ScaleLeft", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.path, c.property), c.expect) << c.path << "." << c.property;
  // A script reads the same, and writing back what it read changes no line.
  const ScriptRun run = RunScript("Main.ScaleWidth = Main.ScaleWidth\r\nMsgBox Main.ScaleWidth");
  ASSERT_EQ(run.errorFlag, 0);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0], "6572.729");
  EXPECT_EQ(Saved(), form);
}

// A control that lists no Font block shows its form's font, and goes on
// following it while a script leaves it as the form's: what it reads before a
// save is what it reads after, and Undo Script gives the follower back.
TEST_F(LaterVersions, AControlWithoutAFontBlockFollowsItsFormsFont) {
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   Caption         =   \"Main\"\r\n"
      "   Begin VB.CommandButton Command1 \r\n"
      "      Caption         =   \"OK\"\r\n"
      "   End\r\n"
      "End\r\n";
  const struct {
    const char* what;
    const char* script;
    const char* bold;  // Command1's, before and after a save
    bool block;        // whether the save gives Command1 a Font block
  } cases[] = {
      {"set to the form's, it follows the form's next change",
       "Main.FontBold = -1\r\nCommand1.FontBold = -1\r\nMain.FontBold = 0", "0", false},
      {"set apart from the form's, it keeps its own",
       "Command1.FontBold = -1\r\nMain.FontBold = -1\r\nMain.FontBold = 0", "-1", true},
      {"set apart and then the form's made the same", "Command1.FontBold = -1\r\nMain.FontBold = -1", "-1",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
    const ScriptRun run = RunScript(c.script);
    ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
    EXPECT_EQ(Read("Main!Command1", "FontBold"), c.bold);
    const std::string saved = Saved();
    const std::size_t button = saved.find("Begin VB.CommandButton");
    EXPECT_EQ(saved.find("BeginProperty Font", button) != std::string::npos, c.block) << saved;
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(saved, "/x/Main.frm").ok);
    EXPECT_EQ(Read("Main!Command1", "FontBold"), c.bold) << saved;
  }
  // Undo Script of a run that set the control while it followed the form.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
  const ScriptRun run = RunScript(
      "Main.FontBold = -1\r\nCommand1.FontBold = 0\r\nCommand1.FontBold = -1\r\n"
      "Command1.FontItalic = -1\r\nMain.FontBold = 0");
  ASSERT_EQ(run.errorFlag, 0);
  ReplayJournal();
  EXPECT_EQ(Saved(), form);
  ASSERT_EQ(RunScript("Main.FontBold = -1").errorFlag, 0);
  EXPECT_EQ(Read("Main!Command1", "FontBold"), "-1");
}

// A property of a class the toolbox does not know takes its kind from the
// first value a file gives it; a whole number there (a script set FontSize = 12
// on the first control of that class) and a fraction after it read as numbers
// with fractions, in that form and in those opened before it.
TEST_F(LaterVersions, ALearnedWholeNumberPropertyTakesLaterFractions) {
  auto panel = [](const char* form, const char* name, const char* size) {
    return std::string("VERSION 5.00\r\nObject = \"{X}#1.0#0\"; \"THREED32.OCX\"\r\nBegin VB.Form ") + form +
           " \r\n   Begin Threed.SSPanel " + name + " \r\n      FontSize        =   " + size +
           "\r\n   End\r\nEnd\r\n";
  };
  std::string one = panel("One", "pnlA", "12");
  one.insert(one.rfind("End\r\n"),
             "   Begin Threed.SSPanel pnlB \r\n      FontSize        =   9.75\r\n   End\r\n");
  ASSERT_TRUE(designer::OpenFormText(one, "/x/One.frm").ok);
  EXPECT_EQ(Read("One!pnlA", "FontSize"), "12");
  EXPECT_EQ(Read("One!pnlB", "FontSize"), "9.75");
  EXPECT_EQ(Saved(), one);
  // Across forms: the first learned a whole number, the second gives a fraction.
  designer::ResetDesigner();
  const std::string a = panel("A", "pnlA", "12"), b = panel("B", "pnlB", "8.25");
  ASSERT_TRUE(designer::OpenFormText(a, "/x/A.frm").ok);
  ASSERT_TRUE(designer::OpenFormText(b, "/x/B.frm").ok);
  EXPECT_EQ(Read("A!pnlA", "FontSize"), "12");
  EXPECT_EQ(Read("B!pnlB", "FontSize"), "8.25");
  const ScriptRun run = RunScript("A!pnlA.FontSize = 13.5");
  ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
  std::string expect = a;
  expect.replace(expect.find("=   12"), 6, "=   13.5");
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("A")), expect);
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("B")), b);
}

// A later form's scale follows its client area whether a script sets the
// client measure or the outer one, so that Undo Script, setting each back in
// turn, gives the scale back as the file had it.
TEST_F(LaterVersions, AScaleFollowsItsClientAreaSetEitherWay) {
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Logs \r\n"
      "   ClientHeight    =   5655\r\n"
      "   ClientLeft      =   3750\r\n"
      "   ClientTop       =   3195\r\n"
      "   ClientWidth     =   7695\r\n"
      "   ScaleHeight     =   377\r\n"
      "   ScaleMode       =   3  'Pixel\r\n"
      "   ScaleWidth      =   513\r\n"
      "End\r\n";
  const struct {
    const char *script, *scaleHeight;
  } cases[] = {
      {"Logs.ClientHeight = 1140", "76"},
      {"Logs.ClientHeight = 1140\r\nLogs.Height = 3000", "173"},
      {"Logs.Height = 3000\r\nLogs.ClientHeight = 1500", "100"},
  };
  // A form whose file lists no scale reads it from its client area: set to
  // what it reads, or set back by Undo Script, it gets no line.
  std::string unlisted = form;
  for (const char* line : {"   ScaleHeight     =   377\r\n", "   ScaleWidth      =   513\r\n"})
    unlisted.erase(unlisted.find(line), std::string_view(line).size());
  for (const std::string& text : {form, unlisted})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script + std::string(text == form ? " (scale listed)" : " (scale unlisted)"));
      designer::ResetDesigner();
      ASSERT_TRUE(designer::OpenFormText(text, "/x/Logs.frm").ok);
      const ScriptRun run = RunScript(c.script);
      ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
      EXPECT_EQ(Read("Logs", "ScaleHeight"), c.scaleHeight);
      ReplayJournal();
      EXPECT_EQ(Saved(), text);
    }
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFormText(unlisted, "/x/Logs.frm").ok);
  ASSERT_EQ(RunScript("Logs.ScaleHeight = 377\r\nLogs.ScaleWidth = Logs.ScaleWidth").errorFlag, 0);
  EXPECT_EQ(Saved(), unlisted);
}

// The scale moves from what the file gave it, so that a client measure set
// away and back (by a script, or by Undo Script after a far one) gives its
// number back to the last digit, in a unit of no whole number of twips too.
TEST_F(LaterVersions, AScaleComesBackToItsOwnNumber) {
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Logs \r\n"
      "   ClientHeight    =   14250\r\n"
      "   ClientLeft      =   60\r\n"
      "   ClientTop       =   345\r\n"
      "   ClientWidth     =   7695\r\n"
      "   ScaleHeight     =   251.354\r\n"
      "   ScaleMode       =   6  'Millimeter\r\n"
      "   ScaleWidth      =   135.731\r\n"
      "End\r\n";
  for (const char* script : {"Logs.ClientWidth = 1000\r\nLogs.ClientWidth = 333\r\nLogs.ClientWidth = 7695",
                             "Logs.ClientHeight = -170000000000000000000000000000000000000",
                             "Logs.ClientHeight = 1.5\r\nLogs.ClientWidth = 12345.5"}) {
    SCOPED_TRACE(script);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(form, "/x/Logs.frm").ok);
    const ScriptRun run = RunScript(script);
    ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
    if (std::string_view(script).find("= 7695") != std::string_view::npos) {
      EXPECT_EQ(Saved(), form);
    }
    ReplayJournal();
    EXPECT_EQ(Saved(), form);
  }
}

// A value its file gives that a script may not set otherwise (a negative
// size, as files written by hand hold) is put back by Undo Script after a
// script changed it, and the form saves as it was read.
TEST_F(LaterVersions, UndoPutsBackAValueAScriptMayNotSet) {
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   Begin VB.Label Label1 \r\n"
      "      Height          =   -25\r\n"
      "      Width           =   -15\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
  const ScriptRun run = RunScript("Label1.Height = 15\r\nLabel1.Width = 30\r\nLabel1.Width = -30");
  EXPECT_EQ(Read("Main!Label1", "Height"), "15");
  EXPECT_TRUE(std::any_of(run.events.begin(), run.events.end(), [](const Event& e) {
    return e.name == "refused";
  })) << "a script sets no other negative size";
  ReplayJournal();
  EXPECT_EQ(Read("Main!Label1", "Height"), "-25");
  EXPECT_EQ(Saved(), form);
}

// Names as long as the later designers give them load and save byte for byte;
// a script reaches such a control through Controls(i) and sets it; renaming it
// and Undo Script give its name back. Longer than those designers take is refused.
TEST_F(LaterVersions, LongNamesOfTheLaterDesignersLoadAndStay) {
  const std::string menu(65, 'm');
  const std::string text = "txtTheNumberOfTheCustomersAccountAtTheBankOfTheTown";  // 51
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   Begin VB.TextBox " +
      text +
      " \r\n"
      "      Left            =   120\r\n"
      "   End\r\n"
      "   Begin VB.Menu " +
      menu +
      " \r\n"
      "      Caption         =   \"&File\"\r\n"
      "   End\r\n"
      "End\r\n";
  const designer::Status s = designer::OpenFormText(form, "/x/Main.frm");
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(Saved(), form);
  EXPECT_EQ(Read("Main!" + text, "Name"), text);
  ScriptRun run = RunScript(
      "Dim c As Control\r\n"
      "c = Main.Controls(0)\r\n"
      "c.Left = 240\r\n"
      "MsgBox Len(c.Name)\r\n"
      "c.Name = \"txtShort\"\r\n"
      "MsgBox Main.Controls(1).Caption");
  ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
  EXPECT_EQ(run.messages, (std::vector<std::string>{"51", "&File"}));
  EXPECT_EQ(Read("Main!txtShort", "Left"), "240");
  // Undo Script gives the long name back, and the form is as it was loaded.
  ReplayJournal();
  EXPECT_EQ(Read("Main!" + text, "Left"), "120");
  EXPECT_EQ(Saved(), form);
  // VB3 keeps its own limit.
  designer::ResetDesigner();
  const designer::Status vb3 = designer::OpenFormText(
      "VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox " + text + " \r\n   End\r\nEnd\r\n", "/x/f.frm");
  EXPECT_FALSE(vb3.ok);
  EXPECT_NE(vb3.message.find("is longer than 41 characters"), std::string::npos) << vb3.message;
}

}  // namespace

namespace {

// Lines a change adds are spelled as the form's designer spells them: a Font
// block opened as that version (or the form's own blocks) opens one, with the
// form's character set; a value of a list with its name as a comment, in the
// form's own words when it has them; a value a comment calls True or False of
// a custom control as a boolean.
TEST_F(LaterVersions, AddedLinesAreSpelledAsTheFormsDesignerWritesThem) {
  const std::string guidFont =
      "   BeginProperty Font {0BE35203-8F91-11CE-9DE3-00AA004BB851} \r\n"
      "      Name            =   \"MS UI Gothic\"\r\n"
      "      Size            =   9\r\n"
      "      Charset         =   128\r\n"
      "      Weight          =   400\r\n"
      "      Underline       =   0   'False\r\n"
      "      Italic          =   0   'False\r\n"
      "      Strikethrough   =   0   'False\r\n"
      "   EndProperty\r\n";
  const std::string bareFont =
      "   BeginProperty Font \r\n"
      "      Name            =   \"Tahoma\"\r\n"
      "      Size            =   8.25\r\n"
      "      Charset         =   0\r\n"
      "      Weight          =   400\r\n"
      "      Underline       =   0   'False\r\n"
      "      Italic          =   0   'False\r\n"
      "      Strikethrough   =   0   'False\r\n"
      "   EndProperty\r\n";
  auto formOf = [](int version, const std::string& formLines, const std::string& labelLines) {
    const std::string lib = version == 2 ? "" : "VB.";
    return "VERSION " + std::to_string(version) + ".00\r\nBegin " + lib + "Form Main \r\n" + formLines +
           "   Begin " + lib + "Label lblA \r\n" + labelLines + "   End\r\n   Begin " + lib +
           "Label lblB \r\n      Caption         =   \"B\"\r\n   End\r\n" +
           (version == 2
                ? ""
                : "   Begin Threed.SSPanel pnlA \r\n      FloodShowPct    =   -1  'True\r\n   End\r\n") +
           "End\r\n";
  };
  const struct Case {
    const char* what;
    int version;
    std::string formLines, labelLines, script, expect;
  } cases[] = {
      {"VB4 opens a Font block with the font's class id", 4, "", "", "Main!lblB.FontBold = -1",
       "      BeginProperty Font {0BE35203-8F91-11CE-9DE3-00AA004BB851} \r\n"
       "         Name            =   \"MS Sans Serif\"\r\n"},
      {"VB6 opens one bare for its own controls", 5, "", "", "Main!lblB.FontBold = -1",
       "      Caption         =   \"B\"\r\n      BeginProperty Font \r\n"},
      {"a VB5 form whose blocks carry the class id gets one more so, with its character set", 5, guidFont, "",
       "Main!lblB.FontItalic = -1",
       "      BeginProperty Font {0BE35203-8F91-11CE-9DE3-00AA004BB851} \r\n"
       "         Name            =   \"MS UI Gothic\"\r\n"
       "         Size            =   9\r\n"
       "         Charset         =   128\r\n"},
      {"a bare form block gives a bare one", 5, bareFont, "", "Main!lblB.FontSize = 12",
       "      BeginProperty Font \r\n         Name            =   \"Tahoma\"\r\n         Size            =   "
       "12\r\n"},
      {"a value of a list carries its name", 5, "", "", "Main!lblB.Alignment = 2",
       "      Alignment       =   2  'Center\r\n"},
      {"a changed one too", 5, "", "      Alignment       =   1  'Right Justify\r\n",
       "Main!lblA.Alignment = 2", "      Alignment       =   2  'Center\r\n"},
      {"in the form's own words", 5, "", "      Alignment       =   2  'Zentriert\r\n",
       "Main!lblB.Alignment = 2",
       "      Alignment       =   2  'Zentriert\r\n      Caption         =   \"B\"\r\n"},
      {"VB6 form borders", 5, "", "", "Main.BorderStyle = 3", "   BorderStyle     =   3  'Fixed Dialog\r\n"},
      {"VB3 form borders", 2, "", "", "Main.BorderStyle = 3", "   BorderStyle     =   3  'Fixed Double\r\n"},
      {"VB3 lists too", 2, "", "", "Main!lblB.Alignment = 1",
       "      Alignment       =   1  'Right Justify\r\n"},
      {"a custom control's boolean", 5, "", "", "Main!pnlA.FloodShowPct = 0",
       "      FloodShowPct    =   0   'False\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    const std::string form = formOf(c.version, c.formLines, c.labelLines);
    const designer::Status s = designer::OpenFormText(form, "/x/Main.frm");
    ASSERT_TRUE(s.ok) << s.message;
    ASSERT_EQ(Saved(), form);
    const ScriptRun run = RunScript(c.script);
    ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
    const std::string out = Saved();
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
  }
}

}  // namespace

namespace {

struct FrameCase {
  const char* what;
  std::string cls, lines, menus;
  const char *left, *top, *width, *height;
};

std::string Vb6Form(const std::string& name, const FrameCase& c) {
  return "VERSION 5.00\r\nBegin VB." + c.cls + " " + name + " \r\n" + c.lines + c.menus + "End\r\n";
}

const std::string kCorner = "   ClientHeight    =   3195\r\n   ClientLeft      =   60\r\n";

// A VERSION 5.00 form's Left, Top, Width and Height are its window's, from the
// Client lines and the frame its BorderStyle, caption and menu bar give: the
// offsets the designer writes for a form at the screen's corner read as 0.
TEST_F(LaterVersions, AVb6FormsPlaceAndSizeComeFromItsClientAreaAndFrame) {
  auto client = [](const char* left, const char* top) {
    return std::string(
               "   Caption         =   \"Form1\"\r\n   ClientHeight    =   3195\r\n   ClientLeft      =   ") +
           left + "\r\n   ClientTop       =   " + top + "\r\n   ClientWidth     =   4680\r\n";
  };
  const std::string noTitle =
      "   ClientHeight    =   3195\r\n   ClientLeft      =   45\r\n   ClientTop       =   45\r\n"
      "   ClientWidth     =   4680\r\n   ControlBox      =   0   'False\r\n   MaxButton       =   0   "
      "'False\r\n"
      "   MinButton       =   0   'False\r\n";
  const std::string menu = "   Begin VB.Menu mnuFile \r\n      Caption         =   \"&File\"\r\n   End\r\n";
  const std::string hiddenMenu =
      "   Begin VB.Menu mnuPopup \r\n      Caption         =   \"Popup\"\r\n      Visible         =   0   "
      "'False\r\n   End\r\n";
  const std::vector<FrameCase> cases = {
      {"sizable", "Form", client("60", "345"), "", "0", "0", "4800", "3600"},
      {"fixed single", "Form", "   BorderStyle     =   1  'Fixed Single\r\n" + client("45", "330"), "", "0",
       "0", "4770", "3570"},
      {"fixed dialog", "Form", "   BorderStyle     =   3  'Fixed Dialog\r\n" + client("45", "330"), "", "0",
       "0", "4770", "3570"},
      {"fixed dialog without title bar", "Form", "   BorderStyle     =   3  'Fixed Dialog\r\n" + noTitle, "",
       "0", "0", "4770", "3285"},
      {"no border", "Form", "   BorderStyle     =   0  'None\r\n" + client("0", "0"), "", "0", "0", "4680",
       "3195"},
      {"fixed tool window", "Form", "   BorderStyle     =   4  'Fixed ToolWindow\r\n" + client("45", "285"),
       "", "0", "0", "4770", "3525"},
      {"sizable tool window", "Form",
       "   BorderStyle     =   5  'Sizable ToolWindow\r\n" + client("60", "300"), "", "0", "0", "4800",
       "3555"},
      {"a menu bar", "Form", client("165", "735"), menu, "105", "105", "4800", "3885"},
      {"only hidden menus", "Form", client("60", "345"), hiddenMenu, "0", "0", "4800", "3600"},
      {"an MDI form", "MDIForm", client("165", "450"), "", "105", "105", "4800", "3600"},
      {"the defaults", "Form", "", "", "-60", "-345", "7200", "5415"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    const std::string form = Vb6Form("Main", c);
    ASSERT_TRUE(designer::OpenFormText(form, "/x/Main.frm").ok);
    EXPECT_EQ(Read("Main", "Left"), c.left);
    EXPECT_EQ(Read("Main", "Top"), c.top);
    EXPECT_EQ(Read("Main", "Width"), c.width);
    EXPECT_EQ(Read("Main", "Height"), c.height);
  }
}

// A script that moves and sizes every form changes only their Client lines
// (and a scale that follows the client area), reads back what it wrote, and
// Undo Script gives back the files as they were.
TEST_F(LaterVersions, MovingAndSizingVb6FormsChangesOnlyTheirClientLines) {
  const std::string a =
      "VERSION 5.00\r\n"
      "Begin VB.Form frmA \r\n"
      "   BorderStyle     =   3  'Fixed Dialog\r\n"
      "   Caption         =   \"A\"\r\n"
      "   ClientHeight    =   3195\r\n"
      "   ClientLeft      =   45\r\n"
      "   ClientTop       =   330\r\n"
      "   ClientWidth     =   4680\r\n"
      "   ScaleHeight     =   3195\r\n"
      "   ScaleWidth      =   4680\r\n"
      "End\r\n";
  const std::string b =
      "VERSION 5.00\r\n"
      "Begin VB.Form frmB \r\n"
      "   Caption         =   \"B\"\r\n"
      "   ClientHeight    =   3000\r\n"
      "   ClientLeft      =   165\r\n"
      "   ClientTop       =   735\r\n"
      "   ClientWidth     =   4500\r\n"
      "   ScaleHeight     =   200\r\n"
      "   ScaleMode       =   3  'Pixel\r\n"
      "   ScaleWidth      =   300\r\n"
      "   Begin VB.Menu mnuFile \r\n"
      "      Caption         =   \"&File\"\r\n"
      "   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(a, "/x/frmA.frm").ok);
  ASSERT_TRUE(designer::OpenFormText(b, "/x/frmB.frm").ok);
  const ScriptRun run = RunScript(
      "Dim i As Variant\r\n"
      "For i = 0 To Forms.Count - 1\r\n"
      "  Forms(i).Left = Forms(i).Left + 150\r\n"
      "  Forms(i).Top = 300\r\n"
      "  Forms(i).Width = Forms(i).Width + 15\r\n"
      "  Forms(i).Height = 4005\r\n"
      "  MsgBox Forms(i).Left & \" \" & Forms(i).Top & \" \" & Forms(i).Width & \" \" & Forms(i).Height\r\n"
      "Next");
  ASSERT_EQ(run.errorFlag, 0) << (run.messages.empty() ? "" : run.messages.back());
  EXPECT_EQ(run.messages, (std::vector<std::string>{"150 300 4785 4005", "255 300 4635 4005"}));
  auto replaced = [](std::string s, const std::vector<std::pair<std::string, std::string>>& lines) {
    for (const auto& [from, to] : lines) s.replace(s.find(from), from.size(), to);
    return s;
  };
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("frmA")),
            replaced(a, {{"ClientHeight    =   3195", "ClientHeight    =   3630"},
                         {"ClientLeft      =   45", "ClientLeft      =   195"},
                         {"ClientTop       =   330", "ClientTop       =   630"},
                         {"ClientWidth     =   4680", "ClientWidth     =   4695"},
                         {"ScaleHeight     =   3195", "ScaleHeight     =   3630"},
                         {"ScaleWidth      =   4680", "ScaleWidth      =   4695"}}));
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("frmB")),
            replaced(b, {{"ClientHeight    =   3000", "ClientHeight    =   3315"},
                         {"ClientLeft      =   165", "ClientLeft      =   315"},
                         {"ClientTop       =   735", "ClientTop       =   930"},
                         {"ClientWidth     =   4500", "ClientWidth     =   4515"},
                         {"ScaleHeight     =   200", "ScaleHeight     =   221"},
                         {"ScaleWidth      =   300", "ScaleWidth      =   301"}}));
  ReplayJournal();
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("frmA")), a);
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("frmB")), b);
  // A size the frame cannot hold is refused, as the designer refuses what a form cannot hold.
  const ScriptRun small = RunScript("frmA.Height = 100");
  EXPECT_TRUE(std::any_of(small.events.begin(), small.events.end(),
                          [](const Event& e) { return e.name == "refused"; }));
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("frmA")), a);
}

}  // namespace

namespace {

class LaterSideTexts : public FolderTest {
 protected:
  static void Set(const std::string& path, const char* prop, const std::string& text) {
    const ControlRef r = designer::FindByPath(path);
    ASSERT_NE(r, 0u) << path;
    const std::int16_t p = FindProperty(r, prop);
    ASSERT_GE(p, 0) << prop;
    HostSetProperty(r, static_cast<std::uint16_t>(p), reinterpret_cast<std::uintptr_t>(text.c_str()));
  }
  static std::string Get(const std::string& path, const char* prop) {
    return designer::PropertyAsText(designer::FindByPath(path), prop).value_or("(none)");
  }
};

std::string Length32(std::string_view bytes) {
  std::string b;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((bytes.size() >> (8 * i)) & 0xFF));
  return b + std::string(bytes);
}

const std::string kLines = "First line\r\nSecond line";  // 23 bytes

// Texts the later designers keep in the side file read as their texts: a text
// box's several lines behind a one-byte length, a long caption or tip behind a
// 32-bit one, a rich text box's TextRTF as its bytes. A script that reads them
// and writes them back changes nothing; new texts go where those designers put
// them, with the length they give them, and read back after a reload.
TEST_F(LaterSideTexts, TextsKeptInTheSideFileReadAndWriteWithTheirLengths) {
  const std::string caption(140, 'c');
  const std::string rtf = "{\\rtf1\\ansi Hello}";
  // 0000: a picture's blob; 0008: the text box's lines; 0020: the caption; 00B0: the tip; 00B9: the RTF.
  const std::string frx = Length32("kept") + static_cast<char>(kLines.size()) + kLines + Length32(caption) +
                          Length32("a tip") + Length32(rtf);
  ASSERT_EQ(frx.size(), 0xB9u + 4 + rtf.size());
  const std::string form =
      "VERSION 5.00\r\n"
      "Object = \"{3B7C8863-D78F-101B-B9B5-04021C009402}#1.2#0\"; \"RICHTX32.OCX\"\r\n"
      "Begin VB.Form Main \r\n"
      "   Caption         =   \"Main\"\r\n"
      "   Icon            =   \"Main.frx\":0000\r\n"
      "   Begin VB.TextBox txtNotes \r\n"
      "      MultiLine       =   -1  'True\r\n"
      "      Text            =   \"Main.frx\":0008\r\n"
      "   End\r\n"
      "   Begin VB.Label lblLong \r\n"
      "      Caption         =   $\"Main.frx\":0020\r\n"
      "      ToolTipText     =   $\"Main.frx\":00B0\r\n"
      "   End\r\n"
      "   Begin RichTextLib.RichTextBox rtfBox \r\n"
      "      TextRTF         =   $\"Main.frx\":00B9\r\n"
      "   End\r\n"
      "End\r\n";
  const std::string pm = Write("Main.frm", form);
  Write("Main.frx", frx);
  ASSERT_TRUE(designer::OpenFiles({pm}).ok);
  EXPECT_TRUE(designer::LoadNotes().empty()) << designer::LoadNotes()[0];
  EXPECT_EQ(Get("Main!txtNotes", "Text"), kLines);
  EXPECT_EQ(Get("Main!lblLong", "Caption"), caption);
  EXPECT_EQ(Get("Main!lblLong", "ToolTipText"), "a tip");
  EXPECT_EQ(Get("Main!rtfBox", "TextRTF"), rtf);
  // Read and written back: nothing changes.
  const ScriptRun run = RunScript(
      "Main!txtNotes.Text = Main!txtNotes.Text\r\nMain!lblLong.ToolTipText = Main!lblLong.ToolTipText\r\n"
      "Main!rtfBox.TextRTF = Main!rtfBox.TextRTF");
  ASSERT_EQ(run.errorFlag, 0);
  EXPECT_TRUE(designer::ChangedForms().empty());
  // New texts: each as its designer keeps it.
  const std::string longText(300, 't');
  const std::string shortRtf = "{\\rtf1 Bye}";
  Set("Main!txtNotes", "Text", longText);
  Set("Main!lblLong", "Caption", "Short again");
  Set("Main!lblLong", "ToolTipText", kLines);
  Set("Main!rtfBox", "TextRTF", shortRtf);
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
  std::string want = form;
  auto replace = [&want](const std::string& from, const std::string& to) {
    const std::size_t p = want.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    want.replace(p, from.size(), to);
  };
  const std::size_t end = frx.size();
  char hex[3][8];
  std::snprintf(hex[0], sizeof hex[0], "%04zX", end);
  std::snprintf(hex[1], sizeof hex[1], "%04zX", end + 3 + longText.size());
  std::snprintf(hex[2], sizeof hex[2], "%04zX", end + 3 + longText.size() + 4 + kLines.size());
  replace("Text            =   \"Main.frx\":0008", std::string("Text            =   \"Main.frx\":") + hex[0]);
  replace("Caption         =   $\"Main.frx\":0020", "Caption         =   \"Short again\"");
  replace("ToolTipText     =   $\"Main.frx\":00B0",
          std::string("ToolTipText     =   $\"Main.frx\":") + hex[1]);
  replace("TextRTF         =   $\"Main.frx\":00B9",
          std::string("TextRTF         =   $\"Main.frx\":") + hex[2]);
  EXPECT_EQ(Read(pm), want);
  // 255 bytes and more: 0xFF and a 16-bit length.
  EXPECT_EQ(Read(dir_ / "Main.frx"), frx + "\xFF" + std::string(1, static_cast<char>(300 & 0xFF)) +
                                         std::string(1, 300 >> 8) + longText + Length32(kLines) +
                                         Length32(shortRtf));
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({pm}).ok);
  EXPECT_TRUE(designer::LoadNotes().empty());
  EXPECT_EQ(Get("Main!txtNotes", "Text"), longText);
  EXPECT_EQ(Get("Main!lblLong", "ToolTipText"), kLines);
  EXPECT_EQ(Get("Main!rtfBox", "TextRTF"), shortRtf);
}

// A reference that holds no text where it points is noted by name and reads
// as the default; its line is kept as it is.
TEST_F(LaterSideTexts, AReferenceThatHoldsNoTextIsNoted) {
  const struct {
    const char* what;
    std::string line, frx, note;
  } cases[] = {
      {"a one-byte length past the end", "      Text            =   \"Main.frx\":0000\r\n",
       std::string(1, '\x30') + "short",
       "txtA.Text refers to Main.frx:0000, which cannot be read as a text (it gives 48 bytes where the file "
       "holds 5)"},
      {"a 16-bit length cut short", "      Text            =   \"Main.frx\":0000\r\n", "\xFF\x01",
       "txtA.Text refers to Main.frx:0000, which cannot be read as a text (its 16-bit length runs past the "
       "end of the file)"},
      {"a 32-bit length past the end", "      Text            =   $\"Main.frx\":0000\r\n",
       Length32("x").substr(0, 3),
       "txtA.Text refers to Main.frx:0000, which cannot be read as a text (its 32-bit length runs past the "
       "end of the file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    const std::string form =
        "VERSION 5.00\r\nBegin VB.Form Main \r\n   Begin VB.TextBox txtA \r\n" + c.line + "   End\r\nEnd\r\n";
    const std::string pm = Write("Main.frm", form);
    Write("Main.frx", c.frx);
    ASSERT_TRUE(designer::OpenFiles({pm}).ok);
    const std::vector<std::string> notes = designer::LoadNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    EXPECT_EQ(Get("Main!txtA", "Text"), "");
    EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), form);
  }
}

}  // namespace
