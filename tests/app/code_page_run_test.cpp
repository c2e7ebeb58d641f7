// `quilmark run` as the real executable, on forms of other code pages and on
// files a user keeps behind symbolic links: texts show in the chosen code page,
// what is typed arrives in it, and a save keeps links, modes and every blob.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;  // standard output and error together
};

Result Quilmark(const std::string& args) {
  const std::string cmd = std::string(QM_BINARY) + " " + args + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, {}};
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  const int rc = pclose(p);
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, s};
}

class CodePageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder(std::string("qm-codepage-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, std::string_view bytes) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::string Quote(const std::string& s) { return "'" + s + "'"; }
  fs::path dir_;
};

std::string Blob(std::string_view bytes) {
  std::string b;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return b + std::string(bytes);
}

TEST_F(CodePageRun, TextsShowAndAreTypedInTheChosenCodePage) {
  // A caption in Shift-JIS (テスト), one in GBK (按钮) and a control named in GBK.
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form Main \r\n"
      "   Caption         =   \"\x83\x65\x83\x58\x83\x67\"\r\n"
      "End\r\n";
  const std::string pf = Write("Main.frm", form);
  const std::string show = Write("show.qmk", "MsgBox Main.Caption\r\n");
  struct Case {
    const char* codePage;
    std::string shown;
  };
  for (const Case& c : {Case{"932", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},  // テスト
                        Case{"1252",
                             "\xC6\x92"
                             "e\xC6\x92X\xC6\x92g"}}) {  // ƒeƒXƒg
    SCOPED_TRACE(c.codePage);
    Result r = Quilmark(std::string("run --codepage ") + c.codePage + " " + show + " " + pf);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(": " + c.shown + "\n"), std::string::npos) << r.out;
    r = Quilmark(std::string("run --codepage ") + c.codePage + " --trace - " + show + " " + pf);
    EXPECT_NE(r.out.find("\"" + c.shown + "\""), std::string::npos) << r.out;
  }
  // Typed in UTF-8, stored as the code page's bytes: 日本 in Shift-JIS.
  const std::string set = Write("set.qmk", "Main.Caption = InputBox(\"Caption?\")\r\n");
  Result r = Quilmark("run --codepage 932 --input " + Quote("\xE6\x97\xA5\xE6\x9C\xAC") + " --write " + set +
                      " " + pf);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Read(pf).find("Caption         =   \"\x93\xFA\x96\x7B\"\r\n"), std::string::npos);

  // A name of GBK letters is a name only when the forms are read as GBK.
  const std::string named =
      Write("Named.frm",
            "VERSION 5.00\r\nBegin VB.Form Named \r\n   Begin VB.CommandButton \xB0\xB4\xC5\xA5 \r\n"
            "      Caption         =   \"OK\"\r\n   End\r\nEnd\r\n");
  const std::string count = Write("count.qmk", "MsgBox Controls(0).Name\r\n");
  r = Quilmark("run --codepage 936 " + count + " " + named);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\xE6\x8C\x89\xE9\x92\xAE"), std::string::npos) << r.out;  // 按钮
  // Selected by its name typed in UTF-8.
  r = Quilmark("run --codepage 936 --select " + Quote("Named!\xE6\x8C\x89\xE9\x92\xAE") + " " + count + " " +
               named);
  EXPECT_EQ(r.status, 0) << r.out;
  r = Quilmark("run " + count + " " + named);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("line 3: malformed Begin line"), std::string::npos) << r.out;

  EXPECT_EQ(Quilmark("run --codepage 1234 " + show + " " + pf).status, 2);
  // Given before the command, it is the run's too.
  r = Quilmark("--codepage 936 run " + count + " " + named);
  EXPECT_EQ(r.status, 0) << r.out;
}

// --diff and the messages on stderr show the forms' texts through --codepage
// (a byte the code page does not hold as \xNN), and the paths, which are the
// system's own bytes, as they are; without --codepage every byte is as in the file.
TEST_F(CodePageRun, DiffAndMessagesShowTheFormsTextsInTheChosenCodePage) {
  const std::string folder = "dossier-\xC3\xA9";  // é in UTF-8: CP932 would read it as two katakana
  const std::string form =
      "VERSION 5.00\r\n"
      "Begin VB.Form \x83\x65\x83\x58\x83\x67 \r\n"          // テスト
      "   Caption         =   \"\x93\xFA\x96\x7B\xFD\"\r\n"  // 日本 and a byte 932 leaves undefined
      "End\r\n";
  const std::string pf = Write(folder + "/Main.frm", form);
  const std::string script = Write("tag.qmk", "Forms(0).Tag = \"x\"\r\n");
  const std::string caption = "   Caption         =   \"\xE6\x97\xA5\xE6\x9C\xAC\\xFD\"\r\n";
  Result r = Quilmark("run --codepage 932 --diff " + script + " " + Quote(pf));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("--- " + pf + "\n+++ " + pf + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n Begin VB.Form \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \r\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n " + caption), std::string::npos) << r.out;
  // Given before the command, or as 1252 (the default's number), it is asked for all the same.
  EXPECT_EQ(Quilmark("--codepage 932 run --diff " + script + " " + Quote(pf)).out, r.out);
  EXPECT_NE(Quilmark("run --codepage 1252 --diff " + script + " " + Quote(pf)).out.find("\xC6\x92"),
            std::string::npos);

  r = Quilmark("run --diff " + script + " " + Quote(pf));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n    Caption         =   \"\x93\xFA\x96\x7B\xFD\"\r\n"), std::string::npos) << r.out;

  // A refusal names both files as they are and the form as the code page reads it.
  const std::string copy = Write(folder + "/Copy.frm", form);
  r = Quilmark("run --codepage 932 " + script + " " + Quote(pf) + " " + Quote(copy));
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(pf + " and " + copy + " both hold a form named \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"),
            std::string::npos)
      << r.out;
  // A script error names the form's file as it is, and the box's text through the code page.
  const std::string fails = Write("fails.qmk", "MsgBox Forms(0).Caption\r\nx = 1 +\r\n");
  r = Quilmark("run --codepage 932 " + fails + " " + Quote(pf));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(" (" + pf + ")\n"), std::string::npos) << r.out;
}

TEST_F(CodePageRun, AScriptReachesAControlNamedWithLettersOfTheCodePage) {
  const std::string form =
      "VERSION 5.00\r\nBegin VB.Form Main \r\n   Begin VB.Menu mnProducci\xF3n \r\n"
      "      Caption         =   \"Producci\xF3n\"\r\n   End\r\nEnd\r\n";
  const std::string pf = Write("Main.frm", form);
  const std::string script =
      Write("find.qmk",
            "Dim i As Variant\r\nFor i = 0 To Controls.Count - 1\r\n"
            "  If Controls(i).Name = \"mnPRODUCCI\xD3N\" Then Controls(i).Caption = \"Hecho\"\r\n"
            "Next\r\n");
  Result r =
      Quilmark("run --write " + script + " " + pf);  // Option Compare Text is not on: names differ in case
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Read(pf), form);
  const std::string body = Read(script);
  Write("find.qmk",
        body.substr(0, body.find('\n') + 1) + "Option Compare Text\r\n" + body.substr(body.find('\n') + 1));
  r = Quilmark("run --write " + script + " " + pf);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Read(pf).find("   Begin VB.Menu mnProducci\xF3n \r\n      Caption         =   \"Hecho\"\r\n"),
            std::string::npos);
}

TEST_F(CodePageRun, OptionCompareTextFoldsTheLettersOfTheChosenCodePage) {
  // Ђ and ђ (0x80, 0x90) are one letter in 1251 and no letters in 1252.
  const std::string script =
      Write("cmp.qmk",
            "Option Compare Text\r\nIf \"\x80\" = \"\x90\" Then\r\n  MsgBox \"same\"\r\nElse\r\n"
            "  MsgBox \"different\"\r\nEnd If\r\n");
  Result r = Quilmark("run --codepage 1251 " + script);
  EXPECT_NE(r.out.find(": same\n"), std::string::npos) << r.out;
  r = Quilmark("run " + script);
  EXPECT_NE(r.out.find(": different\n"), std::string::npos) << r.out;
}

TEST_F(CodePageRun, WriteKeepsLinksModesAndEveryOtherBlob) {
  // The project lives in real/; the folder the user opens holds links to it.
  const std::string items = std::string("\x02\x00\x03\x00one\x03\x00two", 12);
  const std::string mainFrx = items + Blob("{\\rtf1 notes}");
  Write("real/Main.frm",
        "VERSION 5.00\r\n"
        "Begin VB.Form Main \r\n"
        "   Caption         =   \"Main\"\r\n"
        "   Begin VB.ListBox lstItems \r\n"
        "      List            =   \"Main.frx\":0000\r\n"
        "   End\r\n"
        "   Begin RichTextLib.RichTextBox rtfNotes \r\n"
        "      TextRTF         =   $\"Main.frx\":000C\r\n"
        "   End\r\n"
        "End\r\n");
  Write("real/Main.frx", mainFrx);
  Write("real/About.frm",
        "VERSION 5.00\r\nBegin VB.Form About \r\n   Icon            =   \"About.frx\":0000\r\nEnd\r\n");
  const std::string icon = Blob("ICON");
  Write("real/About.frx", icon);
  fs::permissions(dir_ / "real" / "Main.frm", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir_ / "real" / "Main.frx",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_directories(dir_ / "open");
  for (const char* f : {"Main.frm", "Main.frx", "About.frm", "About.frx"})
    fs::create_symlink(fs::path("..") / "real" / f, dir_ / "open" / f);

  const std::string script = Write("icon.qmk", "Main.Icon = About.Icon\r\n");
  Result r = Quilmark("run --write " + script + " " + (dir_ / "open" / "Main.frm").string() + " " +
                      (dir_ / "open" / "About.frm").string());
  ASSERT_EQ(r.status, 0) << r.out;

  for (const char* f : {"Main.frm", "Main.frx"}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(fs::is_symlink(dir_ / "open" / f));
    EXPECT_EQ(fs::read_symlink(dir_ / "open" / f), fs::path("..") / "real" / f);
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "real" / "Main.frm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((dir_ / "real" / "Main.frx").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The list and the rich text where they were, the icon behind them.
  EXPECT_EQ(Read(dir_ / "real" / "Main.frx"), mainFrx + icon);
  const std::string frm = Read(dir_ / "real" / "Main.frm");
  EXPECT_NE(frm.find("   Icon            =   \"Main.frx\":001D\r\n"), std::string::npos) << frm;
  EXPECT_NE(frm.find("      List            =   \"Main.frx\":0000\r\n"), std::string::npos);
  EXPECT_NE(frm.find("      TextRTF         =   $\"Main.frx\":000C\r\n"), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir_ / "real"))
    EXPECT_EQ(e.path().filename().string().find(".qmtmp"), std::string::npos) << e.path();
}

TEST_F(CodePageRun, ASideFileThatCannotKeepItsRangesIsWarnedOfAndNotRewritten) {
  const std::string form =
      "VERSION 5.00\r\nBegin VB.Form Main \r\n   Begin VB.ComboBox cboKind \r\n"
      "      List            =   \"Main.frx\":0040\r\n   End\r\nEnd\r\n";
  const std::string pm = Write("Main.frm", form);
  const std::string pa =
      Write("About.frm",
            "VERSION 5.00\r\nBegin VB.Form About \r\n   Icon            =   \"About.frx\":0000\r\nEnd\r\n");
  Write("About.frx", Blob("ICON"));
  Write("Main.frx", std::string("\x01\x00\x01\x00x", 5));  // shorter than the List's offset
  const std::string script = Write("icon.qmk", "Main.Icon = About.Icon\r\n");
  Result r = Quilmark("run --write " + script + " " + pm + " " + pa);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(
      r.out.find(
          "quilmark: warning: " + pm +
          ", line 4: cboKind.List refers to Main.frx:0040, which lies outside the side file (5 bytes)\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("line 4 (cboKind.List) refers to Main.frx:0040, outside the side file as loaded (5 bytes)"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(Read(pm), form);
  EXPECT_EQ(Read(dir_ / "Main.frx"), std::string("\x01\x00\x01\x00x", 5));
  // A change that needs no new blob is saved; the warning stays a warning.
  const std::string move = Write("move.qmk", "Main!cboKind.Left = 240\r\n");
  r = Quilmark("run --write " + move + " " + pm);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Read(pm).find("      Left            =   240\r\n"), std::string::npos);
}

}  // namespace

// A project lists its files, and a form its side file, in the project's code
// page; a checkout or an unpacked archive keeps the names in UTF-8. "frmA\xF1o"
// (Windows-1252) is the file named "frmAño" here, in any letter case.
TEST_F(CodePageRun, FilesNamedInTheProjectsCodePageAreFoundUnderTheirUtf8Names) {
  const std::string icon = Blob("ICON");
  const std::string form =
      "VERSION 5.00\r\nBegin VB.Form Anio \r\n   Caption         =   \"A\xF1o\"\r\n"
      "   Icon            =   \"frmA\xF1o.frx\":0000\r\nEnd\r\nAttribute VB_Name = \"Anio\"\r\n";
  const std::string pf = Write("Forms/frmAño.frm", form);
  Write("Forms/frmAÑO.FRX", icon);  // the letter case of the side file differs too
  // Another form without a side file, to be given a picture.
  const std::string other = "VERSION 5.00\r\nBegin VB.Form Ninio \r\nEnd\r\n";
  const std::string po = Write("Forms/Niño.frm", other);
  const std::string project = Write("Proj.vbp",
                                    "Type=Exe\r\nForm=Forms\\frmA\xF1o.frm\r\nForm=Forms\\Ni\xF1o.frm\r\n"
                                    "Startup=\"Anio\"\r\n");
  const std::string noop = Write("noop.qmk", "' nothing\r\n");

  Result r = Quilmark("run " + noop + " " + project + " --out " + (dir_ / "out").string());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
  EXPECT_EQ(Read(dir_ / "out" / "frmAño.frm"), form);
  // The copy of the side file sits beside the copy of the form as the original does.
  EXPECT_EQ(Read(dir_ / "out" / "frmAÑO.FRX"), icon);

  // The form without a side file gets one under its file's name, and refers to
  // it in the project's code page.
  const std::string script = Write("icon.qmk", "Ninio.Picture = Anio.Icon\r\n");
  r = Quilmark("run --write " + script + " " + project);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Read(pf), form);
  EXPECT_EQ(Read(dir_ / "Forms" / "Niño.frx"), icon);
  EXPECT_NE(Read(po).find("   Picture         =   \"Ni\xF1o.frx\":0000\r\n"), std::string::npos) << Read(po);
}
