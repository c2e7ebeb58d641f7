// --each batches: one form reached under several names (through a project
// and directly, by a way round, by a link), and a run of the batch that cannot
// start while the others can.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/runner.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunnerEachTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-runner-each-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "sub");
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

  fs::path dir_;
};

constexpr const char* kForm =
    "VERSION 2.00\r\nBegin Form FormG \r\n   Caption         =   \"G\"\r\n   Height          =   3000\r\n"
    "   Width           =   4000\r\nEnd\r\n";

// The batch locks each form for its length; a form named twice must be locked
// once, or the second lock waits for the first, which this same run holds.
TEST_F(RunnerEachTest, EachLocksAFormNamedTwiceOnce) {
  std::ofstream(dir_ / "G.FRM", std::ios::binary) << kForm;
  std::ofstream(dir_ / "P.VBP", std::ios::binary) << "Form=G.FRM\r\n";
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = \"done\"\r\n";
  fs::create_symlink("G.FRM", dir_ / "L.FRM");
  const std::string g = (dir_ / "G.FRM").string();
  struct Case {
    const char* what;
    std::vector<std::string> forms;
  } cases[] = {
      {"a project listing the form, and the form by a way round",
       {(dir_ / "P.VBP").string(), (dir_ / "sub" / ".." / "G.FRM").string()}},
      {"a project listing the form, and a link to it",
       {(dir_ / "P.VBP").string(), (dir_ / "L.FRM").string()}},
      {"the form, by a way round and directly", {(dir_ / "sub" / ".." / "G.FRM").string(), g}},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "G.FRM", std::ios::binary | std::ios::trunc) << kForm;
    RunOptions o;
    o.script = (dir_ / "s.qmk").string();
    o.forms = c.forms;
    o.each = true;
    o.write = true;
    o.lockTimeoutSeconds = 1;  // a run that waits for itself gives up instead of hanging the test
    std::string err;
    EXPECT_EQ(Run(o, err), RunOk) << c.what << ": " << err;
    EXPECT_EQ(err.find("another quilmark run"), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(Slurp(dir_ / "G.FRM").find("Tag             =   \"done\""), std::string::npos) << c.what;
  }
}

// With --keep-going the runs that can start go on and are saved; the one whose
// --select names nothing in its form is skipped, and the batch exits 1: exit 2
// says that nothing was written.
TEST_F(RunnerEachTest, ARunThatCannotStartIsSkippedUnderKeepGoing) {
  std::ofstream(dir_ / "G.FRM", std::ios::binary) << kForm;
  std::string other = kForm;
  other.replace(other.find("FormG"), 5, "FormH");
  other.insert(other.find("End\r\n"), "   Begin TextBox Text1 \r\n   End\r\n");
  std::ofstream(dir_ / "H.FRM", std::ios::binary) << other;
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = \"done\"\r\n";
  RunOptions o;
  o.script = (dir_ / "s.qmk").string();
  o.forms = {(dir_ / "H.FRM").string(), (dir_ / "G.FRM").string()};
  o.each = true;
  o.write = true;
  o.selects = {"FormH!Text1"};
  std::string err;

  o.keepGoing = true;
  EXPECT_EQ(Run(o, err), RunScriptError) << err;
  EXPECT_NE(err.find("--select FormH!Text1: no such form or control; skipped"), std::string::npos) << err;
  EXPECT_NE(Slurp(dir_ / "H.FRM").find("\"done\""), std::string::npos);
  EXPECT_EQ(Slurp(dir_ / "G.FRM"), kForm);

  // Without it the batch stops there and writes nothing.
  std::ofstream(dir_ / "H.FRM", std::ios::binary | std::ios::trunc) << other;
  o.keepGoing = false;
  EXPECT_EQ(Run(o, err), RunCannotRun) << err;
  EXPECT_EQ(Slurp(dir_ / "H.FRM"), other);
  EXPECT_EQ(Slurp(dir_ / "G.FRM"), kForm);
}

// A file named as a form stays an input when --keep-going skips it as no
// form at all: --trace may not write over it.
TEST_F(RunnerEachTest, ASkippedInputIsNoTraceTarget) {
  std::ofstream(dir_ / "G.FRM", std::ios::binary) << kForm;
  std::ofstream(dir_ / "notes.qmk", std::ios::binary) << "x = 1\r\n";
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = \"done\"\r\n";
  RunOptions o;
  o.script = (dir_ / "s.qmk").string();
  o.forms = {(dir_ / "G.FRM").string(), (dir_ / "notes.qmk").string()};
  o.each = true;
  o.keepGoing = true;
  o.trace = (dir_ / "notes.qmk").string();
  std::string err;
  EXPECT_EQ(Run(o, err), RunCannotRun) << err;
  EXPECT_NE(err.find("is the input"), std::string::npos) << err;
  EXPECT_EQ(Slurp(dir_ / "notes.qmk"), "x = 1\r\n");
}

// A batch of many forms in one folder, more than the runner opens side by side
// while it checks them: each form finds its own side file named in other letter
// case, a form named twice still runs once, and an output that would replace
// one of the many inputs, or two forms of one name, are still refused.
TEST_F(RunnerEachTest, ManyFormsOfOneFolderKeepTheirSideFilesAndRefusals) {
  constexpr int kForms = 100;
  std::vector<std::string> forms;
  for (int i = 1; i <= kForms; ++i) {
    const std::string n = std::to_string(i);
    std::ofstream(dir_ / ("F" + n + ".frm"), std::ios::binary)
        << "VERSION 2.00\r\nBegin Form Form" << n << " \r\n   Caption         =   \"" << n << "\"\r\nEnd\r\n";
    std::ofstream(dir_ / ("F" + n + ".FRX"), std::ios::binary) << "pictures of " << n;
    forms.push_back((dir_ / ("F" + n + ".frm")).string());
  }
  forms.push_back((dir_ / "sub" / ".." / "F1.frm").string());  // the first form again, by a way round
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = Forms(0).Tag & \"x\"\r\n";
  RunOptions o;
  o.script = (dir_ / "s.qmk").string();
  o.forms = forms;
  o.outDir = (dir_ / "out").string();
  std::string err;
  for (const bool each : {true, false}) {
    SCOPED_TRACE(each ? "--each" : "together");
    fs::remove_all(dir_ / "out");
    o.each = each;
    ASSERT_EQ(Run(o, err), RunOk) << err;
    for (int i = 1; i <= kForms; ++i) {
      const std::string n = std::to_string(i);
      ASSERT_EQ(Slurp(dir_ / "out" / ("F" + n + ".FRX")), "pictures of " + n) << n;
    }
    if (!each) continue;
    for (const char* f : {"F1.frm", "F2.frm", "F100.frm"})  // one run a form, the one named twice among them
      EXPECT_NE(Slurp(dir_ / "out" / f).find("Tag             =   \"x\"\r\n"), std::string::npos) << f;
  }

  // The last form lives in the folder --out writes into: it would be replaced.
  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out");
  fs::rename(dir_ / ("F" + std::to_string(kForms) + ".frm"), dir_ / "out" / "Last.frm");
  fs::rename(dir_ / ("F" + std::to_string(kForms) + ".FRX"), dir_ / "out" / "Last.FRX");
  o.forms[kForms - 1] = (dir_ / "out" / "Last.frm").string();
  o.each = true;
  EXPECT_EQ(Run(o, err), RunCannotRun);
  EXPECT_NE(err.find("would replace the input " + o.forms[kForms - 1]), std::string::npos) << err;

  // Together, the first form and one far behind it hold one form name.
  o.forms[kForms - 1] = (dir_ /
                         "F"
                         "1.frm")
                            .string();
  std::ofstream(dir_ / "F90.frm", std::ios::binary | std::ios::trunc)
      << "VERSION 2.00\r\nBegin Form Form1 \r\nEnd\r\n";
  o.each = false;
  o.outDir.clear();
  EXPECT_EQ(Run(o, err), RunCannotRun);
  EXPECT_NE(err.find("F1.frm and " + (dir_ / "F90.frm").string() + " both hold a form named Form1"),
            std::string::npos)
      << err;
}

// --each over a project runs each form it lists alone. Forms it lists that
// cannot be found are each named; with --keep-going the others run and are
// saved (exit 1), without it nothing is written (exit 2). The project stays an
// input whatever runs.
TEST_F(RunnerEachTest, EachOverAProjectWithMissingFormsRunsTheOthers) {
  std::string other = kForm;
  other.replace(other.find("FormG"), 5, "FormH");
  std::ofstream(dir_ / "G.FRM", std::ios::binary) << kForm;
  std::ofstream(dir_ / "H.FRM", std::ios::binary) << other;
  const std::string project = "Form=NOPE.FRM\r\nForm=g.frm\r\nForm=sub\\GONE.FRM\r\nForm=H.FRM\r\n";
  std::ofstream(dir_ / "P.VBP", std::ios::binary) << project;
  std::ofstream(dir_ / "s.qmk", std::ios::binary) << "Forms(0).Tag = Forms.Count\r\n";
  const std::string vbp = (dir_ / "P.VBP").string();
  RunOptions o;
  o.script = (dir_ / "s.qmk").string();
  o.forms = {vbp};
  o.each = true;
  std::string err;
  const std::string tagged = "Tag             =   \"1\"";
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "--write" : "--out");
    fs::remove_all(dir_ / "out");
    std::ofstream(dir_ / "G.FRM", std::ios::binary | std::ios::trunc) << kForm;
    std::ofstream(dir_ / "H.FRM", std::ios::binary | std::ios::trunc) << other;
    o.write = write;
    o.outDir = write ? "" : (dir_ / "out").string();
    const fs::path saved = write ? dir_ : dir_ / "out";

    o.keepGoing = false;
    EXPECT_EQ(Run(o, err), RunCannotRun) << err;
    EXPECT_NE(err.find(vbp + ": the form file NOPE.FRM that it lists cannot be found; nothing was written"),
              std::string::npos)
        << err;
    EXPECT_EQ(Slurp(dir_ / "G.FRM"), kForm);
    EXPECT_FALSE(fs::exists(dir_ / "out"));

    o.keepGoing = true;
    EXPECT_EQ(Run(o, err), RunScriptError) << err;
    for (const char* missing : {"NOPE.FRM", "sub\\GONE.FRM"})
      EXPECT_NE(err.find(vbp + ": the form file " + missing + " that it lists cannot be found; skipped"),
                std::string::npos)
          << missing << ": " << err;
    // Each ran with only its own form open.
    EXPECT_NE(Slurp(saved / "G.FRM").find(tagged), std::string::npos) << err;
    EXPECT_NE(Slurp(saved / "H.FRM").find(tagged), std::string::npos) << err;
    EXPECT_EQ(Slurp(dir_ / "P.VBP"), project);
  }

  o.write = false;
  o.outDir.clear();
  o.trace = vbp;
  EXPECT_EQ(Run(o, err), RunCannotRun) << err;
  EXPECT_NE(err.find("is the input"), std::string::npos) << err;
  EXPECT_EQ(Slurp(dir_ / "P.VBP"), project);
}

}  // namespace
