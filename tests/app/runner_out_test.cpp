// --out's copies: the side files beside a copied form keep the names they were
// read under, as --write keeps them in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/runner.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below a folder, by its path relative to it.
std::set<std::string> FilesBelow(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).generic_string());
  return out;
}

class RunnerOutTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-runner-out-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }

  int Run(const RunOptions& o, std::string& err) {
    std::FILE* out = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    const int status = RunBatch(o, out, errFile);
    std::fflush(errFile);
    std::rewind(errFile);
    char buf[4096];
    std::size_t n;
    err.clear();
    while ((n = std::fread(buf, 1, sizeof buf, errFile)) > 0) err.append(buf, n);
    std::fclose(out);
    std::fclose(errFile);
    return status;
  }

  void Write(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir_ / "in" / name).parent_path());
    std::ofstream(dir_ / "in" / name, std::ios::binary) << bytes;
  }

  fs::path dir_;
};

// The form refers to "FILE.frx" and "Res\Pics.frx"; the folder holds FILE.FRX
// and RES/PICS.FRX. The script adds to the form's own side file, so both runs
// rewrite it: under the name on disk, in place and in the copy alike.
TEST_F(RunnerOutTest, SideFilesKeepTheSpellingFoundOnDisk) {
  const std::string own = std::string("\x06\0\0\0ICON-A", 10), pic = std::string("\x05\0\0\0PIC-B", 9);
  const std::string form =
      "VERSION 5.00\r\nBegin VB.Form A \r\n   Icon            =   \"FILE.frx\":0000\r\n"
      "   Begin VB.Image Image1 \r\n      Picture         =   \"Res\\Pics.frx\":0000\r\n   End\r\nEnd\r\n";
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = \"two\r\nlines\"\r\n";
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "--write" : "--out");
    fs::remove_all(dir_ / "in");
    fs::remove_all(dir_ / "out");
    Write("A.frm", form);
    Write("FILE.FRX", own);
    Write("RES/PICS.FRX", pic);
    RunOptions o;
    o.script = (dir_ / "s.qmk").string();
    o.forms = {(dir_ / "in" / "A.frm").string()};
    o.write = write;
    if (!write) o.outDir = (dir_ / "out").string();
    std::string err;
    ASSERT_EQ(Run(o, err), RunOk) << err;
    const fs::path saved = write ? dir_ / "in" : dir_ / "out";
    EXPECT_EQ(FilesBelow(saved), (std::set<std::string>{"A.frm", "FILE.FRX", "RES/PICS.FRX"}));
    EXPECT_EQ(Slurp(saved / "FILE.FRX").substr(0, own.size()), own);
    EXPECT_GT(Slurp(saved / "FILE.FRX").size(), own.size());
    EXPECT_EQ(Slurp(saved / "RES" / "PICS.FRX"), pic);
    EXPECT_NE(Slurp(saved / "A.frm").find("\"FILE.frx\":"), std::string::npos);
  }
}

// A project of a double-byte code page names its files in that code page,
// where 0x5C, the backslash, is the trail byte of many characters: 表 is 95 5C
// in 932, 乗 81 5C in 936, 功 A5 5C in 950. A checkout keeps the names in
// UTF-8, or in the code page's bytes. The project lists its form, and the form its own side file and one in
// a folder named with the same character: every one is found and copied.
TEST_F(RunnerOutTest, DoubleByteNamesWhoseTrailByteIsABackslashAreFound) {
  struct Case {
    int codePage;
    const char* utf8;     // the character as the folder names it
    const char* written;  // as the project and the form write it
  } cases[] = {{932, "表", "\x95\x5C"}, {936, "乗", "\x81\x5C"}, {950, "功", "\xA5\x5C"}};
  const std::string own = std::string("\x06\0\0\0ICON-A", 10), pic = std::string("\x05\0\0\0PIC-B", 9);
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = \"two\r\nlines\"\r\n";
  for (const Case& c : cases)
    for (const bool raw :
         {false, true}) {  // the folder keeps the names in UTF-8, or as the project writes them
      SCOPED_TRACE(std::to_string(c.codePage) + (raw ? " raw" : " UTF-8"));
      const std::string w = c.written, u = raw ? w : std::string(c.utf8);
      fs::remove_all(dir_ / "in");
      fs::remove_all(dir_ / "out");
      const std::string form = "VERSION 5.00\r\nBegin VB.Form A \r\n   Icon            =   \"" + w +
                               ".frx\":0000\r\n   Begin VB.Image Image1 \r\n      Picture         =   \"" +
                               w + "\\" + w + ".FRX\":0000\r\n   End\r\nEnd\r\n";
      Write(u + ".frm", form);
      Write(u + ".frx", own);
      Write(u + "/" + u + ".frx", pic);
      Write("P.vbp", "Type=Exe\r\nForm=" + w + ".frm\r\n");
      RunOptions o;
      o.script = (dir_ / "s.qmk").string();
      o.forms = {(dir_ / "in" / "P.vbp").string()};
      o.codePage = c.codePage;
      o.codePageGiven = true;
      o.outDir = (dir_ / "out").string();
      std::string err;
      ASSERT_EQ(Run(o, err), RunOk) << err;
      EXPECT_EQ(err.find("warning"), std::string::npos) << err;
      EXPECT_EQ(FilesBelow(dir_ / "out"),
                (std::set<std::string>{u + ".frm", u + ".frx", u + "/" + u + ".frx"}));
      EXPECT_GT(Slurp(dir_ / "out" / (u + ".frx")).size(), own.size());
      EXPECT_EQ(Slurp(dir_ / "out" / u / (u + ".frx")), pic);
      EXPECT_NE(Slurp(dir_ / "out" / (u + ".frm")).find("Tag             =   $\"" + w + ".frx\":"),
                std::string::npos)
          << Slurp(dir_ / "out" / (u + ".frm"));
    }
}

}  // namespace
