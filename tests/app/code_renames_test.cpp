// Renames carried into the code of a project: the places reported, rewritten
// with --rename-code, refused whole, and given back by Undo Script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/code_renames.h"
#include "app/designer_window.h"
#include "app/runner.h"
#include "designer/designer.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "support/fixture.h"
#include "support/script_harness.h"
#include "undo/journal.h"

namespace {

// Ends every line with eol, the last one too, so two results can be joined with + and the second
// starts on a fresh line. The fixture relies on it when it writes kDescription + kMainCode as one
// file.
std::string Crlf(std::initializer_list<const char*> lines, const char* eol = "\r\n") {
  std::string s;
  for (const char* l : lines) s += std::string(l) + eol;
  return s;
}

const std::string kDescription = Crlf({
    "VERSION 5.00",
    "Begin VB.Form frmMain ",
    "   Caption         =   \"Main\"",
    "   ClientHeight    =   3000",
    "   ClientLeft      =   60",
    "   ClientTop       =   345",
    "   ClientWidth     =   4000",
    "   Begin VB.TextBox txtName ",
    "      Height          =   285",
    "      Left            =   120",
    "      TabIndex        =   3",
    "      Top             =   900",
    "      Width           =   1215",
    "   End",
    "   Begin VB.CommandButton cmdTool ",
    "      Caption         =   \"B\"",
    "      Height          =   375",
    "      Index           =   1",
    "      Left            =   1440",
    "      TabIndex        =   2",
    "      Top             =   480",
    "      Width           =   1215",
    "   End",
    "   Begin VB.CommandButton cmdTool ",
    "      Caption         =   \"A\"",
    "      Height          =   375",
    "      Index           =   0",
    "      Left            =   120",
    "      TabIndex        =   1",
    "      Top             =   480",
    "      Width           =   1215",
    "   End",
    "   Begin VB.CommandButton cmdOK ",
    "      Caption         =   \"OK\"",
    "      Height          =   375",
    "      Left            =   120",
    "      TabIndex        =   0",
    "      Top             =   120",
    "      Width           =   1215",
    "   End",
    "End",
});

// Holds the cases a plain text replacement would get wrong: a local variable that shadows txtName,
// the old name inside a string and a comment, a use on a continued line, an event procedure's
// name, and Me!txtName, which means the control even though a local of that name exists in the
// other procedure.
const std::string kMainCode = Crlf({
    "Attribute VB_Name = \"frmMain\"",
    "Option Explicit",
    "Private Sub cmdOK_Click()",
    "    Dim txtName As String      ' shadows the text box",
    "    txtName = \"x\"",
    "    cmdOK.Caption = \"cmdOK pressed\" ' cmdOK",
    "    MsgBox \"Total: \" & _",
    "        cmdOK.Tag",
    "    frmOrders.Show",
    "End Sub",
    "Private Sub cmdTool_Click(Index As Integer)",
    "    cmdTool(Index).Enabled = False",
    "    Me!txtName.Text = \"\"",
    "End Sub",
});

// What kMainCode becomes under kScript. The local txtName, the string "cmdOK pressed" and the
// comment after it keep the old spelling, while Me!txtName turns into Me!txtFirst.
const std::string kMainCodeRenamed = Crlf({
    "Attribute VB_Name = \"frmMain\"",
    "Option Explicit",
    "Private Sub btnOK_Click()",
    "    Dim txtName As String      ' shadows the text box",
    "    txtName = \"x\"",
    "    btnOK.Caption = \"cmdOK pressed\" ' cmdOK",
    "    MsgBox \"Total: \" & _",
    "        btnOK.Tag",
    "    frmSales.Show",
    "End Sub",
    "Private Sub btnTool_Click(Index As Integer)",
    "    btnTool(Index).Enabled = False",
    "    Me!txtFirst.Text = \"\"",
    "End Sub",
});

const std::string kOrders = Crlf({
    "VERSION 5.00",
    "Begin VB.Form frmOrders ",
    "   Caption         =   \"Orders\"",
    "   ClientHeight    =   3000",
    "   ClientLeft      =   60",
    "   ClientTop       =   345",
    "   ClientWidth     =   4000",
    "End",
    "Attribute VB_Name = \"frmOrders\"",
    "Option Explicit",
    "Private Sub Form_Load()",
    "    frmMain.cmdOK.Enabled = False",
    "    Me.Caption = \"frmOrders\"",
    "End Sub",
});

// A module written with line feeds alone keeps them.
const std::string kModule = Crlf({"Attribute VB_Name = \"modMain\"", "Sub Main()", "    frmOrders.Show",
                                  "    frmMain!cmdOK.Enabled = True", "End Sub"},
                                 "\n");
// Built with the same bare line feeds as kModule, so a rewrite that changed the line ends would
// fail the comparison as surely as a wrong name.
const std::string kModuleRenamed = Crlf({"Attribute VB_Name = \"modMain\"", "Sub Main()", "    frmSales.Show",
                                         "    frmMain!btnOK.Enabled = True", "End Sub"},
                                        "\n");

// Five renames that make four new names, since both elements of cmdTool move to btnTool one after
// the other. The reports then speak of the control array as a whole and list each place in the
// code once.
const std::string kScript =
    "frmMain!cmdOK.Name = \"btnOK\"\r\n"
    "frmMain!cmdTool(0).Name = \"btnTool\"\r\n"
    "frmMain!cmdTool(1).Name = \"btnTool\"\r\n"
    "frmMain!txtName.Name = \"txtFirst\"\r\n"
    "frmOrders.Name = \"frmSales\"\r\n";

// Gives each test a project of two forms and one module in a temporary folder, and runs scripts
// over it through RunBatch. Tests that run several cases must put back the files an earlier case
// may have written, because SetUp comes once per test and not once per case.
class CodeRenames : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    project_ = Write("Orders.vbp",
                     "Type=Exe\r\nForm=frmMain.frm\r\nForm=frmOrders.frm\r\nModule=modMain; modMain.bas\r\n");
    Write("frmMain.frm", kDescription + kMainCode);
    Write("frmOrders.frm", kOrders);
    Write("modMain.bas", kModule);
  }
  // A run leaves the profile read-only (it belongs to the interactive editor); the tests after these write
  // it.
  void TearDown() override {
    SetProfileReadOnly(false);
    FolderTest::TearDown();
  }

  // The exit status of a run with all it printed. Errors are kept apart from output because the
  // rename reports are looked for in err, while diffs and check results are looked for in out.
  struct Result {
    int status;
    std::string out, err, trace;
  };
  // Takes the options by value, so a test can reuse its own copy for another run. The script,
  // forms and trace fields are overwritten here; whatever a caller set in them is lost.
  Result Run(RunOptions o, const std::string& script = kScript) {
    o.script = Write("rename.qmk", script);
    o.forms = {project_};
    o.trace = (dir_ / "trace.jsonl").string();
    // Temporary files stand in for the two streams and vanish when closed, so both must be read
    // before the fclose calls below.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // A braced list is evaluated from left to right, so RunBatch has finished before either stream
    // is read. The same values passed as function arguments would have no such order.
    Result r{RunBatch(o, out, err), ReadAll(out), ReadAll(err), ""};
    std::fclose(out);
    std::fclose(err);
    r.trace = Read(dir_ / "trace.jsonl");
    return r;
  }
  std::string File(const char* name) const { return Read(dir_ / name); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::string project_;
};

// Without renameCode the run still writes the forms, but the code is only reported on. Both halves
// are checked: the messages with their positions, and then the bytes of the code.
TEST_F(CodeRenames, EveryPlaceIsReportedWithFileAndLineAndNothingOfTheCodeChanges) {
  RunOptions o;
  o.write = true;
  const Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  const std::string main = Path("frmMain.frm");
  // Thirteen places, two of them left alone because they belong to the local variable. Lines count
  // from the top of the file, description included, and a column starts at 1 and points at the
  // name itself: in "    Me!txtName" the control's name begins at column 8, not at Me in column 5.
  const std::vector<std::string> expected = {
      main +
          ":44:13: event procedure cmdOK_Click still uses the old name of control frmMain!cmdOK, now btnOK",
      main + ":45:9: reference txtName is left as it is: it declares the local variable txtName of line 45",
      main + ":46:5: reference txtName is left as it is: it means the local variable txtName of line 45",
      main + ":47:5: reference cmdOK still uses the old name of control frmMain!cmdOK, now btnOK",
      main + ":49:9: reference cmdOK still uses the old name of control frmMain!cmdOK, now btnOK",
      main + ":50:5: reference frmOrders still uses the old name of form frmOrders, now frmSales",
      main +
          ":52:13: event procedure cmdTool_Click still uses the old name of control array frmMain!cmdTool, "
          "now btnTool",
      main + ":53:5: reference cmdTool still uses the old name of control array frmMain!cmdTool, now btnTool",
      main + ":54:8: reference Me!txtName still uses the old name of control frmMain!txtName, now txtFirst",
      Path("frmOrders.frm") +
          ":9:22: the form's attribute VB_Name still uses the old name of form frmOrders, now frmSales",
      Path("frmOrders.frm") +
          ":12:13: reference frmMain.cmdOK still uses the old name of control frmMain!cmdOK, now btnOK",
      Path("modMain.bas") +
          ":3:5: reference frmOrders still uses the old name of form frmOrders, now frmSales",
      Path("modMain.bas") +
          ":4:13: reference frmMain!cmdOK still uses the old name of control frmMain!cmdOK, now btnOK",
  };
  // The added line feed pins the end of each message, so a report with further words after the
  // expected ones does not match.
  for (const std::string& line : expected)
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
  EXPECT_NE(
      r.trace.find("{\"event\":\"code-reference\",\"file\":\"" + main +
                   "\",\"line\":44,\"column\":13,\"what\":\"event procedure cmdOK_Click\",\"old\":\"cmdOK\","
                   "\"new\":\"btnOK\",\"action\":\"reported\"}"),
      std::string::npos)
      << r.trace;
  // The forms' descriptions take the new names; their code and the module stay as they were.
  EXPECT_NE(File("frmMain.frm").find("Begin VB.CommandButton btnOK "), std::string::npos);
  EXPECT_EQ(File("frmMain.frm").substr(File("frmMain.frm").find("Attribute VB_Name")), kMainCode);
  // Compares only what follows the description. The first "End" directly before a line break
  // closes the form, and the 5 skips those three letters and the two line-end characters; the
  // Begin line above it has changed to frmSales.
  EXPECT_EQ(File("frmOrders.frm").substr(File("frmOrders.frm").find("End\r\n") + 5),
            kOrders.substr(kOrders.find("End\r\n") + 5));
  EXPECT_EQ(File("modMain.bas"), kModule);
}

TEST_F(CodeRenames, RenameCodeRewritesOnlyTheNamesAndUndoGivesEveryByteBack) {
  struct Case {
    int replay;
    bool renamed;
  };
  // The replay count says how often the journal is replayed after the script: none leaves the
  // renames in place, one undoes them, two undo and redo them. Odd counts must therefore end with
  // the original bytes.
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.replay);
    // The pass before may have saved renamed files, in which the script would no longer find
    // cmdOK, so each pass starts from fresh ones.
    Write("frmMain.frm", kDescription + kMainCode);
    Write("frmOrders.frm", kOrders);
    Write("modMain.bas", kModule);
    RunOptions o;
    o.write = true;
    o.renameCode = true;
    o.replay = c.replay;
    const Result r = Run(o);
    ASSERT_EQ(r.status, RunOk) << r.err;
    const std::string main = File("frmMain.frm");
    if (c.renamed) {
      EXPECT_EQ(main.substr(main.find("Attribute VB_Name")), kMainCodeRenamed);
      EXPECT_EQ(File("modMain.bas"), kModuleRenamed);
      // Each pair replaces the first match only, and carries enough of its surroundings to hit the
      // right one. The Caption strings are not among the pairs, so they are expected to stay
      // frmOrders.
      std::string orders = kOrders;
      for (auto [from, to] : {std::pair{"Form frmOrders", "Form frmSales"},
                              std::pair{"VB_Name = \"frmOrders\"", "VB_Name = \"frmSales\""},
                              std::pair{"frmMain.cmdOK", "frmMain.btnOK"}})
        orders.replace(orders.find(from), std::string(from).size(), to);
      EXPECT_EQ(File("frmOrders.frm"), orders);
      EXPECT_NE(r.err.find(Path("frmMain.frm") + ":44:13: event procedure cmdOK_Click now uses btnOK"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.trace.find("\"action\":\"rewritten\""), std::string::npos);
    } else {
      EXPECT_EQ(main, kDescription + kMainCode);
      EXPECT_EQ(File("frmOrders.frm"), kOrders);
      EXPECT_EQ(File("modMain.bas"), kModule);
    }
  }
}

// The later designers' project names its startup form and its icon form by
// name: a renamed form is reported there, rewritten with --rename-code (the
// rest of the line as it was), and given back by Undo Script.
TEST_F(CodeRenames, TheProjectsStartupFormTakesTheNewName) {
  // Startup differs from the form's name in letter case and IconForm has spaces around its equals
  // sign; both must still be recognised. Title holds the same word but is free text, so it has to
  // stay, as do the file names on the Form lines.
  const std::string vbp =
      "Type=Exe\r\nForm=frmMain.frm\r\nForm=frmOrders.frm\r\nModule=modMain; modMain.bas\r\n"
      "Startup=\"FRMORDERS\"\r\nIconForm = \"frmOrders\"\r\nTitle=\"frmOrders\"\r\n";
  std::string renamed = vbp;
  for (const char* from : {"FRMORDERS", "= \"frmOrders"}) {
    // The second pattern includes the equals sign, space and quote so that it matches IconForm and
    // not Title, which has no space there. Those three characters are then skipped, leaving the 9
    // letters of the old name to be replaced.
    const std::size_t at = renamed.find(from) + (from[0] == '=' ? 3 : 0);
    renamed.replace(at, 9, "frmSales");
  }
  for (const int replay : {0, 1}) {
    for (const bool rewrite : {false, true}) {
      SCOPED_TRACE(std::to_string(replay) + (rewrite ? " rewrite" : " report"));
      Write("Orders.vbp", vbp);
      Write("frmMain.frm", kDescription + kMainCode);
      Write("frmOrders.frm", kOrders);
      RunOptions o;
      o.write = true;
      o.renameCode = rewrite;
      o.replay = replay;
      const Result r = Run(o);
      ASSERT_EQ(r.status, RunOk) << r.err;
      // The message is the same with and without a replay: it tells what the script's renames did,
      // even if Undo Script then takes the rewrite back. Column 10 is the first letter after the
      // nine characters of Startup=".
      EXPECT_NE(
          r.err.find(project_ + ":5:10: the project's Startup " +
                     (rewrite ? std::string("now uses frmSales")
                              : std::string("still uses the old name of form frmOrders, now frmSales"))),
          std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(project_ + ":6:13: the project's IconForm"), std::string::npos) << r.err;
      // The project file differs from the original in just one of the four combinations, a rewrite
      // that was not undone.
      EXPECT_EQ(File("Orders.vbp"), rewrite && replay == 0 ? renamed : vbp);
    }
  }
}

// The modules the rewrite changes are shown, counted and copied with the forms.
TEST_F(CodeRenames, DiffCheckAndOutTakeTheModulesAlong) {
  // The runs in this test share one set of files with no fresh copy between them. That works only
  // because diff, check and out leave the sources as they are; had one saved, the next script
  // would look for cmdOK in vain.
  RunOptions diff;
  diff.diff = true;
  diff.renameCode = true;
  Result r = Run(diff);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_NE(r.out.find("--- " + Path("modMain.bas") + "\n+++ " + Path("modMain.bas") + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n-    frmMain!cmdOK.Enabled = True\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n+    frmMain!btnOK.Enabled = True\n"), std::string::npos) << r.out;

  RunOptions check;
  check.check = true;
  check.renameCode = true;
  // The rename and its reverse cancel out, so check must compare the final bytes and not count the
  // renames made.
  r = Run(check, "frmMain!cmdOK.Name = \"btnOK\"\r\nfrmMain!btnOK.Name = \"cmdOK\"\r\n");
  EXPECT_EQ(r.status, RunOk) << r.out << r.err;  // renamed back: nothing would change
  r = Run(check);
  EXPECT_EQ(r.status, RunCheckChanged);
  EXPECT_NE(r.out.find(Path("modMain.bas") + ": would be changed\n"), std::string::npos) << r.out;

  RunOptions out;
  out.outDir = Path("out");
  out.renameCode = true;
  r = Run(out);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Read(dir_ / "out" / "modMain.bas"), kModuleRenamed);
  EXPECT_EQ(File("modMain.bas"), kModule);
}

// --each runs a project's forms one at a time: a run reads the forms it has not
// opened for their code as it reads the modules, and each run builds on what the
// runs before it changed.
TEST_F(CodeRenames, EachRunOfAProjectReadsItsOtherFormsAndBuildsOnTheRunsBefore) {
  // The same script runs for both forms, and each run has only one of them open. It therefore asks
  // for a name before changing it, where naming frmMain!cmdOK outright would fail in the run of
  // frmOrders.
  const std::string script =
      "Dim i As Variant\r\nDim c As Control\r\n"
      "For i = 0 To Controls.Count - 1\r\n"
      "  c = Controls(i)\r\n"
      "  If c.Name = \"cmdOK\" Then c.Name = \"btnOK\"\r\n"
      "Next\r\n"
      "If Forms(0).Name = \"frmOrders\" Then Forms(0).Name = \"frmSales\"\r\n";
  // Replaces every match of each pair, in order. The search resumes one character after the last
  // hit, so a new text must not contain the old one beyond its first character, or the loop would
  // never end.
  auto replaced = [](std::string text, std::initializer_list<std::pair<const char*, const char*>> changes) {
    for (const auto& [from, to] : changes)
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
        text.replace(at, std::string(from).size(), to);
    return text;
  };
  for (const int replay : {0, 1}) {
    SCOPED_TRACE(replay);
    Write("frmMain.frm", kDescription + kMainCode);
    Write("frmOrders.frm", kOrders);
    Write("modMain.bas", kModule);
    RunOptions o;
    o.each = true;
    o.write = true;
    o.renameCode = true;
    o.replay = replay;
    const Result r = Run(o, script);
    ASSERT_EQ(r.status, RunOk) << r.err;
    if (replay == 1) {
      EXPECT_EQ(File("frmMain.frm"), kDescription + kMainCode);
      EXPECT_EQ(File("frmOrders.frm"), kOrders);
      EXPECT_EQ(File("modMain.bas"), kModule);
      continue;
    }
    // Both runs leave their mark on this file: its own run renames cmdOK, and the run of frmOrders
    // changes frmOrders.Show. The patterns carry leading spaces or neighbouring words so that the
    // string and the comment naming cmdOK stay untouched.
    EXPECT_EQ(File("frmMain.frm"),
              replaced(kDescription + kMainCode, {{"CommandButton cmdOK", "CommandButton btnOK"},
                                                  {"cmdOK_Click", "btnOK_Click"},
                                                  {"    cmdOK.", "    btnOK."},
                                                  {"        cmdOK.Tag", "        btnOK.Tag"},
                                                  {"frmOrders.Show", "frmSales.Show"}}));
    EXPECT_EQ(File("frmOrders.frm"), replaced(kOrders, {{"Form frmOrders", "Form frmSales"},
                                                        {"VB_Name = \"frmOrders\"", "VB_Name = \"frmSales\""},
                                                        {"frmMain.cmdOK", "frmMain.btnOK"}}));
    // One line of the module comes from each run. If a run started from the module as first read,
    // the other run's change would be missing.
    EXPECT_EQ(File("modMain.bas"), kModuleRenamed);
  }
}

// A single place that cannot take its new name stops the whole save. The forms' descriptions keep
// their old names as well, although write is set and the renames themselves were possible.
TEST_F(CodeRenames, ARewriteThatCannotBeMadeWritesNothing) {
  // A line of frmOrders just short of the longest a code line may hold.
  std::string longLine = "    frmMain.cmdOK.Tag = \"";
  // Pads the line to 1020 characters and closes the string, which makes 1021. Replacing cmdOK with
  // btnOKAgain adds 5, giving the 1026 of the expected message against a limit of 1023.
  longLine += std::string(1020 - longLine.size(), 'x') + "\"";
  std::string longOrders = kOrders;
  longOrders.insert(longOrders.find("End Sub"), longLine + "\r\n");
  struct Case {
    const char* name;
    std::string script, orders, message;
  };
  const std::vector<Case> cases = {
      {"the new name is a parameter where the old one is used",
       "frmMain!cmdTool(0).Name = \"Index\"\r\nfrmMain!cmdTool(1).Name = \"Index\"\r\n", kOrders,
       Path("frmMain.frm") +
           ":53:5: reference cmdTool cannot take the new name Index of control array "
           "frmMain!cmdTool: Index is already declared there, as the parameter of line 52; no code "
           "was rewritten"},
      {"a line would grow too long", "frmMain!cmdOK.Name = \"btnOKAgain\"\r\n", longOrders,
       Path("frmOrders.frm") +
           ":14:13: reference frmMain.cmdOK cannot take the new name btnOKAgain of control "
           "frmMain!cmdOK: the line would be 1026 characters long, more than the 1023 a code line "
           "may hold; no code was rewritten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only this file differs between the cases. The other two are not written again, since the
    // checks below require the case before to have left them alone.
    Write("frmOrders.frm", c.orders);
    RunOptions o;
    o.write = true;
    o.renameCode = true;
    const Result r = Run(o, c.script);
    EXPECT_EQ(r.status, RunScriptError) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(File("frmMain.frm"), kDescription + kMainCode);
    EXPECT_EQ(File("frmOrders.frm"), c.orders);
    EXPECT_EQ(File("modMain.bas"), kModule);
  }
}

// The designer's own runs: Options > Environment > Rename in Code (kept in
// quilmark.ini) asks for the rewrite; after the run a message names the count and
// offers the list; Undo Script and Redo Script take the code back and again.
TEST_F(CodeRenames, TheDesignersRunRewritesAsTheEnvironmentSaysAndUndoTakesItBack) {
  struct Case {
    const char* ini;
    const char* message;
    bool rewritten;
  };
  const Case cases[] = {
      {"[Quilmark]\r\nRenameCode=1\r\n",
       "Of the 13 places in the code that name the renamed controls and forms, 11 now use the new name and 2 "
       "are "
       "left as they are.\n\nShow the list?",
       true},
      {"[Quilmark]\r\n",
       "The code still names the renamed controls and forms in 13 places (Options > Environment > Rename in "
       "Code "
       "carries renames into the code).\n\nShow the list?",
       false},
  };
  const std::filesystem::path config = dir_ / "config";
  std::filesystem::create_directories(config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ResetEverything();
    SetProfileDirectory(config.string());
    Write("config/quilmark.ini", c.ini);
    DestroyDesignerWindow();  // forgets what it read of the profile
    ASSERT_TRUE(designer::OpenFiles({project_}).ok);
    InstallCodeRenames();
    ASSERT_EQ(RunScript(kScript).errorFlag, 0);
    // Drops the events of opening and running, so that the two boxes counted below come from
    // OfferCodeRenames alone: the question, and the list shown after the queued Yes.
    ClearRecordedEvents();
    QueueMessageBoxAnswer(IDYES);
    OfferCodeRenames(0);
    const std::vector<Event> boxes = RecordedEventsNamed("msgbox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text("text"), c.message);
    EXPECT_NE(boxes[1].Text("text").find("frmMain.frm:44:13: event procedure cmdOK_Click"), std::string::npos)
        << boxes[1].Text("text");
    const ControlRef main = designer::FindByPath("frmMain");
    // Reads the code from the form in memory, not from disk, so each step of undo and redo can be
    // compared before anything is saved.
    auto code = [&] {
      const std::string bytes = designer::SerializeForm(main);
      return bytes.substr(bytes.find("Attribute VB_Name"));
    };
    EXPECT_EQ(code(), c.rewritten ? kMainCodeRenamed : kMainCode);
    // One module at most, since modMain is the only one in the project; the changed code of the
    // forms is not counted here.
    EXPECT_EQ(ChangedModules().size(), c.rewritten ? 1u : 0u);
    // The same call serves both directions: the first replay restores the old names, and the next
    // one brings the new names back. The order of these checks matters for that reason.
    ReplayJournal();  // Undo Script
    EXPECT_EQ(code(), kMainCode);
    EXPECT_TRUE(ChangedModules().empty());
    ReplayJournal();  // Redo Script
    EXPECT_EQ(code(), c.rewritten ? kMainCodeRenamed : kMainCode);
    std::string why;
    ASSERT_TRUE(SaveChangedModules(why)) << why;
    EXPECT_EQ(File("modMain.bas"), c.rewritten ? kModuleRenamed : kModule);
    // The first case has just saved the new names into the module, and the next one needs the old
    // names there to find its 13 places.
    Write("modMain.bas", kModule);
  }
  SetProfileDirectory("");
}

}  // namespace
