// Side files: read whenever a line of the form refers to them, whatever the
// property; every range a line refers to kept at its offset by a save; a range
// the side file does not hold noted on load and never overwritten by a save.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/file.h"
#include "designer/designer.h"
#include "host/host_services.h"
#include "script/eval/property.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// A rendered side file's bytes, read whole (the file as read, then what was added).
std::string Whole(const common::FileContent& c) {
  std::string bytes;
  EXPECT_TRUE(common::ReadContent(c, bytes));
  return bytes;
}

// A blob as pictures, texts and OLE data are kept: a 32-bit length and the bytes.
std::string Blob(std::string_view bytes) {
  std::string b;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  b += bytes;
  return b;
}

// List items as list and combo boxes keep them: a 16-bit count, then each item
// with a 16-bit length.
std::string ListItems(std::initializer_list<std::string_view> items) {
  std::string b;
  auto word = [&](std::size_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  word(items.size());
  for (std::string_view it : items) {
    word(it.size());
    b += it;
  }
  return b;
}

class SideFiles : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("qm-sidefile-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    designer::SetCodePage(1252);
    QuilmarkTest::TearDown();
  }
  std::string Write(const std::string& name, std::string_view bytes) {
    std::string p = (dir_ / name).string();
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::uint16_t PictureHandle(ControlRef r, const char* prop) {
    std::uint8_t buf[4] = {};
    HostGetProperty(r, static_cast<std::uint16_t>(FindProperty(r, prop)), buf);
    return static_cast<std::uint16_t>(buf[0] | (buf[1] << 8));
  }
  static void Set(const char* path, const char* prop, std::uintptr_t v) {
    ControlRef r = designer::FindByPath(path);
    ASSERT_NE(r, 0u) << path;
    std::int16_t p = FindProperty(r, prop);
    ASSERT_GE(p, 0) << prop;
    HostSetProperty(r, static_cast<std::uint16_t>(p), v);
  }
  fs::path dir_;
};

// A form whose only reference into its side file is the given line, inside a
// control of the given class.
std::string FormWith(const std::string& cls, const std::string& lines) {
  return "VERSION 5.00\r\n"
         "Begin VB.Form Main \r\n"
         "   Caption         =   \"Main\"\r\n"
         "   ClientHeight    =   3000\r\n"
         "   Begin " +
         cls + " Ctl1 \r\n" + lines +
         "      Left            =   120\r\n"
         "   End\r\n"
         "End\r\n"
         "Attribute VB_Name = \"Main\"\r\n";
}

TEST_F(SideFiles, EveryPropertyThatRefersToTheSideFileTakesItAlongWithOut) {
  const std::string frx = ListItems({"one", "two"}) + Blob("{\\rtf1 long text}") + Blob("OLE-DATA");
  struct Case {
    const char* what;
    std::string cls;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"list items", "VB.ListBox",
       "      ItemData        =   \"Main.frx\":0000\r\n      List            =   \"Main.frx\":0000\r\n"},
      {"a long caption", "VB.Label", "      Caption         =   $\"Main.frx\":000C\r\n"},
      {"a long tool tip", "VB.CommandButton", "      ToolTipText     =   $\"Main.frx\":000C\r\n"},
      {"a multi-line text", "VB.TextBox", "      Text            =   $\"Main.frx\":000C\r\n"},
      {"rich text", "RichTextLib.RichTextBox", "      TextRTF         =   $\"Main.frx\":000C\r\n"},
      {"an OLE object", "VB.OLE", "      OleObjectBlob   =   \"Main.frx\":0021\r\n"},
      {"bindings", "MSDBGrid.DBGrid", "      Bindings        =   \"Main.frx\":0021\r\n"},
      {"a filter", "MSComDlg.CommonDialog", "      Filter          =   $\"Main.frx\":000C\r\n"},
      {"a record source", "VB.Data", "      RecordSource    =   $\"Main.frx\":000C\r\n"},
      {"all properties", "VSFlex.Grid", "      _AllProps       =   \"Main.frx\":0021\r\n"},
      {"a VBX blob, unquoted", "MhTab.Tab", "      Layout          =   MAIN.FRX:0021\r\n"},
      {"a picture inside a custom control's group", "ComctlLib.ImageList",
       "      BeginProperty Images {0713E8C2-850A-101B-AFC0-4210102A8DA7} \r\n"
       "         NumListImages   =   1\r\n"
       "         BeginProperty ListImage1 {0713E8C3-850A-101B-AFC0-4210102A8DA7} \r\n"
       "            Picture         =   \"Main.frx\":0021\r\n"
       "            Key             =   \"\"\r\n"
       "         EndProperty\r\n"
       "      EndProperty\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    designer::ResetDesigner();
    fs::remove_all(dir_);
    const std::string form = FormWith(c.cls, c.lines);
    const std::string pf = Write("in/Main.frm", form);
    Write("in/Main.frx", frx);
    fs::create_directories(dir_ / "out");
    ASSERT_TRUE(designer::OpenFiles({pf}).ok);
    EXPECT_TRUE(designer::LoadNotes().empty());
    ASSERT_TRUE(designer::SaveFormTo(designer::Forms()[0], (dir_ / "out").string()).ok);
    EXPECT_EQ(Read(dir_ / "out" / "Main.frm"), form);
    ASSERT_TRUE(fs::exists(dir_ / "out" / "Main.frx"));
    EXPECT_EQ(Read(dir_ / "out" / "Main.frx"), frx);
  }
}

TEST_F(SideFiles, APictureSetOnAFormWithListsAppendsItAndKeepsEveryOtherRange) {
  // The list box's items and the label's long caption are in the side file;
  // the form has no picture yet. Another form gives the icon.
  const std::string items = ListItems({"Apples", "Pears", "Plums"});
  const std::string caption = Blob("A caption longer than a form file line would like to hold");
  const std::string frx = items + items + caption;  // ItemData, List, Caption
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   Caption         =   \"Main\"\r\n"
      "   Begin VB.ListBox lstFruit \r\n"
      "      Height          =   1000\r\n"
      "      ItemData        =   \"Main.frx\":0000\r\n"
      "      Left            =   120\r\n"
      "      List            =   \"Main.frx\":0018\r\n"
      "   End\r\n"
      "   Begin VB.Label lblNote \r\n"
      "      Caption         =   $\"Main.frx\":0030\r\n"
      "   End\r\n"
      "End\r\n"
      "Attribute VB_Name = \"Main\"\r\n";
  ASSERT_EQ(frx.size(), 0x30u + caption.size());
  const std::string icon = Blob("ICON-BYTES");
  const std::string
      pm = Write("Main.frm", form),
      pa = Write(
          "About.frm",
          "VERSION 5.00\r\nBegin VB.Form About \r\n   Icon            =   \"About.frx\":0000\r\nEnd\r\n");
  Write("Main.frx", frx);
  Write("About.frx", icon);
  ASSERT_TRUE(designer::OpenFiles({pm, pa}).ok);
  Set("Main", "Icon", PictureHandle(designer::FindByPath("About"), "Icon"));
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);

  // The side file as it was, the icon behind it; only the Icon line is new.
  EXPECT_EQ(Read(dir_ / "Main.frx"), frx + icon);
  std::string want = form;
  want.insert(want.find("   Begin VB.ListBox"), "   Icon            =   \"Main.frx\":006D\r\n");
  EXPECT_EQ(Read(pm), want);

  // Read back: every line still finds its own blob.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({pm}).ok);
  EXPECT_TRUE(designer::LoadNotes().empty());
  const std::string saved = Read(dir_ / "Main.frx");
  EXPECT_EQ(saved.substr(0x00, items.size()), items);
  EXPECT_EQ(saved.substr(0x18, items.size()), items);
  EXPECT_EQ(saved.substr(0x30, caption.size()), caption);
  EXPECT_EQ(saved.substr(0x6D), icon);
  EXPECT_NE(PictureHandle(designer::FindByPath("Main"), "Icon"), 0);
  // A text kept in the side file reads as its text.
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Main!lblNote"), "Caption"),
            "A caption longer than a form file line would like to hold");

  // Saved again with nothing changed: both files as they are.
  designer::SaveForm(designer::FindByPath("Main"));
  EXPECT_EQ(Read(pm), want);
  EXPECT_EQ(Read(dir_ / "Main.frx"), frx + icon);

  // A new caption goes into its line; the side file keeps its bytes.
  Set("Main!lblNote", "Caption", reinterpret_cast<std::uintptr_t>("Short"));
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
  EXPECT_NE(Read(pm).find("      Caption         =   \"Short\"\r\n"), std::string::npos);
  EXPECT_EQ(Read(dir_ / "Main.frx"), frx + icon);
}

// Real forms, read in place and saved elsewhere: a VB4 file dialog whose side
// file holds its combo box's items gets an icon from a VB3 form.
TEST_F(SideFiles, ARealFormsListItemsSurviveAnIconFromAnotherForm) {
  const std::string shared = SharedFixturesDir();
  if (shared.empty()) GTEST_SKIP() << "the shared real-world fixtures are not beside this checkout";
  const fs::path file = fs::path(shared) / "forms" / "VA3DSO__DeepSkies" / "FILE.FRM";
  const fs::path sobre = fs::path(shared) / "forms" / "lvcabral__MEMORIA-VB3" / "SOBRE.FRM";
  if (!fs::exists(file) || !fs::exists(sobre))
    GTEST_SKIP() << "FILE.FRM or SOBRE.FRM is not among the fixtures";
  const std::string frm = Read(file), frx = Read(fs::path(file).replace_extension(".FRX"));
  ASSERT_TRUE(designer::OpenFiles({file.string(), sobre.string()}).ok);
  Set("FileDlg", "Icon", PictureHandle(designer::FindByPath("AboutBox!Image1"), "Picture"));
  fs::create_directories(dir_ / "out");
  ASSERT_TRUE(designer::SaveFormTo(designer::FindByPath("FileDlg"), (dir_ / "out").string()).ok);
  const std::string savedFrx = Read(dir_ / "out" / "FILE.FRX");
  ASSERT_GT(savedFrx.size(), frx.size());
  EXPECT_EQ(savedFrx.substr(0, frx.size()), frx);  // ItemData at 0000, List at 000A, as they were
  const std::string savedFrm = Read(dir_ / "out" / "FILE.FRM");
  for (const char* line : {"ItemData        =   \"FILE.frx\":0000", "List            =   \"FILE.frx\":000A"})
    EXPECT_NE(savedFrm.find(line), std::string::npos) << line;
  // Read back from where it was saved: the list's items and the icon are both there.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({(dir_ / "out" / "FILE.FRM").string()}).ok);
  EXPECT_TRUE(designer::LoadNotes().empty());
  EXPECT_NE(PictureHandle(designer::FindByPath("FileDlg"), "Icon"), 0);
  EXPECT_EQ(Read(file), frm);  // the fixture itself untouched
}

TEST_F(SideFiles, ARangeTheSideFileLacksIsNotedAndNoSaveOverwritesIt) {
  const std::string shortFrx = ListItems({"a", "b"});  // holds the ItemData, not the List at 0040
  struct Case {
    const char* what;
    bool frxThere;
    std::string note;
    std::string listOffset = "0040";
  };
  for (const Case& c :
       {Case{"short", true,
             "line 5: cboKind.List refers to Main.frx:0040, which lies outside the side file (8 bytes)"},
        Case{"missing", false,
             "line 4: cboKind.ItemData refers to Main.frx:0000, but the side file cannot be read"},
        // Nine digits once read as no reference at all: the list was silently empty.
        Case{"nine digits", true,
             "line 5: cboKind.List refers to Main.frx at an offset of more than 8 hex digits, which no side "
             "file holds",
             "000000001"}}) {
    SCOPED_TRACE(c.what);
    const std::string form =
        "VERSION 5.00\r\n"
        "Begin VB.Form Main \r\n"
        "   Begin VB.ComboBox cboKind \r\n"
        "      ItemData        =   \"Main.frx\":0000\r\n"
        "      List            =   \"Main.frx\":" +
        c.listOffset +
        "\r\n"
        "   End\r\n"
        "End\r\n";
    designer::ResetDesigner();
    fs::remove_all(dir_);
    const std::string pm = Write("Main.frm", form);
    const std::string pa =
        Write("About.frm",
              "VERSION 5.00\r\nBegin VB.Form About \r\n   Icon            =   \"About.frx\":0000\r\nEnd\r\n");
    Write("About.frx", Blob("ICON"));
    if (c.frxThere) Write("Main.frx", shortFrx);
    ASSERT_TRUE(designer::OpenFiles({pm, pa}).ok);  // loading keeps working
    const auto notes = designer::LoadNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find(pm + ", " + c.note), std::string::npos) << notes[0];

    // A change that leaves the side file alone saves.
    Set("Main!cboKind", "Left", 0x43000000);  // 128.0
    ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
    const std::string afterMove = Read(pm);

    // A picture would go where the missing range is said to be: refused, and why.
    Set("Main", "Icon", PictureHandle(designer::FindByPath("About"), "Icon"));
    designer::Status s = designer::SaveForm(designer::FindByPath("Main"));
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("the side file Main.frx is not written"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find(c.frxThere ? "line 5 (cboKind.List)" : "line 4 (cboKind.ItemData)"),
              std::string::npos)
        << s.message;
    EXPECT_EQ(Read(pm), afterMove);
    if (c.frxThere)
      EXPECT_EQ(Read(dir_ / "Main.frx"), shortFrx);
    else
      EXPECT_FALSE(fs::exists(dir_ / "Main.frx"));
  }
}

// A picture line may name another side file than the form's own: its bytes are
// read from that file, found in the form's folder tree, and never from the
// form's own. A name that leaves the folder, or a file that is not there, is
// noted; the line is kept, and the picture has no bytes a copy could take.
TEST_F(SideFiles, APictureFromAnotherSideFileIsReadFromThatFile) {
  const fs::path outside = dir_ / "Outside.frx";
  struct Case {
    std::string ref;   // the side file as the picture line names it
    std::string blob;  // the bytes a copy of the picture takes along, "" when it cannot
    std::string note;  // what loading notes, "" nothing
  };
  const std::vector<Case> cases = {
      {"Other.frx", "OTHER", ""},
      {"pics\\Pic.frx", "PIC", ""},
      {"pics\\..\\Other.frx", "OTHER", ""},
      {"..\\Outside.frx", "",
       "line 7: Image1.Picture refers to ..\\Outside.frx, which lies outside the form's folder"},
      {outside.string(), "", "line 7: Image1.Picture refers to " + outside.string() + ", which lies outside"},
      {"Gone.frx", "", "line 7: Image1.Picture refers to Gone.frx:0000, but that side file cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    designer::ResetDesigner();
    fs::remove_all(dir_);
    const std::string form =
        "VERSION 5.00\r\nBegin VB.Form Main \r\n   Icon            =   \"Main.frx\":0000\r\n"
        "   Begin VB.Image Image2 \r\n   End\r\n   Begin VB.Image Image1 \r\n"
        "      Picture         =   \"" +
        c.ref + "\":0000\r\n   End\r\nEnd\r\n";
    const std::string pm = Write("forms/Main.frm", form);
    const std::string own = Blob("OWN ICON");
    Write("forms/Main.frx", own);
    Write("forms/Other.frx", Blob("OTHER"));
    Write("forms/PICS/PIC.FRX", Blob("PIC"));
    Write("Outside.frx", Blob("OUTSIDE"));
    ASSERT_TRUE(designer::OpenFiles({pm}).ok);
    const auto notes = designer::LoadNotes();
    if (c.note.empty()) {
      EXPECT_TRUE(notes.empty()) << notes.front();
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find(pm + ", " + c.note), std::string::npos) << notes[0];
    }
    EXPECT_EQ(designer::SerializeForm(designer::FindByPath("Main")), form);

    // A copy of the picture takes the bytes of the file its line names.
    Set("Main!Image2", "Picture", PictureHandle(designer::FindByPath("Main!Image1"), "Picture"));
    const designer::Status saved = designer::SaveForm(designer::FindByPath("Main"));
    if (c.blob.empty()) {
      EXPECT_FALSE(saved.ok);
      EXPECT_NE(saved.message.find("the picture of Image2.Picture cannot be written"), std::string::npos)
          << saved.message;
      EXPECT_EQ(Read(pm), form);
      EXPECT_EQ(Read(dir_ / "forms" / "Main.frx"), own);
    } else {
      ASSERT_TRUE(saved.ok) << saved.message;
      EXPECT_EQ(Read(dir_ / "forms" / "Main.frx"), own + Blob(c.blob));
      EXPECT_NE(Read(pm).find("Picture         =   \"Main.frx\":000C"), std::string::npos) << Read(pm);
      EXPECT_NE(Read(pm).find("Picture         =   \"" + c.ref + "\":0000"), std::string::npos) << Read(pm);
    }
    EXPECT_EQ(Read(outside), Blob("OUTSIDE"));
  }
}

TEST_F(SideFiles, ATextWithLineBreaksGoesIntoTheSideFileOfLaterVersions) {
  const std::string lines = "First line\r\nSecond line";
  struct Case {
    int version;
    bool saves;
  };
  for (const Case& c : {Case{5, true}, Case{4, true}, Case{2, false}}) {
    SCOPED_TRACE(c.version);
    designer::ResetDesigner();
    fs::remove_all(dir_);
    const std::string lib = c.version == 2 ? "" : "VB.";
    const std::string form = "VERSION " + std::to_string(c.version) + ".00\r\nBegin " + lib +
                             "Form Main \r\n   Begin " + lib +
                             "TextBox txtNotes \r\n      MultiLine       =   -1  'True\r\n   End\r\nEnd\r\n";
    const std::string pm = Write("Main.frm", form);
    const std::string frx = Blob("kept");  // a blob no line of ours refers to stays too
    Write("Main.frx", frx);
    ASSERT_TRUE(designer::OpenFiles({pm}).ok);
    Set("Main!txtNotes", "Text", reinterpret_cast<std::uintptr_t>(lines.c_str()));
    designer::Status s = designer::SaveForm(designer::FindByPath("Main"));
    if (!c.saves) {
      EXPECT_FALSE(s.ok);
      EXPECT_NE(s.message.find("txtNotes.Text holds a line break, which a form file line cannot hold"),
                std::string::npos)
          << s.message;
      EXPECT_EQ(Read(pm), form);
      continue;
    }
    ASSERT_TRUE(s.ok) << s.message;
    // A text box's text: behind a reference without "$", a one-byte length and the bytes.
    EXPECT_NE(Read(pm).find("      Text            =   \"Main.frx\":0008\r\n"), std::string::npos)
        << Read(pm);
    EXPECT_EQ(Read(dir_ / "Main.frx"), frx + static_cast<char>(lines.size()) + lines);
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles({pm}).ok);
    EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Main!txtNotes"), "Text"), lines);
  }
}

// A control whose class is known only from its file learns its properties from
// the lines it meets first. A text kept in the side file ($"x.frx":0000) is a
// text like any other, even when it is the first line of its property that the
// loader meets, as it is once a long text has been saved there.
TEST_F(SideFiles, ACustomControlsTextInTheSideFileReadsAsItsText) {
  const std::string lines = "First line\r\nSecond line";
  const std::string form =
      "VERSION 5.00\r\nObject = \"{0BA686C6-F7D3-101A-993E-0000C0EF6F5E}#1.0#0\"; \"THREED32.OCX\"\r\n"
      "Begin VB.Form Main \r\n   Begin Threed.SSPanel Panel1 \r\n      Caption         =   \"short\"\r\n"
      "   End\r\nEnd\r\n";
  const std::string pm = Write("Main.frm", form);
  ASSERT_TRUE(designer::OpenFiles({pm}).ok);
  Set("Main!Panel1", "Caption", reinterpret_cast<std::uintptr_t>(lines.c_str()));
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
  ASSERT_NE(Read(pm).find("Caption         =   $\"Main.frx\":0000"), std::string::npos) << Read(pm);
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({pm}).ok);
  const ControlRef panel = designer::FindByPath("Main!Panel1");
  EXPECT_EQ(designer::PropertyAsText(panel, "Caption"), lines);
  // and it can be set again and saved back
  const std::string other = "Other\r\ntext";
  Set("Main!Panel1", "Caption", reinterpret_cast<std::uintptr_t>(other.c_str()));
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("Main")).ok);
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenFiles({pm}).ok);
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Main!Panel1"), "Caption"), other);
  EXPECT_EQ(Read(dir_ / "Main.frx"), Blob(lines) + Blob(other));
}

TEST_F(SideFiles, NamesHoldLettersOfTheProjectsCodePage) {
  struct Case {
    int codePage;
    std::string name;    // as the Begin line writes it
    std::string lookup;  // another spelling that names the same control
  };
  const std::vector<Case> cases = {
      {1252, "mnProducci\xF3n", "MNPRODUCCI\xD3N"},  // ó and Ó
      {1250,
       "cmd\xB3\xF3"
       "d\xBF",
       "CMD\xA3\xD3"
       "D\xAF"},  // łódż
      {1251, "\xEA\xED\xEE\xEF\xEA\xE0", "\xCA\xCD\xCE\xCF\xCA\xC0"},
      {932, "btn\x83\x65\x83\x58\x83\x67",
       "BTN\x83\x65\x83\x58\x83\x67"},  // katakana: trail bytes never fold
      {936, "\xB0\xB4\xC5\xA5", "\xB0\xB4\xC5\xA5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    designer::ResetDesigner();
    designer::SetCodePage(c.codePage);
    const std::string form = "VERSION 5.00\r\nBegin VB.Form Main \r\n   Begin VB.Menu " + c.name +
                             " \r\n      Caption         =   \"x\"\r\n   End\r\nEnd\r\n";
    designer::Status s = designer::OpenFormText(form, (dir_ / "Main.frm").string());
    ASSERT_TRUE(s.ok) << s.message;
    const ControlRef r = designer::FindByPath("Main!" + c.lookup);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(designer::PathOf(r), "Main!" + c.name);
    EXPECT_EQ(designer::SerializeForm(designer::Forms()[0]), form);
  }
  // Bytes that are no letters stay refused: a sign, a lone lead byte, a
  // single-byte code page's punctuation.
  for (const auto& [codePage, name] : std::vector<std::pair<int, std::string>>{
           {1252, "mn\xD7x"}, {1252, "mn\xBFx"}, {932, "mn\x83"}, {1252, "\xF3n"}}) {
    designer::ResetDesigner();
    designer::SetCodePage(codePage);
    const std::string form =
        "VERSION 5.00\r\nBegin VB.Form Main \r\n   Begin VB.Menu " + name + " \r\n   End\r\nEnd\r\n";
    designer::Status s = designer::OpenFormText(form, (dir_ / "Main.frm").string());
    if (name == "\xF3n") {
      EXPECT_TRUE(s.ok) << "a name may start with a letter of the code page";
      continue;
    }
    EXPECT_FALSE(s.ok) << codePage;
    // Read in another code page the name might be one: the message says which code page it was read in.
    EXPECT_NE(s.message.find("line 3: malformed Begin line: the name holds characters that are no letters of "
                             "code page " +
                             std::to_string(codePage)),
              std::string::npos)
        << s.message;
  }
}

}  // namespace

namespace {

// A form copied under another name goes on referring to the original's side
// file. What each of them adds to it goes behind what the other added, whether
// they are saved one after the other or rendered to be saved together; neither
// overwrites the other's blob.
class SharedSideFile : public SideFiles {
 protected:
  void SetUp() override {
    SideFiles::SetUp();
    Write("S.frx", Blob("ICON-S"));
    for (const char* name : {"A", "B"})
      Write(std::string(name) + ".frm", std::string("VERSION 5.00\r\nBegin VB.Form ") + name +
                                            " \r\n   Icon            =   \"S.frx\":0000\r\nEnd\r\n");
    for (const char* name : {"I", "J"}) {
      Write(std::string(name) + ".frx", Blob(std::string("ICON-") + name + name));
      Write(std::string(name) + ".frm", std::string("VERSION 5.00\r\nBegin VB.Form ") + name +
                                            " \r\n   Icon            =   \"" + name +
                                            ".frx\":0000\r\nEnd\r\n");
    }
    std::vector<std::string> files;
    for (const char* f : {"A.frm", "B.frm", "I.frm", "J.frm"}) files.push_back((dir_ / f).string());
    ASSERT_TRUE(designer::OpenFiles(files).ok);
    Set("A", "Picture", PictureHandle(designer::FindByPath("I"), "Icon"));
    Set("B", "Picture", PictureHandle(designer::FindByPath("J"), "Icon"));
  }
  static std::string Saved(const char* name, const char* at) {
    return std::string("VERSION 5.00\r\nBegin VB.Form ") + name +
           " \r\n   Icon            =   \"S.frx\":0000\r\n   Picture         =   \"S.frx\":" + at +
           "\r\nEnd\r\n";
  }
  const std::string both_ = Blob("ICON-S") + Blob("ICON-II") + Blob("ICON-JJ");
};

TEST_F(SharedSideFile, SavedOneAfterTheOther) {
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("A")).ok);
  ASSERT_TRUE(designer::SaveForm(designer::FindByPath("B")).ok);
  EXPECT_EQ(Read(dir_ / "S.frx"), both_);
  EXPECT_EQ(Read(dir_ / "A.frm"), Saved("A", "000A"));
  EXPECT_EQ(Read(dir_ / "B.frm"), Saved("B", "0015"));
}

TEST_F(SharedSideFile, RenderedToBeSavedTogether) {
  const auto rendered = designer::RenderForms({designer::FindByPath("A"), designer::FindByPath("B")});
  ASSERT_EQ(rendered.size(), 2u);
  for (const auto& r : rendered) {
    ASSERT_TRUE(r.status.ok) << r.status.message;
    EXPECT_EQ(Whole(r.frx), both_);  // each carries the whole, so whichever is written last holds both
    EXPECT_TRUE(r.frxChanged);
  }
  EXPECT_EQ(rendered[0].frm, Saved("A", "000A"));
  EXPECT_EQ(rendered[1].frm, Saved("B", "0015"));
}

}  // namespace
