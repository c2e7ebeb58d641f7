// Whole runs of `quilmark run`, in process and as the real executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "designer/designer.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReadAll(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

struct Result {
  int status;
  std::string out, err;
};

class RunnerTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = fs::temp_directory_path() / ("quilmark-runner-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", dir_ / "Layout.frm");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }

  std::string Script(const std::string& text) {
    fs::path p = dir_ / "script.qmk";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Form() const { return (dir_ / "Layout.frm").string(); }
  static std::string Example(const std::string& name) { return std::string(QM_EXAMPLES_DIR) + "/" + name; }

  Result Run(RunOptions o) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Result r{RunBatch(o, out, err), ReadAll(out), ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }

  // Runs with --out and opens what was saved, for reading its properties.
  Result RunAndReopen(RunOptions o) {
    o.outDir = (dir_ / "out").string();
    Result r = Run(o);
    designer::ResetDesigner();
    EXPECT_TRUE(designer::OpenFiles({(dir_ / "out" / "Layout.frm").string()}).ok) << r.err;
    return r;
  }

  static std::string Prop(const std::string& path, const std::string& property) {
    ControlRef c = designer::FindByPath(path);
    if (c == 0) return "<no " + path + ">";
    return designer::PropertyAsText(c, property).value_or("<no property>");
  }

  fs::path dir_;
};

TEST_F(RunnerTest, AlignSelectedMovesTheOthersToTheFirstSelected) {
  RunOptions o;
  o.script = Example("align_selected.qmk");
  o.forms = {Form()};
  o.selects = {"Layout!Command2", "Layout!Option1(1)", "Layout!Label1"};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  EXPECT_EQ(Prop("Layout!Option1(1)", "Left"), "1680");
  EXPECT_EQ(Prop("Layout!Label1", "Left"), "1680");
  EXPECT_EQ(Prop("Layout!Option1(0)", "Left"), "480");
  EXPECT_EQ(Prop("Layout!Command1", "Left"), "360");
}

TEST_F(RunnerTest, OneFontForEveryControl) {
  RunOptions o;
  o.script = Example("one_font.qmk");
  o.forms = {Form()};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  for (const char* c : {"Layout", "Layout!txtName", "Layout!Command1", "Layout!Option1(1)", "Layout!Label1"}) {
    EXPECT_EQ(Prop(c, "FontName"), "MS Sans Serif") << c;
    EXPECT_EQ(Prop(c, "FontSize"), "8.25") << c;
  }
}

TEST_F(RunnerTest, RenumberTabIndexTopToBottomLeftToRight) {
  RunOptions o;
  o.script = Example("renumber_tabindex.qmk");
  o.forms = {Form()};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  const std::pair<const char*, const char*> expected[] = {
      {"Layout!Label1", "0"},     {"Layout!txtName", "1"},  {"Layout!Option1(0)", "2"},
      {"Layout!Option1(1)", "3"}, {"Layout!Command1", "4"}, {"Layout!Command2", "5"}};
  for (auto [c, tab] : expected) EXPECT_EQ(Prop(c, "TabIndex"), tab) << c;
}

TEST_F(RunnerTest, RenameAControlArray) {
  RunOptions o;
  o.script = Example("rename_array.qmk");
  o.forms = {Form()};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  EXPECT_EQ(Prop("Layout!optChoice(0)", "Caption"), "Small");
  EXPECT_EQ(Prop("Layout!optChoice(1)", "Caption"), "Large");
  EXPECT_EQ(designer::FindByPath("Layout!Option1(0)"), 0u);
}

TEST_F(RunnerTest, CentreTheControlsInTheForm) {
  RunOptions o;
  o.script = Example("center_controls.qmk");
  o.forms = {Form()};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  // The controls span 240..3735 by 240..2775 in a 4800 by 3600 inner area.
  EXPECT_EQ(Prop("Layout!Label1", "Left"), "652");
  EXPECT_EQ(Prop("Layout!Label1", "Top"), "532");
  EXPECT_EQ(Prop("Layout!txtName", "Left"), "1852");
  EXPECT_EQ(Prop("Layout!Command2", "Top"), "2692");
}

TEST_F(RunnerTest, ListControlsPrintsEachMessageBox) {
  RunOptions o;
  o.script = Example("list_controls.qmk");
  o.forms = {Form()};
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(r.out,
            "Quilmark: Layout!txtName at 1440,240\n"
            "Quilmark: Layout!Command1 at 360,2400\n"
            "Quilmark: Layout!Command2 at 1680,2400\n"
            "Quilmark: Layout!Option1(0) at 480,960\n"
            "Quilmark: Layout!Option1(1) at 480,1320\n"
            "Quilmark: Layout!Label1 at 240,240\n");
}

TEST_F(RunnerTest, CaptionsFromInputBoxAnswers) {
  RunOptions o;
  o.script = Example("captions_from_input.qmk");
  o.forms = {Form()};
  o.inputs = {"Go", "Stop"};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  EXPECT_EQ(r.out, "Captions: Caption for Command1? > Go\nCaptions: Caption for Command2? > Stop\n");
  EXPECT_EQ(Prop("Layout!Command1", "Caption"), "Go");
  EXPECT_EQ(Prop("Layout!Command2", "Caption"), "Stop");
}

TEST_F(RunnerTest, ExamplesRunOnTheSampleProject) {
  for (const char* ex : {"list_controls.qmk", "one_font.qmk", "renumber_tabindex.qmk", "center_controls.qmk"}) {
    RunOptions o;
    o.script = Example(ex);
    Result r = Run(o);
    EXPECT_EQ(r.status, RunOk) << ex << ": " << r.err << r.out;
  }
}

TEST_F(RunnerTest, TraceWritesEveryEventAsJsonLines) {
  RunOptions o;
  o.script = Script("txtName.Left = 100\r\nMsgBox \"Go on?\", 4, \"Step\"\r\nx = \r\n");
  o.forms = {Form()};
  o.answers = {"no"};
  o.trace = "-";
  Result r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_NE(r.out.find(R"({"event":"set","control":"Layout!txtName","property":"Left","value":"100"})"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"event":"msgbox","caption":"Step","text":"Go on?","style":8196,"answer":7})"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("caption":"Quilmark","text":"Syntax error in line 3","style":8240,"answer":1})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"event":"end","flag":1})"), std::string::npos) << r.out;
  // Nothing human-readable is mixed into a trace on standard output.
  EXPECT_EQ(r.out.find("Step: Go on?"), std::string::npos);
}

TEST_F(RunnerTest, PlainOutputShowsAnswersOfMultiButtonBoxes) {
  RunOptions o;
  o.script = Script("MsgBox \"Hello\"\r\nMsgBox \"Go on?\", 4\r\nMsgBox \"Again?\", 4\r\n");
  o.forms = {Form()};
  o.answers = {"no"};
  Result r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(r.out, "Quilmark: Hello\nQuilmark: Go on? [no]\nQuilmark: Again? [yes]\n");
}

TEST_F(RunnerTest, WriteSavesOnlyChangedFormsAndDiffShowsTheChange) {
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\n");
  o.forms = {Form()};
  o.diff = true;
  o.write = true;
  const std::string before = Slurp(Form());
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_NE(r.out.find("-      Left            =   360\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("+      Left            =   480\r\n"), std::string::npos) << r.out;
  std::string after = Slurp(Form());
  std::string expected = before;
  expected.replace(expected.find("      Left            =   360"), 29, "      Left            =   480");
  EXPECT_EQ(after, expected);
}

TEST_F(RunnerTest, ReplayOnceUndoesTheRun) {
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\nCommand1.Caption = \"x\"\r\n");
  o.forms = {Form()};
  o.replay = 1;
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "out" / "Layout.frm"), Slurp(Form()));
}

TEST_F(RunnerTest, CannotRunCasesWriteNothing) {
  std::ofstream(dir_ / "Broken.frm", std::ios::binary) << "VERSION 2.00\r\nBegin Form Broken\r\n";
  std::ofstream(dir_ / "big.qmk", std::ios::binary) << std::string(32000, ' ');
  struct Case {
    std::string script;
    std::vector<std::string> forms;
    std::vector<std::string> selects;
    std::string errPart;
  } cases[] = {
      {(dir_ / "missing.qmk").string(), {Form()}, {}, "missing.qmk"},
      {(dir_ / "big.qmk").string(), {Form()}, {}, "32000"},
      {Script("Command1.Left = 1\r\n"), {Form(), (dir_ / "Broken.frm").string()}, {}, "Broken.frm"},
      {Script("Command1.Left = 1\r\n"), {Form()}, {"Layout!Nothing"}, "Layout!Nothing"},
  };
  const std::string before = Slurp(Form());
  for (const Case& c : cases) {
    RunOptions o;
    o.script = c.script;
    o.forms = c.forms;
    o.selects = c.selects;
    o.write = true;
    Result r = Run(o);
    EXPECT_EQ(r.status, RunCannotRun) << c.errPart;
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(Form()), before) << c.errPart;
  }
}

TEST_F(RunnerTest, ErrorsNameTheirLineWhateverTheLineEnds) {
  // Line feeds alone, CR LF, and both mixed: the error is on the third line.
  for (const char* text : {"Command1.Left = 1\n' two\nCommand1.Left = \n", "Command1.Left = 1\r\n' two\r\nCommand1.Left = \r\n",
                           "Command1.Left = 1\r\n' two\nCommand1.Left = "}) {
    RunOptions o;
    o.script = Script(text);
    o.forms = {Form()};
    Result r = Run(o);
    EXPECT_EQ(r.status, RunScriptError) << text;
    EXPECT_NE(r.out.find("in line 3"), std::string::npos) << r.out;
  }
}

TEST_F(RunnerTest, RunningProgramRefusesTheRun) {
  RunOptions o;
  o.script = Script("Command1.Left = 1\r\n");
  o.forms = {Form()};
  o.running = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_EQ(r.out, "Quilmark: Scripts can not be executed while a VB program is running\n");
}

TEST_F(RunnerTest, TimeoutStopsALoopWithoutAMessageBox) {
  RunOptions o;
  o.script = Script("Command1.Left = 1\r\nDo While 1\r\nLoop\r\n");
  o.forms = {Form()};
  o.timeoutSeconds = 0.2;
  o.trace = "-";
  Result r = Run(o);
  EXPECT_EQ(r.status, RunStopped);
  EXPECT_NE(r.out.find(R"({"event":"end","flag":2,"stopped":"timeout"})"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("msgbox"), std::string::npos) << r.out;
  // Exit Script ends as quietly, and the trace says nothing stopped it.
  o.script = Script("Command1.Left = 1\r\nExit Script\r\n");
  r = Run(o);
  EXPECT_EQ(r.status, RunOk);
  EXPECT_NE(r.out.find(R"({"event":"end","flag":2})"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, EachRunsOncePerFormWithOnlyThatFormOpen) {
  fs::copy_file(Form(), dir_ / "Second.frm");
  RunOptions o;
  o.script = Script("MsgBox Forms.Count & \" \" & Forms(0).Caption\r\nCommand1.Left = 1\r\n");
  o.forms = {Form(), (dir_ / "Second.frm").string()};
  o.each = true;
  o.write = true;
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(r.out, "Quilmark: 1 Layout\nQuilmark: 1 Layout\n");
  EXPECT_NE(Slurp(dir_ / "Second.frm").find("      Left            =   1\r\n"), std::string::npos);
}

// The executable itself: options, help and exit statuses.
int Exec(const std::string& args, std::string* output = nullptr) {
  std::string cmd = std::string(QM_BINARY) + " " + args + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  int rc = pclose(p);
  if (output) *output = s;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(QuilmarkCommand, HelpVersionAndBadOptions) {
  std::string out;
  EXPECT_EQ(Exec("--version", &out), 0);
  EXPECT_NE(out.find("quilmark "), std::string::npos);
  EXPECT_EQ(Exec("--help", &out), 0);
  EXPECT_NE(out.find("run"), std::string::npos);
  EXPECT_EQ(Exec("run --help", &out), 0);
  EXPECT_NE(out.find("--answer"), std::string::npos);
  EXPECT_EQ(Exec("run --bogus x.qmk", &out), 2);
  EXPECT_NE(out.find("--bogus"), std::string::npos);
  EXPECT_EQ(Exec("run --answer maybe x.qmk", &out), 2);
  EXPECT_EQ(Exec("run", &out), 2);
}

TEST(QuilmarkCommand, RepeatableOptionsTakeOneValueEach) {
  // Each --answer, --input and --select takes one word; the script and forms follow.
  std::string out;
  EXPECT_EQ(Exec(std::string("run --answer no --answer yes --input Ann --select Form1!Text1 ") + QM_EXAMPLES_DIR +
                     "/align_selected.qmk",
                 &out),
            0)
      << out;
}

TEST(QuilmarkCommand, RunsAnExampleOnTheSampleProject) {
  std::string out;
  EXPECT_EQ(Exec(std::string("run ") + QM_EXAMPLES_DIR + "/list_controls.qmk", &out), 0) << out;
  EXPECT_NE(out.find("Quilmark: "), std::string::npos) << out;
}

}  // namespace
