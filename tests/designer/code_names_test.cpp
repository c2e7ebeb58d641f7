/*
 * Tries how the new name of a control or form is carried into program code. Rewrite looks for the
 * uses of the old name with FindCodeUses, hands them to ApplyCodeUses, and returns the new text
 * with the place and action of each use; one large table compares both. The remaining tests go
 * below and beside that path: the limit on line length, the tokens of the two dialects and of a
 * double-byte code page, and the module files that a project lists.
 */
#include "designer/code_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using designer::CodeAction;
using designer::CodeDialect;
using designer::CodeFile;
using designer::CodeRename;
using designer::CodeTokenKind;

// Lines joined with CR LF, as the designer writes code.
std::string Crlf(std::initializer_list<const char*> lines) {
  // The last line gets its CR LF too. A case that needs bare LF, or a last line without an end,
  // therefore writes its text out instead of calling this.
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// Describes the new name of a control on a form that keeps its own. The class matters, because it
// settles which procedures count as events: with the default CommandButton, cmdOK_Click is renamed
// and cmdOK_Timer is not.
CodeRename Control(const char* oldName, const char* newName, const char* cls = "VB.CommandButton",
                   const char* form = "frmMain") {
  CodeRename r;
  r.what = CodeRename::What::Control;
  r.oldName = oldName;
  r.newName = newName;
  // The form's old and new name are equal here, so a qualified use such as frmMain.cmdOK changes
  // after the dot and not before it.
  r.formOld = r.formNew = form;
  r.fileClass = cls;
  return r;
}

// For a form the pair of form names and the pair of old and new names are the same two values. No
// class is set.
CodeRename Form(const char* oldName, const char* newName) {
  CodeRename r;
  r.what = CodeRename::What::Form;
  r.oldName = r.formOld = oldName;
  r.newName = r.formNew = newName;
  return r;
}

// What the rewrite gives, and each place as "LINE:COLUMN action".
struct Outcome {
  // Holds "(refused)" in place of code when the uses could not be applied.
  std::string code;
  // Lines and columns count from 1 in the text before the rewrite. In "Private Sub cmdOK_Click()"
  // twelve characters come before the name, which gives "1:13 rewrite".
  std::vector<std::string> places;
};

// ownForm names the form whose code this is. With an empty string the code belongs to a module of
// its own, where a bare cmdOK is no control of the form and only frmMain.cmdOK or frmMain!cmdOK
// is.
Outcome Rewrite(const std::string& code, const CodeRename& rename, const char* ownForm = "frmMain",
                CodeDialect dialect = CodeDialect::Brackets) {
  CodeFile f;
  f.path = "x";
  f.bytes = code;
  f.ownForm = ownForm;
  f.dialect = dialect;
  // The uses are found in the same bytes that ApplyCodeUses gets below. Nothing may change the
  // text between the two calls, or the places would no longer fit it.
  std::vector<designer::CodeUse> uses = designer::FindCodeUses(f, rename);
  Outcome o;
  // The places are listed after a refusal as well, so a refused case can still show which use
  // stood in the way.
  if (!designer::ApplyCodeUses(code, uses, o.code)) o.code = "(refused)";
  for (const auto& u : uses) {
    // Whatever is neither Rewrite nor Leave is written as a refusal.
    const char* a = u.action == CodeAction::Rewrite ? "rewrite"
                    : u.action == CodeAction::Leave ? "leave"
                                                    : "refuse";
    o.places.push_back(std::to_string(u.line) + ":" + std::to_string(u.column) + " " + a);
  }
  return o;
}

struct Case {
  const char* name;
  std::string code;
  CodeRename rename;
  // Empty for code that is not a form's own, as Rewrite takes it.
  const char* ownForm;
  // The whole text after the rewrite, or "(refused)".
  std::string expected;
  // In the order in which FindCodeUses gives them. The comparison is exact, so an additional or
  // missing use fails the case even where the text comes out right.
  std::vector<std::string> places;
};

// A "leave" marks a name that a declaration in the code has taken over, such as a local cmdOK and
// its uses. Names in strings, comments, other objects' members or named arguments appear in no
// place at all. Columns are those of the old text: in "  frmMain!txtName.Tag = txtName" the second
// name is at 25, although the longer txtFirst before it moves it to 26 in the result.
TEST(CodeNames, RewritesOnlyWhereTheNameMeansTheControlOrForm) {
  const std::vector<Case> cases = {
      {"event procedures of the control, the rest of their line kept",
       Crlf({"Private Sub cmdOK_Click()", "  cmdok.Caption = \"OK\" ' press cmdOK", "End Sub",
             "Private Sub cmdOK_GotFocus()", "End Sub", "Private Sub cmdOKHelper()", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Private Sub btnOK_Click()", "  btnOK.Caption = \"OK\" ' press cmdOK", "End Sub",
             "Private Sub btnOK_GotFocus()", "End Sub", "Private Sub cmdOKHelper()", "End Sub"}),
       {"1:13 rewrite", "2:3 rewrite", "4:13 rewrite"}},
      {"a procedure named like an event the class does not have is the user's",
       Crlf({"Sub cmdOK_Timer()", "End Sub", "Sub cmdOK_Click()", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub cmdOK_Timer()", "End Sub", "Sub btnOK_Click()", "End Sub"}),
       {"3:5 rewrite"}},
      {"a custom control's class is not known: any Sub Old_Word is its event",
       Crlf({"Sub pnl_Click()", "End Sub", "Sub pnl_Do_It()", "End Sub"}),
       Control("pnl", "panel", "Threed.SSPanel"),
       "frmMain",
       Crlf({"Sub panel_Click()", "End Sub", "Sub pnl_Do_It()", "End Sub"}),
       {"1:5 rewrite"}},
      {"a control array's event procedure keeps its Index parameter",
       Crlf({"Private Sub cmdTool_Click(Index As Integer)", "  cmdTool(Index).Enabled = False", "End Sub"}),
       Control("cmdTool", "btnTool"),
       "frmMain",
       Crlf({"Private Sub btnTool_Click(Index As Integer)", "  btnTool(Index).Enabled = False", "End Sub"}),
       {"1:13 rewrite", "2:3 rewrite"}},
      {"Me. Me! Form. Form! and the bare name with its default property",
       Crlf({"Sub Form_Load()", "  Me.txtName.Text = \"\"", "  Me!txtName = \"\"",
             "  frmMain.txtName.SetFocus", "  frmMain!txtName.Tag = txtName", "  Other.txtName = 1",
             "End Sub"}),
       Control("txtName", "txtFirst", "VB.TextBox"),
       "frmMain",
       Crlf({"Sub Form_Load()", "  Me.txtFirst.Text = \"\"", "  Me!txtFirst = \"\"",
             "  frmMain.txtFirst.SetFocus", "  frmMain!txtFirst.Tag = txtFirst", "  Other.txtName = 1",
             "End Sub"}),
       {"2:6 rewrite", "3:6 rewrite", "4:11 rewrite", "5:11 rewrite", "5:25 rewrite"}},
      {"strings and comments, ' and Rem, are never code",
       Crlf({"Sub X()", "  MsgBox \"cmdOK.Caption\" & cmdOK.Caption", "Rem cmdOK.Caption",
             "  x = 1: Rem cmdOK", "  ' cmdOK.Caption", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub X()", "  MsgBox \"cmdOK.Caption\" & btnOK.Caption", "Rem cmdOK.Caption",
             "  x = 1: Rem cmdOK", "  ' cmdOK.Caption", "End Sub"}),
       {"2:28 rewrite"}},
      {"a continued line: the name on the next physical line, a comment continued too",
       Crlf({"Sub X()", "  y = Len(a) + _", "    cmdOK.Left ' see _", "cmdOK.Top", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub X()", "  y = Len(a) + _", "    btnOK.Left ' see _", "cmdOK.Top", "End Sub"}),
       {"3:5 rewrite"}},
      {"a local variable and a parameter shadow the control in their procedure only",
       Crlf({"Sub A()", "  Dim cmdOK As Integer", "  cmdOK = 3", "  Me.cmdOK.Caption = cmdOK", "End Sub",
             "Sub B(ByVal cmdOK As String)", "  MsgBox cmdOK", "End Sub", "Sub C()", "  cmdOK.Caption = \"\"",
             "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub A()", "  Dim cmdOK As Integer", "  cmdOK = 3", "  Me.btnOK.Caption = cmdOK", "End Sub",
             "Sub B(ByVal cmdOK As String)", "  MsgBox cmdOK", "End Sub", "Sub C()", "  btnOK.Caption = \"\"",
             "End Sub"}),
       {"2:7 leave", "3:3 leave", "4:6 rewrite", "4:22 leave", "6:13 leave", "7:10 leave", "10:3 rewrite"}},
      {"a module-level declaration shadows it in the whole module",
       Crlf({"Dim lblTotal As Long", "Sub A()", "  lblTotal = 1", "End Sub"}),
       Control("lblTotal", "lblSum", "VB.Label"),
       "frmMain",
       Crlf({"Dim lblTotal As Long", "Sub A()", "  lblTotal = 1", "End Sub"}),
       {"1:5 leave", "3:3 leave"}},
      {"in another module only the form-qualified name is the control",
       Crlf({"Sub Reset()", "  frmMain.cmdOK.Enabled = True", "  frmMain!cmdOK.Enabled = True", "  cmdOK = 1",
             "End Sub"}),
       Control("cmdOK", "btnOK"),
       "",
       Crlf({"Sub Reset()", "  frmMain.btnOK.Enabled = True", "  frmMain!btnOK.Enabled = True", "  cmdOK = 1",
             "End Sub"}),
       {"2:11 rewrite", "3:11 rewrite"}},
      {"a form's name as an object, and its VB_Name attribute in its own code",
       Crlf({"Attribute VB_Name = \"frmOrders\"", "Sub Go()", "  frmOrders.Show", "  Load frmOrders",
             "  Unload FRMORDERS", "  Dim f As New frmOrders", "  x.frmOrders = 1", "  MsgBox \"frmOrders\"",
             "End Sub"}),
       Form("frmOrders", "frmSales"),
       "frmOrders",
       Crlf({"Attribute VB_Name = \"frmSales\"", "Sub Go()", "  frmSales.Show", "  Load frmSales",
             "  Unload frmSales", "  Dim f As New frmSales", "  x.frmOrders = 1", "  MsgBox \"frmOrders\"",
             "End Sub"}),
       {"1:22 rewrite", "3:3 rewrite", "4:8 rewrite", "5:10 rewrite", "6:16 rewrite"}},
      {"another module's VB_Name is its own name, and a local of the form's name shadows it",
       Crlf({"Attribute VB_Name = \"frmOrders\"", "Sub Go()", "  Dim frmOrders As Form", "  frmOrders.Show",
             "End Sub", "Sub Two()", "  frmOrders.Show", "End Sub"}),
       Form("frmOrders", "frmSales"),
       "",
       Crlf({"Attribute VB_Name = \"frmOrders\"", "Sub Go()", "  Dim frmOrders As Form", "  frmOrders.Show",
             "End Sub", "Sub Two()", "  frmSales.Show", "End Sub"}),
       {"3:7 leave", "4:3 leave", "7:3 rewrite"}},
      {"a bracketed name",
       Crlf({"Sub A()", "  [cmdOK].Caption = \"\"", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub A()", "  [btnOK].Caption = \"\"", "End Sub"}),
       {"2:4 rewrite"}},
      {"a named argument of the old name is no reference",
       Crlf({"Sub A()", "  Foo cmdOK:=1, cmdOK", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub A()", "  Foo cmdOK:=1, btnOK", "End Sub"}),
       {"2:17 rewrite"}},
      {"the new name taken by a local where the old one is used: refused",
       Crlf({"Sub A()", "  Dim btnOK As Integer", "  cmdOK.Caption = btnOK", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       "(refused)",
       {"3:3 refuse"}},
      {"an event procedure of the new name already there: refused",
       Crlf({"Sub cmdOK_Click()", "End Sub", "Sub btnOK_Click()", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       "(refused)",
       {"1:5 refuse"}},
      {"the old designer's spelling: a blank before the parentheses, statements after a colon",
       Crlf({"Sub cmdOK_Click ()", "    x = 1: cmdOK.Enabled = 0", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Sub btnOK_Click ()", "    x = 1: btnOK.Enabled = 0", "End Sub"}),
       {"1:5 rewrite", "2:12 rewrite"}},
      {"a Type's member of the name declares nothing; an Enum's member is a module-level name",
       Crlf({"Type Rec", "  cmdOK As Integer", "End Type", "Sub A()", "  cmdOK.Tag = r.cmdOK", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Type Rec", "  cmdOK As Integer", "End Type", "Sub A()", "  btnOK.Tag = r.cmdOK", "End Sub"}),
       {"5:3 rewrite"}},
      {"a module-level Enum member shadows",
       Crlf({"Enum Keys", "  cmdOK = 1", "End Enum", "Sub A()", "  x = cmdOK", "End Sub"}),
       Control("cmdOK", "btnOK"),
       "frmMain",
       Crlf({"Enum Keys", "  cmdOK = 1", "End Enum", "Sub A()", "  x = cmdOK", "End Sub"}),
       {"2:3 leave", "5:7 leave"}},
      {"line ends as the file has them: LF alone, and a last line without one",
       std::string("Sub cmdOK_Click()\n  cmdOK.Tag = 1\nEnd Sub"),
       Control("cmdOK", "btnOK"),
       "frmMain",
       std::string("Sub btnOK_Click()\n  btnOK.Tag = 1\nEnd Sub"),
       {"1:5 rewrite", "2:3 rewrite"}},
  };
  for (const Case& c : cases) {
    // Puts the row's description into each failure message, since the rows share the same few
    // lines of checks.
    SCOPED_TRACE(c.name);
    const Outcome o = Rewrite(c.code, c.rename, c.ownForm);
    if (c.expected == "(refused)") {
      EXPECT_EQ(o.code, "(refused)");
    } else {
      EXPECT_EQ(o.code, c.expected);
    }
    EXPECT_EQ(o.places, c.places);
  }
}

TEST(CodeNames, RefusesALineThatWouldGrowTooLong) {
  // The line has 19 characters before the x's, 1000 of them and a closing quote, 1020 in all. The
  // new name is 28 characters against 5, so the line would grow to 1043.
  std::string line = "  cmdOK.Caption = \"" + std::string(1000, 'x') + "\"";
  // The line must fit before the rename, or the refusal would not show that the growth caused it.
  ASSERT_LE(line.size(), designer::MaxCodeLineLength);
  const std::string code = "Sub A()\r\n" + line + "\r\nEnd Sub\r\n";
  const Outcome o = Rewrite(code, Control("cmdOK", "btnOKWithAVeryLongNameIndeed"));
  EXPECT_EQ(o.code, "(refused)");
  EXPECT_EQ(o.places, std::vector<std::string>{"2:3 refuse"});
}

TEST(CodeNames, BracketsAreNamesOnlyWhereTheVersionHasThem) {
  const std::string code = "x = [cmdOK]\r\n";
  // Joins the kinds of the tokens as numbers, so that a whole sequence is compared as one string.
  auto kinds = [&](CodeDialect d) {
    std::string k;
    for (const auto& t : designer::TokenizeCode(code, 0, d, 1252))
      k += std::to_string(static_cast<int>(t.kind));
    return k;
  };
  const auto p = std::to_string(static_cast<int>(CodeTokenKind::Punct));
  const auto n = std::to_string(static_cast<int>(CodeTokenKind::Name));
  const auto b = std::to_string(static_cast<int>(CodeTokenKind::Bracketed));
  const auto e = std::to_string(static_cast<int>(CodeTokenKind::End));
  // With brackets as names, x, =, [cmdOK] and the end make four tokens.
  EXPECT_EQ(kinds(CodeDialect::Brackets), n + p + b + e);
  // Without them each bracket is punctuation of its own and cmdOK between them is an ordinary
  // name, which makes six tokens.
  EXPECT_EQ(kinds(CodeDialect::NoBrackets), n + p + p + n + p + e);
}

TEST(CodeNames, TokensCountLinesFromTheFilesStartAndKeepDoubleByteCharactersWhole) {
  // Shift-JIS: 0x83 0x5C is one character whose trail byte is '\'; 0x8E 0x5F has '_' as its trail.
  const std::string code = "VERSION 2.00\r\nSub A()\r\n  s = \"\x83\x5C\" ' \x8E\x5F\r\n  x\x8E\x5F = 1\r\n";
  const auto tokens = designer::TokenizeCode(code, 14, CodeDialect::NoBrackets, 932);
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens[0].line, 2u);
  std::vector<std::string> names;
  for (const auto& t : tokens)
    if (t.kind == CodeTokenKind::Name) names.emplace_back(t.Text(code));
  // The string and the comment give no names. The last name keeps both bytes of its double-byte
  // character; taking the trail byte 0x5F for a plain underscore would break the character apart.
  EXPECT_EQ(names, (std::vector<std::string>{"Sub", "A", "s", "x\x8E\x5F"}));
}

TEST(CodeNames, ProjectModulesAreTheBasAndClsFilesItLists) {
  // In this form of project file a module line holds a name, a semicolon and the file. The result
  // is the file without the blank before it, and the Form and Reference lines give nothing.
  const std::string vbp =
      "Type=Exe\r\nForm=frmMain.frm\r\nModule=modMain; modMain.bas\r\nClass=COrder; Order.cls\r\n"
      "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE\r\n";
  EXPECT_EQ(designer::ProjectModules(vbp), (std::vector<std::string>{"modMain.bas", "Order.cls"}));
  // The older form lists bare file names, so the extension decides: .BAS and .GLB are modules,
  // while .FRM and .VBX are not. The order of the list is kept.
  const std::string mak =
      "MAIN.FRM\r\nGLOBAL.BAS\r\nMEMORIA.GLB\r\nC:\\VB\\THREED.VBX\r\nProjWinSize=1,2,3,4\r\n";
  EXPECT_EQ(designer::ProjectModules(mak), (std::vector<std::string>{"GLOBAL.BAS", "MEMORIA.GLB"}));
}

}  // namespace
