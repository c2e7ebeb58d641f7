// Form files: exact round trip, rewriting only what changed, errors that name
// the file and line, side files, project files and atomic saves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

namespace fs = std::filesystem;

// The fixture with CR LF line ends. It holds what a careless writer would lose: the space after
// each Begin line's name, a quote doubled inside a text, a trailing comment, an array member with
// Index 0 and code after the form's End. Several tests below search for its exact spacing, so a
// change here can break them.
const char kVb3[] =
    "VERSION 2.00\r\n"
    "Begin Form Form1 \r\n"
    "   Caption         =   \"Main\"\r\n"
    "   Height          =   3000\r\n"
    "   Left            =   1000\r\n"
    "   Top             =   1200\r\n"
    "   Width           =   4000\r\n"
    "   Begin CommandButton Command1 \r\n"
    "      Caption         =   \"Go\"\r\n"
    "      Height          =   495\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   0\r\n"
    "      Top             =   240\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "   Begin Label Label1 \r\n"
    "      Caption         =   \"Say \"\"hi\"\"\"   'a comment\r\n"
    "      Index           =   0\r\n"
    "      Left            =   120\r\n"
    "      Top             =   900\r\n"
    "   End\r\n"
    "End\r\n"
    "Sub Command1_Click ()\r\n"
    "End Sub\r\n";

// The counterpart with bare LF line ends, class names with a library prefix, a nested Font block
// and property names with a leading underscore. Only txtName has a Font block; the form has none,
// and the font test relies on that to see a new block made.
const char kVb6[] =
    "VERSION 5.00\n"
    "Object = \"{F9043C88-F6F2-101A-A3C9-08002B2F49FB}#1.2#0\"; \"COMDLG32.OCX\"\n"
    "Begin VB.Form frmMain \n"
    "   Caption         =   \"Six\"\n"
    "   ClientHeight    =   3000\n"
    "   ClientWidth     =   4000\n"
    "   Begin VB.TextBox txtName \n"
    "      BeginProperty Font \n"
    "         Name            =   \"Arial\"\n"
    "         Size            =   9.75\n"
    "         Charset         =   0\n"
    "         Weight          =   700\n"
    "         Underline       =   0   'False\n"
    "         Italic          =   0   'False\n"
    "         Strikethrough   =   0   'False\n"
    "      EndProperty\n"
    "      Height          =   285\n"
    "      Left            =   120\n"
    "      ToolTipText     =   \"Your name\"\n"
    "      Top             =   120\n"
    "      Width           =   2000\n"
    "   End\n"
    "   Begin MSComDlg.CommonDialog dlg \n"
    "      Left            =   3000\n"
    "      Top             =   120\n"
    "      _ExtentX        =   847\n"
    "      _Version        =   393216\n"
    "   End\n"
    "End\n"
    "Attribute VB_Name = \"frmMain\"\n";

// Shared helpers for tests that change properties through the host, as a running script would, and
// not through the file's text. The temporary folder and the Write and Read calls come from
// FolderTest.
class FormFiles : public FolderTest {
 protected:
  // The value travels as one raw machine word, and its meaning depends on the property: a plain
  // integer, the bits of a Single, or the address of a text. An ASSERT in here leaves only this
  // helper, so a test whose Set failed still runs on to its own checks.
  void Set(const char* path, const char* prop, std::uintptr_t v) {
    ControlRef r = designer::FindByPath(path);
    ASSERT_NE(r, 0u) << path;
    // A negative result means the control has no such property. It must be ruled out before the
    // cast below, which would turn -1 into the valid-looking number 65535.
    std::int16_t p = FindProperty(r, prop);
    ASSERT_GE(p, 0) << prop;
    HostSetProperty(r, static_cast<std::uint16_t>(p), v);
  }
  // Gives the bit pattern and not the number: 1560.0f becomes 0x44C30000. An ordinary conversion
  // would pass the integer 1560, whose bits read as a Single are a tiny fraction close to zero.
  static std::uintptr_t Single(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  }
  // Passes the address itself, so the text must stay alive for the whole property call. String
  // literals, as used here, live as long as the program.
  static std::uintptr_t Text(const char* t) { return reinterpret_cast<std::uintptr_t>(t); }
};

TEST_F(FormFiles, UnchangedFormsSaveByteForByte) {
  for (const char* bytes : {kVb3, kVb6}) {
    // Each pass needs an empty designer, because the checks below look at the first form in the
    // list.
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(bytes, (dir_ / "f.frm").string()).ok);
    // Running both fixtures covers both line ends: a writer that settled on one kind would fail on
    // the other.
    EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), bytes);
    EXPECT_TRUE(designer::ChangedForms().empty());
  }
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenSampleProject().ok);
  EXPECT_EQ(designer::FormCount(), 3u);
}

// A line of a control the toolbox does not know whose name holds a control
// character (a NUL of a damaged file) is no property: it is kept as written,
// and a script's set of the property its name starts with does not reach it.
// Nor is "Begin= 4": written for another control, it would start a block.
TEST_F(FormFiles, ANameThatIsNoPropertysIsKeptAsWritten) {
  using namespace std::string_literals;
  // The s suffix makes a std::string from the literal's full length. Built from a plain character
  // pointer, the text would end at the first NUL inside Caption and the rest of the form would
  // never reach the loader.
  const std::string form =
      "VERSION 2.00\r\n"
      "Begin Form Form1\r\n"
      "   Begin Gadget Gadget1\r\n"
      "      Caption\0\0) =   \"Go\"\r\n"
      "      Tag\x01        =   \"t\"\r\n"
      "      Left            =   120\r\n"
      "      Begin=   4\r\n"
      "   End\r\n"
      "   Begin Gadget Gadget2\r\n"
      "   End\r\n"
      "End\r\n"s;
  ASSERT_TRUE(designer::OpenFormText(form, (dir_ / "f.frm").string()).ok);
  // The damaged lines must not spoil their neighbours: Left in the same block still reads as a
  // property.
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Gadget1"), "Left").value_or(""), "120");
  // A script's name for a property stops at no byte of it: Caption is none of Gadget1's.
  EXPECT_NE(RunScript("Form1!Gadget1.Caption = \"x\"").errorFlag, 0);
  EXPECT_NE(RunScript("Form1!Gadget2.Begin = 5").errorFlag, 0);
  // Comparing the whole text after both refused scripts shows two things at once: the odd lines
  // survive, and a failed set leaves nothing behind in the file.
  EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), form);
}

// A measure as far as a Single goes, either way, is written whole (all 39 of
// its digits) and read back as the same number.
TEST_F(FormFiles, TheFarthestMeasuresReadBackAsWritten) {
  // Both ends of the range, and a third value just inside the negative end, whose digits differ
  // from those of the limit. A negative one takes 40 characters, since the sign comes on top of
  // the 39 digits, so a buffer sized for the digits alone would be too short.
  for (const float far :
       {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -3.3895312e38f}) {
    SCOPED_TRACE(far);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(kVb3, (dir_ / "f.frm").string()).ok);
    const ControlRef button = designer::FindByPath("Form1!Command1");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &far, sizeof bits);
    HostSetProperty(button, static_cast<std::uint16_t>(FindProperty(button, "Left")), bits);
    // Read before saving, to be compared with the text read after reopening. The test asks for a
    // stable round trip and does not fix the digits themselves.
    const std::string read = designer::PropertyAsText(button, "Left").value_or("");
    const std::string saved = designer::SerializeForm(designer::Forms()[0]);
    // The saved form has the same name as the open one, so the old one has to go first; otherwise
    // the path below could lead to the control that was set and not to the one read from the file.
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFormText(saved, (dir_ / "f.frm").string()).ok);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Command1"), "Left").value_or(""), read)
        << saved;
  }
}

TEST_F(FormFiles, FileValuesReadAsScriptsSeeThem) {
  ASSERT_TRUE(designer::OpenFormText(kVb6, (dir_ / "f.frm").string()).ok);
  ControlRef txt = designer::FindByPath("frmMain!txtName");
  // The file keeps the font as a nested block, while scripts see flat properties: Name inside the
  // block answers as FontName and Size as FontSize.
  EXPECT_EQ(designer::PropertyAsText(txt, "FontName"), "Arial");
  EXPECT_EQ(designer::PropertyAsText(txt, "FontSize"), "9.75");
  // No line of the file says bold. The value comes from Weight, where 700 reads as True, which is
  // -1.
  EXPECT_EQ(designer::PropertyAsText(txt, "FontBold"), "-1");
  EXPECT_EQ(designer::PropertyAsText(txt, "ToolTipText"), "Your name");  // a later version's property
  EXPECT_STREQ(ModelClassName(txt), "TextBox");
  ControlRef dlg = designer::FindByPath("frmMain!dlg");
  EXPECT_STREQ(ModelClassName(dlg), "CommonDialog");
  EXPECT_EQ(designer::PropertyAsText(dlg, "_ExtentX"), "847");
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("frmMain"), "Visible"), "-1");  // a default
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFormText(kVb3, (dir_ / "f.frm").string()).ok);
  // The doubled quotes become single ones and the comment behind the text is not part of the
  // value. The path needs the (0) because the label has an Index line.
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Label1(0)"), "Caption"), "Say \"hi\"");
}

TEST_F(FormFiles, AChangeRewritesOnlyItsLine) {
  ASSERT_TRUE(designer::OpenFormText(kVb3, (dir_ / "f.frm").string()).ok);
  Set("Form1!Command1", "Left", Single(1560));
  Set("Form1!Label1(0)", "Top", Single(900));  // set to what it was: no rewrite
  std::string want = kVb3;
  // The label has a Left of 120 as well, so the start of the TabIndex line is included to tie the
  // match to the button.
  const std::string oldLine = "      Left            =   120\r\n      TabIndex";
  want.replace(want.find(oldLine), oldLine.size(), "      Left            =   1560\r\n      TabIndex");
  EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), want);
  EXPECT_EQ(designer::ChangedForms().size(), 1u);
}

TEST_F(FormFiles, NewValuesAreInsertedInAlphabeticalOrder) {
  ASSERT_TRUE(designer::OpenFormText(kVb3, (dir_ / "f.frm").string()).ok);
  // A Boolean is a 16-bit value here, and True has all bits set: 0xFFFF is -1 when read as signed,
  // which is what the file shows. The three sets are deliberately out of alphabetical order, so
  // the order in the output must come from the writer.
  Set("Form1!Command1", "Default", 0xFFFF);
  Set("Form1!Command1", "Visible", 0);
  Set("Form1!Command1", "BackColor", 0x00FF0000);
  std::string out = designer::SerializeForm(designer::Forms()[0]);
  // Cuts from the button's Begin to the first End line behind it, leaving that End out. The button
  // is the form's first child, so the first End found is its own.
  std::string block =
      out.substr(out.find("Begin CommandButton"), out.find("   End\r\n") - out.find("Begin CommandButton"));
  // New lines land between existing ones: BackColor before Caption, Default after it, Visible
  // between Top and Width. The value and its padding fill four columns before the comment, so -1
  // gets two spaces and 0 gets three. A colour is written with eight hex digits.
  EXPECT_EQ(block,
            "Begin CommandButton Command1 \r\n"
            "      BackColor       =   &H00FF0000&\r\n"
            "      Caption         =   \"Go\"\r\n"
            "      Default         =   -1  'True\r\n"
            "      Height          =   495\r\n"
            "      Left            =   120\r\n"
            "      TabIndex        =   0\r\n"
            "      Top             =   240\r\n"
            "      Visible         =   0   'False\r\n"
            "      Width           =   1215\r\n");
}

TEST_F(FormFiles, RenamesAndIndexChangesRewriteBeginAndIndexLines) {
  ASSERT_TRUE(designer::OpenFormText(kVb3, (dir_ / "f.frm").string()).ok);
  Set("Form1!Command1", "Name", Text("cmdGo"));
  // The old path stops working as soon as the name changes, so the steps below must use cmdGo.
  EXPECT_EQ(designer::FindByPath("Form1!Command1"), 0u);
  // The button had no Index line, so one is added in its alphabetical place, between Height and
  // Left.
  Set("Form1!cmdGo", "Index", 4);
  // As a signed 16-bit value this is -1, which stands for no index, so the label's Index line must
  // disappear and not be written as -1.
  Set("Form1!Label1(0)", "Index", 0xFFFF);
  // Renamed last because the paths above still start with Form1.
  Set("Form1", "Name", Text("frmMain"));
  std::string out = designer::SerializeForm(designer::Forms()[0]);
  EXPECT_NE(out.find("Begin Form frmMain \r\n"), std::string::npos);
  EXPECT_NE(out.find("Begin CommandButton cmdGo \r\n      Caption         =   \"Go\"\r\n      Height         "
                     " =   495\r\n"
                     "      Index           =   4\r\n"),
            std::string::npos);
  // Eleven spaces follow Index here. The TabIndex line, also 0, has only eight in that place, so
  // it cannot match by accident.
  EXPECT_EQ(out.find("Index           =   0"), std::string::npos);
  EXPECT_NE(out.find("'a comment"), std::string::npos);
  EXPECT_NE(out.find("Sub Command1_Click ()"), std::string::npos);  // code stays as it was
}

TEST_F(FormFiles, FontChangesOfLaterVersionsGoIntoTheFontBlock) {
  ASSERT_TRUE(designer::OpenFormText(kVb6, (dir_ / "f.frm").string()).ok);
  // Bold has no line of its own in the block, so turning it off has to change Weight from 700 to
  // 400.
  Set("frmMain!txtName", "FontBold", 0);
  Set("frmMain!txtName", "FontSize", Single(12));
  // The form has no Font block, so this one change must create a whole block, with a font name the
  // test never set.
  Set("frmMain", "FontItalic", 0xFFFF);
  std::string out = designer::SerializeForm(designer::Forms()[0]);
  EXPECT_NE(out.find("         Size            =   12\n         Charset         =   0\n         Weight       "
                     "   =   400\n"),
            std::string::npos);
  // The indent shows whose block this is: the form's own starts at three spaces with its lines at
  // six, while that of txtName starts at six with its lines at nine.
  EXPECT_NE(out.find("   BeginProperty Font \n      Name            =   \"MS Sans Serif\"\n"),
            std::string::npos);
  EXPECT_NE(out.find("      Italic          =   -1  'True\n"), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);  // written with the line ends it had
}

TEST_F(FormFiles, BadInputIsRefusedWithFileAndLine) {
  struct Case {
    std::string bytes;
    std::string expect;
  };
  // Everything but the length is valid in this form, so the refusal can only come from the long
  // line.
  std::string longLine =
      "VERSION 2.00\r\nBegin Form F \r\n   Caption = \"" + std::string(70000, 'x') + "\"\r\nEnd\r\n";
  // Each expected text is a part of the message, with lines counted from 1. Limits are tried one
  // step over: 42 characters in a VERSION 2.00 form, 256 in a VERSION 5.00 one. The Index of 40000
  // is above 32767, the most a signed 16-bit number holds. Names that differ only in letter case
  // count as the same, including the accented letters of the code page, as \xF3 and \xD3 show.
  std::vector<Case> cases = {
      {std::string("\xFF\xCC\x01\x02", 4), "binary"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Caption = \"x\"\r\n", "line 3: unexpected end of file"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\nEnd\r\n", "has no End"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Caption \"x\"\r\nEnd\r\n", "line 3: malformed property line"},
      {"Begin Form F \r\nEnd\r\n", "line 1: no VERSION line"},
      {"", "no VERSION line"},
      {"VERSION 2.00\r\nBegin TextBox F \r\nEnd\r\n", "line 2: the file's first block is not a form"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n      Index = 40000\r\n   End\r\nEnd\r\n",
       "line 4: invalid Index"},
      {longLine, "line 3: line too long"},
      {std::string("\xFF\xCC\x01\x02", 4), "bad.frm: a binary form file"},  // no line: the whole file
      // The first fault in the file is the one reported, whether it breaks the
      // file's grammar or only a value's rule.
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n      Index = 40000\r\n      Caption "
       "\"x\"\r\n"
       "   End\r\nEnd\r\n",
       "line 4: invalid Index"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n      Caption \"x\"\r\n      Index = "
       "40000\r\n"
       "   End\r\nEnd\r\n",
       "line 4: malformed property line"},
      {"VERSION 5.00\r\nBegin VB.Form F \r\n   Begin VB.TextBox T \r\n      Index = 1\r\n      Index = 2\r\n"
       "   End\r\n   BeginProperty Font \r\nEnd\r\n",
       "line 5: unexpected Index line"},
      // An End too many closes the form early: the controls behind it are not code.
      {"VERSION 5.00\r\nBegin VB.Form F \r\n   Begin VB.TextBox T \r\n   End\r\n   End\r\n"
       "   Begin VB.Label L \r\n   End\r\nEnd\r\n",
       "line 5: an End where a property or Begin is expected (the form's lines go on at line 6)"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n      Left = 1\r\n   End\r\n   End\r\n"
       "      Top = 2\r\nEnd\r\n",
       "line 6: an End where a property or Begin is expected (the form's lines go on at line 7)"},
      // Behind the Attribute lines that close the form, code begins; an End there is one too many.
      {"VERSION 5.00\r\nBegin VB.Form F \r\n   Caption = \"x\"\r\nEnd\r\nAttribute VB_Name = \"F\"\r\n"
       "Attribute VB_Exposed = False\r\n\r\nEnd\r\n",
       "line 8: \"End\" after the form's End and its Attribute lines"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin Label L \r\nEnd\r\nSub Form_Load ()\r\nEnd Sub\r\n",
       "line 5: \"Begin Form F\" (line 2) is not closed before the code"},
      // Names no rename could give back: Undo Script renames by the designer's rules.
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox _T \r\n   End\r\nEnd\r\n",
       "line 3: the name _T does not start with a letter"},
      {"VERSION 2.00\r\nBegin Form " + std::string(42, 'F') + " \r\nEnd\r\n",
       "line 2: the name " + std::string(42, 'F') + " is longer than 41 characters"},
      {"VERSION 5.00\r\nBegin VB.Form F \r\n   Begin VB.TextBox " + std::string(256, 'T') +
           " \r\n   End\r\nEnd\r\n",
       "line 3: the name " + std::string(256, 'T') + " is longer than 255 characters"},
      // Two controls one reference names alike: a replay would reach only the first.
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n   End\r\n   Begin Label t \r\n   End\r\n"
       "End\r\n",
       "line 5: another control (line 3) has the name t"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n      Index = 1\r\n   End\r\n"
       "   Begin Frame G \r\n      Begin TextBox T \r\n         Index = 1\r\n      End\r\n   End\r\nEnd\r\n",
       "line 7: another control (line 3) has the name T and the index 1"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox T \r\n   End\r\n   Begin TextBox T \r\n"
       "      Index = 0\r\n   End\r\nEnd\r\n",
       "line 5: T names both a control array and a control outside it (line 3)"},
      {"VERSION 2.00\r\nBegin Form F \r\n   Begin Label mnProducci\xF3n \r\n   End\r\n"
       "   Begin Label MNPRODUCCI\xD3N \r\n   End\r\nEnd\r\n",
       "line 5: another control (line 3) has the name MNPRODUCCI\xD3N"},
  };
  for (const auto& c : cases) {
    // The bytes are handed over directly, so the path does not have to exist; it must still appear
    // in every message.
    designer::Status s = designer::OpenFormText(c.bytes, "/x/bad.frm");
    EXPECT_FALSE(s.ok) << c.expect;
    EXPECT_NE(s.message.find("/x/bad.frm"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find(c.expect), std::string::npos) << s.message;
  }
  // Checked once after the whole loop, which has no reset in it: a form left half loaded by any of
  // the refusals would be counted here.
  EXPECT_EQ(designer::FormCount(), 0u);
}

// Names the designer itself gives are loaded: 41 characters (a real project's
// form has one), letters of the
// code page, a control array's members, and a name of one form's control
// beside the same name in another's.
TEST_F(FormFiles, NamesTheDesignerGivesAreLoaded) {
  // Exactly the limit; the test above shows that one character more is refused in a form of this
  // version.
  const std::string longest(41, 'x');
  // O and o are one control array, told apart by Index 0 and 1, and the last label bears the
  // form's own name, which is no clash.
  const std::string form = "VERSION 2.00\r\nBegin Form F \r\n   Begin TextBox " + longest +
                           " \r\n   End\r\n   Begin OptionButton O \r\n      Index = 0\r\n   End\r\n"
                           "   Begin OptionButton o \r\n      Index = 1\r\n   End\r\n"
                           "   Begin Label Etiqueta\xF1 \r\n   End\r\n   Begin Label F \r\n   End\r\nEnd\r\n";
  const designer::Status s = designer::OpenFormText(form, "/x/f.frm");
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_NE(designer::FindByPath("F!" + longest), 0u);
  // The member with Index 1 is written as a lower-case o in the file, yet the path with the
  // capital finds it.
  EXPECT_NE(designer::FindByPath("F!O(1)"), 0u);
  const designer::Status g = designer::OpenFormText(
      "VERSION 2.00\r\nBegin Form G \r\n   Begin TextBox " + longest + " \r\n   End\r\nEnd\r\n", "/x/g.frm");
  ASSERT_TRUE(g.ok) << g.message;
  // Asked for after G is open: a second form with an equally named control must leave the first
  // one's text untouched.
  EXPECT_EQ(designer::SerializeForm(designer::FindByPath("F")), form);
}

TEST_F(FormFiles, NoBytesCrashTheLoader) {
  std::string seed = kVb6;
  // A fixed start value and a simple generator make the same 300 inputs on each run, so a failure
  // can be repeated. The unsigned arithmetic wraps around by definition.
  std::uint32_t x = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string b = seed;
    for (int k = 0; k < 8; ++k) {
      x = x * 1103515245u + 12345u;
      // The lowest bits of such a generator repeat after a few steps, so the position, the byte
      // and the length below are taken from higher bits.
      std::size_t at = (x >> 8) % b.size();
      x = x * 1103515245u + 12345u;
      b[at] = static_cast<char>((x >> 16) & 0xFF);
    }
    x = x * 1103515245u + 12345u;
    // The + 1 lets the length run from 0 to the full size, so both an empty file and an uncut one
    // can occur.
    b.resize((x >> 4) % (b.size() + 1));
    designer::Status s = designer::OpenFormText(b, (dir_ / "fuzz.frm").string());
    // Only a successful open is sure to leave a form in the list, and back() on an empty list is
    // undefined. Whether a damaged form is accepted does not matter; writing an accepted one must
    // also survive.
    if (s.ok) (void)designer::SerializeForm(designer::Forms().back());
  }
  designer::ResetDesigner();
}

TEST_F(FormFiles, SavesAreAtomicAndPicturesCopiedAcrossFormsKeepWorking) {
  // Form A has a picture in its side file; form B has none.
  std::string frx;
  const char blob[] = "PICTURE!";
  std::uint32_t n = 8;
  // Builds the record's head: the length 8 as four bytes, lowest first, giving 08 00 00 00.
  for (int i = 0; i < 4; ++i) frx.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  // The explicit 8 leaves out the literal's closing NUL, so the data matches the length written
  // before it and the record is 12 bytes long.
  frx.append(blob, 8);
  Write("A.FRX", frx);
  std::string a =
      "VERSION 2.00\r\nBegin Form A \r\n   Begin Image Image1 \r\n      Picture         =   A.FRX:0000\r\n"
      "   End\r\nEnd\r\n";
  std::string b =
      "VERSION 2.00\r\nBegin Form B \r\n   Begin Image Image1 \r\n      Left            =   10\r\n"
      "   End\r\nEnd\r\n";
  std::string pa = Write("A.FRM", a), pb = Write("B.FRM", b);
  ASSERT_TRUE(designer::OpenFiles({pa, pb}).ok);
  ControlRef imgA = designer::FindByPath("A!Image1");
  std::uint8_t buf[4];
  HostGetProperty(imgA, static_cast<std::uint16_t>(FindProperty(imgA, "Picture")), buf);
  // A picture's value is a 16-bit handle, put together here from the two low bytes, lowest first.
  std::uint16_t handle = static_cast<std::uint16_t>(buf[0] | (buf[1] << 8));
  ASSERT_NE(handle, 0);
  // B receives only the handle; the picture's bytes came from A's side file. Saving B must
  // therefore write them into a side file of its own.
  Set("B!Image1", "Picture", handle);
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("B")).ok);
  EXPECT_EQ(Read((dir_ / "B.FRX").string()), frx);
  // The reference names B's side file and not A's. The offset is 0000 because the picture is the
  // first record there.
  EXPECT_NE(Read(pb).find("      Picture         =   B.FRX:0000\r\n"), std::string::npos);
  EXPECT_TRUE(designer::ChangedForms().empty());
  // Saved again unchanged: the same bytes.
  std::string saved = Read(pb);
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("B")).ok);
  EXPECT_EQ(Read(pb), saved);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().string().find(".qmtmp"), std::string::npos);
  // A save that cannot be written says why and leaves the old file whole.
  Set("A!Image1", "Left", Single(99));
  ASSERT_TRUE(designer::SaveFormTo(designer::FindByPath("A"), (dir_ / "out").string()).ok == false);
  EXPECT_EQ(Read(pa), a);
}

TEST_F(FormFiles, MissingSideFileLoadsAndKeepsItsReference) {
  // No A.FRX is written for this test, so the offset 0302 leads nowhere. The Left line is spaced
  // unlike the designer's own style on purpose, to show what a rewrite does to it.
  std::string a =
      "VERSION 2.00\r\nBegin Form A \r\n   Icon            =   A.FRX:0302\r\n   Left = 5\r\nEnd\r\n";
  std::string pa = Write("A.FRM", a);
  ASSERT_TRUE(designer::OpenFiles({pa}).ok);
  Set("A", "Left", Single(60));
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("A")).ok);
  // The Icon line comes back exactly, although its data could not be read. The changed Left line
  // takes the designer's usual column spacing.
  EXPECT_EQ(Read(pa),
            "VERSION 2.00\r\nBegin Form A \r\n   Icon            =   A.FRX:0302\r\n"
            "   Left            =   60\r\nEnd\r\n");
}

TEST_F(FormFiles, ProjectFilesAreRecognisedByContent) {
  Write("ONE.FRM", "VERSION 2.00\r\nBegin Form One \r\nEnd\r\n");
  Write("two.frm", "VERSION 5.00\r\nBegin VB.Form Two \r\nEnd\r\n");
  // A list of bare file names under an extension that says nothing about projects, so only the
  // content can identify it. The test writes no MOD.BAS, and none is needed for the project to
  // open.
  std::string mak = Write("P.TXT", "ONE.FRM\r\nMOD.BAS\r\nProjWinShow=2\r\n");
  // The letter case of both form names differs from the files on disk, so they must be found
  // without regard to case, even where the file system is strict about it. Two is listed first,
  // and the forms must come in that order.
  std::string vbp = Write("p.vbp", "Type=Exe\nForm=TWO.FRM\nModule=M; m.bas\nForm=one.frm\n");
  ASSERT_TRUE(designer::OpenFiles({mak}).ok);
  EXPECT_EQ(designer::PathOf(designer::Forms()[0]), "One");
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({vbp}).ok);
  ASSERT_EQ(designer::FormCount(), 2u);
  EXPECT_EQ(designer::PathOf(designer::Forms()[0]), "Two");
  EXPECT_EQ(designer::PathOf(designer::Forms()[1]), "One");
  designer::ResetDesigner();
  // One missing form refuses the whole project, and the message has to name the file that was not
  // found.
  std::string bad = Write("q.vbp", "Type=Exe\nForm=gone.frm\n");
  designer::Status s = designer::OpenFiles({bad});
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("gone.frm"), std::string::npos);
  EXPECT_EQ(designer::FormCount(), 0u);
}

// An editor may put a UTF-8 byte order mark before a form's or project's first
// line. The form reads as without it, says so once, and keeps it: an unchanged
// save is the file itself, a changed one rewrites only the changed line.
TEST_F(FormFiles, AByteOrderMarkIsReadPastAndKept) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string form =
      bom + "VERSION 5.00\r\nBegin VB.Form Marked \r\n   Caption         =   \"M\"\r\nEnd\r\n";
  const std::string pf = Write("Marked.frm", form);
  const std::string vbp = Write("Marked.vbp", bom + "Form=Marked.frm\r\nStartup=\"Marked\"\r\n");
  // The second pass opens the same form through a project that starts with a mark as well, so both
  // readers have to step over one.
  for (const std::string& opened : {pf, vbp}) {
    SCOPED_TRACE(opened);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles({opened}).ok);
    ASSERT_EQ(designer::FormCount(), 1u);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Marked"), "Caption"), "M");
    EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), form);
    const auto notes = designer::LoadNotes();
    // One note in both passes, and it is about the form: the project's own mark adds none.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              pf + ": begins with a UTF-8 byte order mark (kept as it is; Visual Basic writes none)");
  }
  // The form is still open from the loop's second pass, through the project, and its save goes
  // back to the form's own file.
  Set("Marked", "Caption", Text("N"));
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Marked")).ok);
  EXPECT_EQ(Read(pf),
            bom + "VERSION 5.00\r\nBegin VB.Form Marked \r\n   Caption         =   \"N\"\r\nEnd\r\n");
}

TEST_F(FormFiles, RealFormsLoadAndSaveBackUnchanged) {
  std::string shared = SharedFixturesDir();
  // Without the fixtures the test is skipped and does not fail, so a checkout on its own still
  // passes.
  if (shared.empty()) GTEST_SKIP() << "the shared real-world fixtures are not beside this checkout";
  int forms = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(shared) / "forms")) {
    std::string ext = e.path().extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".frm") continue;
    std::string bytes = Read(e.path().string());
    designer::ResetDesigner();
    designer::Status s = designer::OpenFormText(bytes, e.path().string());
    // A second byte of 0xCC marks a form saved in binary format. Such files must be refused with a
    // message that says so, and they do not count as loaded. The size is checked first so that a
    // shorter file is not read past its end.
    if (bytes.size() > 1 && static_cast<unsigned char>(bytes[1]) == 0xCC) {
      EXPECT_FALSE(s.ok) << e.path();
      EXPECT_NE(s.message.find("binary"), std::string::npos) << s.message;
      continue;
    }
    ASSERT_TRUE(s.ok) << s.message;
    ++forms;
    EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), bytes) << e.path();
  }
  // Without this, a folder holding no text forms would let the test pass without having compared
  // anything.
  EXPECT_GT(forms, 0);
}

}  // namespace
