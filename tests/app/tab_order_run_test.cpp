// A script that moves TabIndex numbers, and Undo Script after it: the other
// controls the designer moved to keep the numbers 0..n-1 go back too, though
// the journal holds only the numbers the script set.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/runner.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TabOrderRun : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-tab-order-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }
  // The form as the run leaves it after `replay` Undo/Redo Script.
  std::string RunAndReplay(const std::string& form, const std::string& script, int replay) {
    fs::remove_all(dir_ / "out");
    std::ofstream(dir_ / "F.frm", std::ios::binary | std::ios::trunc) << form;
    std::ofstream(dir_ / "s.qmk", std::ios::binary | std::ios::trunc) << script;
    RunOptions o;
    o.script = (dir_ / "s.qmk").string();
    o.forms = {(dir_ / "F.frm").string()};
    o.outDir = (dir_ / "out").string();
    o.replay = replay;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunBatch(o, out, err), RunOk);
    std::fclose(out);
    std::fclose(err);
    return Slurp(dir_ / "out" / "F.frm");
  }
  fs::path dir_;
};

std::string Form(const int (&numbers)[5]) {
  std::string s = "VERSION 2.00\r\nBegin Form F \r\n";
  for (int i = 0; i < 5; ++i)
    s += "   Begin CommandButton B" + std::to_string(i) +
         " \r\n      TabIndex        =   " + std::to_string(numbers[i]) + "\r\n   End\r\n";
  return s + "End\r\n";
}

TEST_F(TabOrderRun, UndoScriptPutsBackEveryNumberTheDesignerMoved) {
  const std::string script = "B4.TabIndex = 0\r\nB1.TabIndex = 3\r\nB0.TabIndex = 99\r\n";
  struct Case {
    const char* what;
    int numbers[5];
    int after[5];  // once the script ran
  } cases[] = {
      {"numbered 0 to 4", {0, 1, 2, 3, 4}, {4, 2, 1, 3, 0}},
      // Read in the order its numbers give: B2, B0, B1 and B3 (in file order), B4.
      {"a number twice and gaps", {3, 7, 0, 7, 40}, {4, 2, 1, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string form = Form(c.numbers);
    const std::string ran = RunAndReplay(form, script, 0);
    EXPECT_EQ(ran, Form(c.after));
    EXPECT_EQ(RunAndReplay(form, script, 1), form);  // Undo Script
    EXPECT_EQ(RunAndReplay(form, script, 2), ran);   // and Redo Script
  }
}

}  // namespace
