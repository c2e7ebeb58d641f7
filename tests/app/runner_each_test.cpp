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
    dir_ = fs::temp_directory_path() / ("quilmark-runner-each-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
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

}  // namespace
