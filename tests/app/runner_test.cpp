// Whole runs of `quilmark run`, in process and as the real executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "app/runner.h"
#include "designer/designer.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs scripts against real form files and checks the exit status, both output streams and the
// bytes left on disk. RunnerTest calls RunBatch in process on a private copy of Layout.frm, while
// the QuilmarkCommand tests start the built executable through a shell. Most in-process tests fill
// a RunOptions, pass it to Run and compare files read before and after. To look at properties,
// RunAndReopen saves copies, resets the designer, which is shared by the whole process, and opens
// the saved form again for Prop to query.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Outcome of one in-process run. The two streams are kept apart because many tests check that a
// message went to one of them and not to the other.
struct Result {
  int status;
  std::string out, err;
};

// Gives each test a folder of its own, named after the test, with a new copy of Layout.frm in it.
// Runs with --write can then change the form without touching the test data or another test's
// input.
class RunnerTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-runner-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", dir_ / "Layout.frm");
  }
  // Undoes SetUp in reverse order: the folder goes first, then the base fixture is torn down.
  void TearDown() override {
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }

  // There is one script.qmk per test, so each call replaces the text of the call before, and a
  // path kept from an earlier call then names the newer text. Binary mode keeps the line ends
  // exactly as given, which the tests on line numbers depend on. The stream is a temporary, closed
  // at the end of its statement, so the bytes are in the file before the path is returned.
  std::string Script(const std::string& text) {
    fs::path p = dir_ / "script.qmk";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Form() const { return (dir_ / "Layout.frm").string(); }
  // Layout.frm again under another file and form name, in a folder of dir_.
  std::string OtherForm(const std::string& relPath, const std::string& formName) {
    std::string text = Slurp(Form());
    // The 17 is the length of "Begin Form Layout". Only the form's name changes: its controls,
    // positions and caption stay those of Layout.frm. If the test data lost that text, find would
    // give npos and replace would throw.
    text.replace(text.find("Begin Form Layout"), 17, "Begin Form " + formName);
    fs::create_directories((dir_ / relPath).parent_path());
    std::ofstream(dir_ / relPath, std::ios::binary) << text;
    return (dir_ / relPath).string();
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static std::string Example(const std::string& name) { return std::string(QM_EXAMPLES_DIR) + "/" + name; }

  // Takes the options by value, so a test can change its own set and run again. The call is in
  // process: whatever a run leaves in the designer is still there afterwards.
  Result Run(RunOptions o) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The initialisers in braces run from left to right, so the run is over before its output is
    // read. Closing a tmpfile also deletes it, hence the streams are read first.
    Result r{RunBatch(o, out, err), ReadAll(out), ReadAll(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }

  // Runs with --out and opens what was saved, for reading its properties.
  Result RunAndReopen(RunOptions o) {
    // Replaces any output folder the caller has set, since the reopened path below is built from
    // this one.
    o.outDir = (dir_ / "out").string();
    Result r = Run(o);
    // Without the reset, Prop could read the project that the run left in memory, and a value that
    // was never saved would pass.
    designer::ResetDesigner();
    // EXPECT is needed here, because the ASSERT macros return without a value and so do not
    // compile in a function that returns a Result.
    EXPECT_TRUE(designer::OpenFiles({(dir_ / "out" / "Layout.frm").string()}).ok) << r.err;
    return r;
  }

  // Reads one property of the project now open in the designer. A missing control or property
  // comes back as a text in angle brackets, so the comparison fails with a readable message
  // instead of stopping the test.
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
  // The order matters: Command2 is first and stands at Left 1680, so Option1(1) moves there from
  // 480 and Label1 from 240. Option1(0) and Command1 are not selected and must keep 480 and 360.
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
  // The form itself is in the list beside its controls, since the script has to set its font too.
  for (const char* c :
       {"Layout", "Layout!txtName", "Layout!Command1", "Layout!Option1(1)", "Layout!Label1"}) {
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
  // Top decides first and Left breaks ties. Label1 and txtName both have Top 240, so Label1 at
  // Left 240 gets 0 and txtName at 1440 gets 1; the same rule puts Command1 at 360 before Command2
  // at 1680.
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
  // FindByPath gives 0 for an unknown path, so the old array name must be gone and not merely
  // joined by the new one.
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
  // Halves are dropped. Across, (4800 - 3495) / 2 is 652.5, so the leftmost control goes from 240
  // to 652 and all move by 412: txtName from 1440 to 1852. Down, (3600 - 2535) / 2 is 532.5, so
  // the shift is 292 and Command2 goes from 2400 to 2692.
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
  // Compares the whole output, so the order counts as well. It does not follow the positions:
  // Label1 comes last although it stands at the top left.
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
  // The answers are used up in order, one for each input box. The expected output shows each
  // prompt followed by the answer it received.
  o.inputs = {"Go", "Stop"};
  Result r = RunAndReopen(o);
  ASSERT_EQ(r.status, RunOk) << r.err << r.out;
  EXPECT_EQ(r.out, "Captions: Caption for Command1? > Go\nCaptions: Caption for Command2? > Stop\n");
  EXPECT_EQ(Prop("Layout!Command1", "Caption"), "Go");
  EXPECT_EQ(Prop("Layout!Command2", "Caption"), "Stop");
}

TEST_F(RunnerTest, ExamplesRunOnTheSampleProject) {
  for (const char* ex :
       {"list_controls.qmk", "one_font.qmk", "renumber_tabindex.qmk", "center_controls.qmk"}) {
    RunOptions o;
    o.script = Example(ex);
    // No forms are given, so the run works on the built-in sample project. Nothing is saved; the
    // examples only have to finish without an error there.
    Result r = Run(o);
    EXPECT_EQ(r.status, RunOk) << ex << ": " << r.err << r.out;
  }
}

TEST_F(RunnerTest, TraceWritesEveryEventAsJsonLines) {
  RunOptions o;
  // The third line is broken on purpose. The lines before it still run and leave their events, so
  // one trace holds a property change, a box with two buttons, the error box and the end.
  o.script = Script("txtName.Left = 100\r\nMsgBox \"Go on?\", 4, \"Step\"\r\nx = \r\n");
  o.forms = {Form()};
  o.answers = {"no"};
  o.trace = "-";
  Result r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_NE(r.out.find(R"({"event":"set","control":"Layout!txtName","property":"Left","value":"100"})"),
            std::string::npos)
      << r.out;
  // The 4 given in the script comes out as 8196, which is 8192 more, and the answer "no" comes out
  // as 7. Tools that read the trace see these numbers, so a change to them is a change of format.
  EXPECT_NE(r.out.find(R"({"event":"msgbox","caption":"Step","text":"Go on?","style":8196,"answer":7})"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("caption":"Quilmark","text":"Syntax error in line 3","style":8240,"answer":1})"),
            std::string::npos)
      << r.out;
  // Flag 1 marks an end by an error. A timeout and Exit Script both end with flag 2 instead.
  EXPECT_NE(r.out.find(R"({"event":"end","flag":1})"), std::string::npos) << r.out;
  // Nothing human-readable is mixed into a trace on standard output.
  EXPECT_EQ(r.out.find("Step: Go on?"), std::string::npos);
}

TEST_F(RunnerTest, PlainOutputShowsAnswersOfMultiButtonBoxes) {
  RunOptions o;
  o.script = Script("MsgBox \"Hello\"\r\nMsgBox \"Go on?\", 4\r\nMsgBox \"Again?\", 4\r\n");
  o.forms = {Form()};
  // The first box has one button: it shows no answer and uses none up, so "no" goes to the second
  // box. The list is then empty, and the third box falls back to yes.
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
  // The 29 is the length of the line up to and including 360. Replacing just that in the old text
  // and comparing whole files shows that saving leaves all other bytes of the form alone, spacing
  // and line ends included.
  expected.replace(expected.find("      Left            =   360"), 29, "      Left            =   480");
  EXPECT_EQ(after, expected);
}

// Two forms that refer to one side file (one copied from the other) and a run
// that adds a picture to each: --write and --out put both pictures into it, each
// form pointing at its own.
TEST_F(RunnerTest, FormsSharingASideFileKeepEachOthersAdditions) {
  // Builds a side file entry: the length in four bytes, lowest byte first, then the bytes.
  // "ICON-S" becomes 06 00 00 00 and six characters, ten bytes in all.
  auto blob = [](const std::string& bytes) {
    std::string b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((bytes.size() >> (8 * i)) & 0xFF));
    return b + bytes;
  };
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  };
  auto form = [](const std::string& name, const std::string& frx) {
    return "VERSION 5.00\r\nBegin VB.Form " + name + " \r\n   Icon            =   \"" + frx +
           "\":0000\r\nEnd\r\n";
  };
  write("S.frx", blob("ICON-S"));
  write("I.frx", blob("ICON-II"));
  write("J.frx", blob("ICON-JJ"));
  RunOptions o;
  o.script = Script("A.Picture = I.Icon\r\nB.Picture = J.Icon\r\n");
  o.forms = {write("A.frm", form("A", "S.frx")), write("B.frm", form("B", "S.frx")),
             write("I.frm", form("I", "I.frx")), write("J.frm", form("J", "J.frx"))};
  // The offsets expected below follow from these lengths. ICON-S takes 10 bytes, so the picture of
  // A starts at 000A; ICON-II takes 11 more, so the picture of B starts at 21, which is 0015.
  const std::string both = blob("ICON-S") + blob("ICON-II") + blob("ICON-JJ");
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "out" / "S.frx"), both);
  EXPECT_NE(Slurp(dir_ / "out" / "A.frm").find("   Picture         =   \"S.frx\":000A\r\n"),
            std::string::npos);
  EXPECT_NE(Slurp(dir_ / "out" / "B.frm").find("   Picture         =   \"S.frx\":0015\r\n"),
            std::string::npos);
  // The run with --out left the inputs as they were, so the same options can be used again with
  // --write and must give the same bytes in place.
  o.outDir.clear();
  o.write = true;
  r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "S.frx"), both);
  EXPECT_NE(Slurp(dir_ / "A.frm").find("   Picture         =   \"S.frx\":000A\r\n"), std::string::npos);
  EXPECT_NE(Slurp(dir_ / "B.frm").find("   Picture         =   \"S.frx\":0015\r\n"), std::string::npos);

  // One run per form: each later run adds behind what the earlier ones added.
  // (A text of two lines goes into the side file, behind its length.)
  const std::string a = write("A.frm", form("A", "S.frx")), b = write("B.frm", form("B", "S.frx"));
  // The --write run has changed the side file and both forms, so all three are put back before
  // offsets are counted again.
  write("S.frx", blob("ICON-S"));
  RunOptions each;
  // The line break inside the quotes makes the value two lines long, which sends it to the side
  // file. For A that is three bytes behind a length of four, seven in all, so the text of B starts
  // at 10 + 7 = 17, or 0011.
  each.script = Script("Forms(0).Tag = Forms(0).Name & \"\r\n\"\r\n");
  each.forms = {a, b};
  each.each = true;
  each.write = true;
  r = Run(each);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "S.frx"), blob("ICON-S") + blob("A\r\n") + blob("B\r\n"));
  EXPECT_NE(Slurp(a).find("   Tag             =   $\"S.frx\":000A\r\n"), std::string::npos) << Slurp(a);
  EXPECT_NE(Slurp(b).find("   Tag             =   $\"S.frx\":0011\r\n"), std::string::npos) << Slurp(b);
}

// A form whose lines refer into other side files too (its own and one a control
// was copied with, in a folder below): --out puts them all where the copy's lines
// look for them, so that the copy opens as the form did.
TEST_F(RunnerTest, OutTakesAlongTheOtherSideFilesAFormRefersTo) {
  auto write = [&](const std::string& name, const std::string& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  };
  // The explicit lengths keep the zero bytes of the length field, where a plain C string would
  // stop after the first byte. They count four bytes of length and the text: 4 + 6 = 10 and 4 + 5
  // = 9.
  const std::string own = std::string("\x06\0\0\0ICON-A", 10), pic = std::string("\x05\0\0\0PIC-B", 9),
                    res = std::string("\x05\0\0\0PIC-C", 9);
  write("A.frx", own);
  write("B.frx", pic);
  write("res/C.frx", res);
  RunOptions o;
  // The script is a lone comment, so the form does not change. --out copies it and its side files
  // all the same, and the copied form must equal the input byte for byte.
  o.script = Script("' nothing\r\n");
  o.forms = {write(
      "A.frm",
      "VERSION 5.00\r\nBegin VB.Form A \r\n   Icon            =   \"A.frx\":0000\r\n"
      "   Begin VB.Image Image1 \r\n      Picture         =   \"B.frx\":0000\r\n   End\r\n"
      "   Begin VB.Image Image2 \r\n      Picture         =   \"res\\C.frx\":0000\r\n   End\r\nEnd\r\n")};
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "out" / "A.frm"), Slurp(dir_ / "A.frm"));
  EXPECT_EQ(Slurp(dir_ / "out" / "A.frx"), own);
  EXPECT_EQ(Slurp(dir_ / "out" / "B.frx"), pic);
  EXPECT_EQ(Slurp(dir_ / "out" / "res" / "C.frx"), res);
  // The copy opens without a side file missing.
  o.forms = {(dir_ / "out" / "A.frm").string()};
  // The copy is now the input, with another output folder, because --out refuses to write over the
  // files it read.
  o.outDir = (dir_ / "again").string();
  r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  // They were read, so no output replaces them.
  o.forms = {(dir_ / "A.frm").string()};
  o.outDir.clear();
  // B.frx is not named in the options; it counts as an input only because the form refers to it.
  // The trace must be refused for it just as for the form itself.
  o.trace = (dir_ / "B.frx").string();
  EXPECT_EQ(Run(o).status, RunCannotRun);
  EXPECT_EQ(Slurp(dir_ / "B.frx"), pic);
}

TEST_F(RunnerTest, ReplayOnceUndoesTheRun) {
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\nCommand1.Caption = \"x\"\r\n");
  o.forms = {Form()};
  // One replay takes the run back, so the saved copy must equal the form as it was before both
  // changes, to the number and to the caption.
  o.replay = 1;
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  ASSERT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(Slurp(dir_ / "out" / "Layout.frm"), Slurp(Form()));
}

TEST_F(RunnerTest, CannotRunCasesWriteNothing) {
  std::ofstream(dir_ / "Broken.frm", std::ios::binary) << "VERSION 2.00\r\nBegin Form Broken\r\n";
  // A script must be shorter than 32000 bytes, so this one, at exactly 32000, is the smallest that
  // is refused.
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
  // The form is listed in each case and --write is on. In the case with Broken.frm it even comes
  // first and is valid, so it would be changed if forms were saved before all of them had been
  // opened.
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
  for (const char* text :
       {"Command1.Left = 1\n' two\nCommand1.Left = \n", "Command1.Left = 1\r\n' two\r\nCommand1.Left = \r\n",
        "Command1.Left = 1\r\n' two\nCommand1.Left = "}) {
    RunOptions o;
    o.script = Script(text);
    o.forms = {Form()};
    Result r = Run(o);
    EXPECT_EQ(r.status, RunScriptError) << text;
    // All three texts have their error on the third line, and the last one ends without a line
    // end. Counting CR and LF separately, or only CR LF pairs, would give another number for at
    // least one of them.
    EXPECT_NE(r.out.find("in line 3"), std::string::npos) << r.out;
  }
}

TEST_F(RunnerTest, RunningProgramRefusesTheRun) {
  RunOptions o;
  o.script = Script("Command1.Left = 1\r\n");
  o.forms = {Form()};
  o.running = true;
  Result r = Run(o);
  // This refusal counts as a script error, not as a run that could not start, and its text appears
  // as a message box on standard output.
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
  // Flag 2 alone does not tell a timeout from Exit Script, so the "stopped" member is what a
  // reader of the trace has to look at.
  EXPECT_NE(r.out.find(R"({"event":"end","flag":2,"stopped":"timeout"})"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("msgbox"), std::string::npos) << r.out;
  // Exit Script ends as quietly, and the trace says nothing stopped it.
  o.script = Script("Command1.Left = 1\r\nExit Script\r\n");
  r = Run(o);
  EXPECT_EQ(r.status, RunOk);
  EXPECT_NE(r.out.find(R"({"event":"end","flag":2})"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, EachRunsOncePerFormWithOnlyThatFormOpen) {
  // The copy keeps the form name Layout. Two files with one form name are refused when opened
  // together, but here each run has just one of them open, so both print a count of 1 and the same
  // caption.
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

// --- What a run may write, and when ---------------------------------------

TEST_F(RunnerTest, NoOutputReplacesAnInput) {
  const std::string script = Script("Command1.Left = 480\r\n");
  const std::string before = Slurp(Form());
  struct Case {
    const char* what;
    // An empty trace or outDir means that the option is not given.
    std::string script, trace, outDir;
    std::string errPart;
  } cases[] = {
      {"trace onto the form", script, Form(), "", "is the input"},
      {"trace onto the form by another path", script, (dir_ / "." / "Layout.frm").string(), "",
       "is the input"},
      {"trace onto the script", script, script, "", "is the input"},
      // `--trace my.qmk Layout.frm`: the trace took the script's name, the form became the script.
      {"a form given as the script", Form(), script, "", "is a form file, not a script"},
      {"out into the forms' own folder", script, "", dir_.string(), "would replace the input"},
  };
  for (const Case& c : cases) {
    // Read again for each case, since several of them aim the trace at the script, and a trace
    // file opened too early would already have emptied it.
    const std::string scriptBefore = Slurp(script);
    RunOptions o;
    o.script = c.script;
    o.forms = {Form()};
    o.trace = c.trace;
    o.outDir = c.outDir;
    Result r = Run(o);
    EXPECT_EQ(r.status, RunCannotRun) << c.what;
    // The path through "." must be recognised too, so comparing the paths as plain text would not
    // be enough.
    EXPECT_TRUE(Has(r.err, c.errPart)) << c.what << ": " << r.err;
    EXPECT_EQ(Slurp(Form()), before) << c.what;
    EXPECT_EQ(Slurp(script), scriptBefore) << c.what;
  }
}

TEST_F(RunnerTest, AStoppedRunWritesNothingUnlessAskedTo) {
  const std::string before = Slurp(Form());
  RunOptions o;
  o.script = Script("Command1.Left = 1\r\nDo While 1\r\nCommand1.Top = Command1.Top + 1\r\nLoop\r\n");
  o.forms = {Form()};
  o.timeoutSeconds = 0.2;
  o.write = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunStopped);
  // Only the start of the time is compared, as the loop ends a little after the limit and the
  // exact figure varies.
  EXPECT_TRUE(Has(r.err, "stopped by --timeout after 0.")) << r.err;
  EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
  EXPECT_EQ(Slurp(Form()), before);

  // The first run wrote nothing, so this one starts from the same form. Only Left is checked
  // afterwards: Top grows for as long as the loop runs, so its final value cannot be foreseen.
  o.keepPartial = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunStopped);
  EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   1\r\n"));
}

TEST_F(RunnerTest, AnInterruptStopsTheRunAndWritesNothing) {
  const std::string before = Slurp(Form());
  RunOptions o;
  o.script = Script("Command1.Left = 1\r\nDo While 1\r\nLoop\r\n");
  o.forms = {Form()};
  o.write = true;
  // The script never ends by itself and no timeout is set, so this request is the only thing that
  // stops it. The pause gives the run time to load the form and enter its loop.
  std::thread ctrlC([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RequestInterrupt();
  });
  Result r = Run(o);
  // The thread must be joined before it goes out of scope, because destroying a joinable
  // std::thread ends the whole program.
  ctrlC.join();
  EXPECT_EQ(r.status, RunStopped);
  EXPECT_TRUE(Has(r.err, "stopped by an interrupt after")) << r.err;
  EXPECT_EQ(Slurp(Form()), before);
}

TEST_F(RunnerTest, ExitScriptEndsARunNormally) {
  RunOptions o;
  o.script = Script("Command1.Left = 1\r\nExit Script\r\nCommand1.Left = 2\r\n");
  o.forms = {Form()};
  o.timeoutSeconds = 5;
  o.write = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  // An early end that the script asked for gives no warning, and the form is saved without
  // keepPartial. The value 1 and not 2 shows that the last line did not run.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   1\r\n"));
}

TEST_F(RunnerTest, AScriptErrorWritesNothingUnlessAskedTo) {
  const std::string before = Slurp(Form());
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\nCommand1.Left = \r\n");
  o.forms = {Form()};
  o.write = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  // The first line has already set Left to 480 in memory when the second fails, so an unchanged
  // file shows that the save was held back.
  EXPECT_EQ(Slurp(Form()), before);
  o.keepPartial = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   480\r\n"));
}

TEST_F(RunnerTest, WritesAreAllOrNothing) {
  // Pics shows a picture from a side file that is missing; Second has an empty picture box.
  auto withPictureBox = [this](const std::string& file, const std::string& name, const std::string& picture) {
    std::string text = Slurp(OtherForm(file, name));
    // The box goes in ahead of Label1, which is the sixth control of Layout.frm, so it becomes
    // Controls(5) counted from 0. The script below relies on that index.
    text.insert(text.find("   Begin Label Label1"),
                "   Begin PictureBox Picture1 \r\n      Height          =   495\r\n" + picture +
                    "      Top             =   960\r\n   End\r\n");
    std::ofstream(dir_ / file, std::ios::binary | std::ios::trunc) << text;
    return (dir_ / file).string();
  };
  // Pics.frx is never created. The form can still be opened, but the bytes of its picture cannot
  // be copied to another form.
  const std::string pics = withPictureBox("Pics.frm", "Pics", "      Picture         =   Pics.frx:0000\r\n");
  const std::string second = withPictureBox("Second.frm", "Second", "");
  const std::string picsBefore = Slurp(pics), secondBefore = Slurp(second);
  // Both forms change; the second cannot be saved, for its new picture's bytes are not there.
  RunOptions o;
  // The script finds the two forms by name, so it does the same work whichever of them was loaded
  // first.
  o.script = Script(
      "Dim f As Variant\r\nDim from, onto As Control\r\n"
      "For f = 0 To Forms.Count - 1\r\n"
      "  If Forms(f).Name = \"Pics\" Then from = Forms(f).Controls(5): Forms(f).Caption = \"changed\"\r\n"
      "  If Forms(f).Name = \"Second\" Then onto = Forms(f).Controls(5)\r\n"
      "Next\r\n"
      "onto.Picture = from.Picture\r\n");
  // Both orders are tried. Whichever form comes first, the one that could be saved must not be
  // written once the other has failed.
  for (const auto& forms : {std::vector<std::string>{pics, second}, std::vector<std::string>{second, pics}}) {
    o.forms = forms;
    o.write = true;
    Result r = Run(o);
    EXPECT_EQ(r.status, RunCannotRun) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "side file is missing")) << r.err;
    EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
    EXPECT_EQ(Slurp(pics), picsBefore);
    EXPECT_EQ(Slurp(second), secondBefore);
  }
  // New contents go into files with .qmtmp in their names before they replace the old ones, and a
  // save that is given up must remove those too.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".qmtmp"), std::string::npos) << e.path();
}

TEST_F(RunnerTest, ARenameThatFailsMidwaySaysWhichFilesWereReplaced) {
  const std::string second = OtherForm("Second.frm", "Second");
  // A folder in place of one of the copies: its bytes can be written beside it,
  // but the rename over it fails.
  fs::create_directories(dir_ / "out" / "Second.frm" / "inside");
  RunOptions o;
  o.script = Script("MsgBox Forms.Count\r\n");
  o.forms = {Form(), second};
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  EXPECT_TRUE(Has(r.err, "Second.frm: cannot be replaced")) << r.err;
  const std::string copy = (dir_ / "out" / "Layout.frm").string();
  // The message has two lists, first the files that were replaced and then those that were not, so
  // positions in the text tell which list a path is in.
  const std::size_t replaced = r.err.find("were replaced:"), notReplaced = r.err.find("were not replaced");
  // Whichever went first, the status and the message match the folder: a
  // save cut short after a file was replaced has a status of its own.
  if (fs::exists(copy)) {
    EXPECT_EQ(r.status, RunPartlyWritten) << r.err;
    ASSERT_NE(replaced, std::string::npos) << r.err;
    ASSERT_NE(notReplaced, std::string::npos) << r.err;
    // Searching from the first heading and comparing with the second shows that the copy is named
    // in the list of replaced files. If it were not found, npos would fail the comparison as well.
    EXPECT_LT(r.err.find(copy, replaced), notReplaced) << r.err;
    EXPECT_GT(r.err.find((dir_ / "out" / "Second.frm").string(), notReplaced), notReplaced) << r.err;
  } else {
    EXPECT_EQ(r.status, RunCannotRun) << r.err;
    EXPECT_TRUE(Has(r.err, "nothing was written")) << r.err;
  }
}

TEST_F(RunnerTest, OneFileNamedTwiceIsOneForm) {
  // The second entry differs only in letter case from the file on disk. It must lead to the same
  // file and not to a second form or a missing one.
  std::ofstream(dir_ / "Twice.vbp", std::ios::binary) << "Form=Layout.frm\r\nForm=LAYOUT.FRM\r\n";
  // The folder has to exist, or the path through "sub/.." would lead nowhere when the system
  // resolves it.
  fs::create_directories(dir_ / "sub");
  struct Case {
    const char* what;
    std::vector<std::string> forms;
  } cases[] = {
      {"a project listing it in two letter cases", {(dir_ / "Twice.vbp").string()}},
      {"a relative and an absolute path", {Form(), (dir_ / "sub" / ".." / "Layout.frm").string()}},
  };
  for (const Case& c : cases) {
    // The case before has saved 480 already. Without a new copy the check at the end would pass
    // even if this run wrote nothing.
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", Form(),
                  fs::copy_options::overwrite_existing);
    RunOptions o;
    o.script = Script("MsgBox Forms.Count\r\nCommand1.Left = 480\r\n");
    o.forms = c.forms;
    o.write = true;
    Result r = Run(o);
    EXPECT_EQ(r.status, RunOk) << c.what << ": " << r.err;
    // A count of 1 shows that the two names were joined into one form before the script ran, not
    // just when the files were saved.
    EXPECT_EQ(r.out, "Quilmark: 1\n") << c.what;
    EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   480\r\n")) << c.what;
  }
}

TEST_F(RunnerTest, TwoFilesHoldingOneFormNameAreRefused) {
  const std::string copy = OtherForm("Copy.frm", "Layout");
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\n");
  o.forms = {Form(), copy};
  o.write = true;
  const std::string before = Slurp(Form());
  Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  // Both paths are required in the message, since the form's name alone would not tell the user
  // which files clash.
  EXPECT_TRUE(Has(r.err, Form()) && Has(r.err, copy) && Has(r.err, "both hold a form named Layout")) << r.err;
  EXPECT_EQ(Slurp(Form()), before);
}

TEST_F(RunnerTest, OutRefusesTwoFormsOfOneFileName) {
  const std::string a = OtherForm("a/Form1.frm", "First"), b = OtherForm("b/Form1.frm", "Second");
  RunOptions o;
  o.script = Script("MsgBox 1\r\n");
  // The form names differ, so both could be open at once. The clash is in the output folder, where
  // the two files from a and b would both become Form1.frm.
  o.forms = {a, b};
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  EXPECT_TRUE(Has(r.err, a) && Has(r.err, b) && Has(r.err, "would both be saved as")) << r.err;
  EXPECT_EQ(r.out, "");  // refused before the run
  EXPECT_FALSE(fs::exists(dir_ / "out" / "Form1.frm"));
}

TEST_F(RunnerTest, TheSampleHasNoFilesToWriteBack) {
  // The sample's forms have names without a folder, so a wrong write would land in the current
  // folder. The decoy FORM1.FRM placed there would be overwritten and give it away. The current
  // folder belongs to the whole process and is set back at the end.
  fs::current_path(dir_);
  std::ofstream(dir_ / "FORM1.FRM", std::ios::binary) << "mine";
  RunOptions o;
  o.script = Script("Forms(0).Caption = \"changed\"\r\n");
  o.write = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  EXPECT_TRUE(Has(r.err, "the built-in sample project has none")) << r.err;
  // The sample counts as having no files even though one of that name lies in the current folder.
  EXPECT_EQ(Slurp(dir_ / "FORM1.FRM"), "mine");

  // --diff shows its changed forms as new files, whatever the folder holds.
  o.write = false;
  o.diff = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_TRUE(Has(r.out, "--- /dev/null\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "-mine")) << r.out;

  // --out writes every form of it, and its side file over the one the folder held.
  o.diff = false;
  o.outDir = (dir_ / "out").string();
  fs::create_directories(dir_ / "out");
  std::ofstream(dir_ / "out" / "FORM1.FRX", std::ios::binary) << "another form's pictures";
  r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  std::size_t forms = 0;
  // Adds 1 for each file whose extension is .FRM in capitals, as the sample's forms are named.
  for (const auto& e : fs::directory_iterator(dir_ / "out")) forms += e.path().extension() == ".FRM";
  EXPECT_GE(forms, 2u);
  EXPECT_NE(Slurp(dir_ / "out" / "FORM1.FRX"), "another form's pictures");
  EXPECT_EQ(Slurp(dir_ / "FORM1.FRM"), "mine");
  // Leaves the folder before TearDown deletes it, or later tests would run in a current folder
  // that no longer exists. The checks above are EXPECT and not ASSERT, so a failed one does not
  // skip this line.
  fs::current_path(fs::temp_directory_path());
}

TEST_F(RunnerTest, AFormInUseByAnotherRunIsWaitedForOrGivenUp) {
  // Another run holds the form's folder.
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // A flock belongs to the opening of the folder and not to the process. RunBatch opens the folder
  // itself, so it is held off here although it runs in the same process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const std::string before = Slurp(Form());
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\n");
  o.forms = {Form()};
  o.write = true;
  o.lockTimeoutSeconds = 0.2;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  EXPECT_TRUE(Has(r.err, "another quilmark run is using this folder; gave up after 0.2 s (--lock-timeout)"))
      << r.err;
  EXPECT_EQ(Slurp(Form()), before);

  // Without a limit the run waits until the other lets go.
  o.lockTimeoutSeconds = -1;
  // Closing the only descriptor releases the lock. The thread does it while Run is waiting, and
  // with no limit set the run would otherwise never return.
  std::thread other([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(fd);
  });
  r = Run(o);
  other.join();
  EXPECT_EQ(r.status, RunOk) << r.err;
  // A run that waits says so on stderr, so that a user does not take it for one that hangs.
  EXPECT_TRUE(Has(r.err, "waiting")) << r.err;
  EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   480\r\n"));
}

TEST_F(RunnerTest, TimeoutBoundsTheReplaysToo) {
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\n");
  o.forms = {Form()};
  // The script itself is over at once. With this many replays the time can only run out during
  // them, which the words "in replay" confirm.
  o.replay = 100000000;
  o.timeoutSeconds = 0.3;
  o.trace = (dir_ / "trace.jsonl").string();
  Result r = Run(o);
  EXPECT_EQ(r.status, RunStopped);
  EXPECT_TRUE(Has(r.err, "stopped by --timeout after")) << r.err;
  EXPECT_TRUE(Has(r.err, "in replay")) << r.err;
  // The trace is a file here, and it has to be complete on disk, with its closing event, even
  // though the run was stopped.
  EXPECT_TRUE(Has(Slurp(o.trace), R"("stopped":"timeout")"));
}

TEST_F(RunnerTest, WhatIsNotARegularFileIsRefused) {
  const fs::path fifo = dir_ / "pipe";
  // Nothing ever writes to this pipe. An ordinary open for reading would wait for a writer, so a
  // run that did not check the file type first would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  const std::string script = Script("Command1.Left = 1\r\n");
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> forms;
    std::string errPart;
  } cases[] = {
      {"a pipe as the script", fifo.string(), {Form()}, "not a regular file"},
      {"a pipe as a form", script, {fifo.string()}, "not a regular file"},
      {"a folder as the script", (dir_ / "folder").string(), {Form()}, "Is a directory"},
      {"a folder as a form", script, {(dir_ / "folder").string()}, "Is a directory"},
      {"a missing form", script, {(dir_ / "missing.frm").string()}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.script = c.script;
    o.forms = c.forms;
    Result r = Run(o);
    EXPECT_EQ(r.status, RunCannotRun) << c.what;
    EXPECT_TRUE(Has(r.err, c.errPart)) << c.what << ": " << r.err;
  }
}

TEST_F(RunnerTest, DiffIsAgainstTheBytesLoaded) {
  // Another program rewrites the form while the run goes on; the diff still
  // shows what this run changed in what it read.
  RunOptions o;
  o.script = Script("Command1.Left = 480\r\nDo While 1\r\nLoop\r\n");
  o.forms = {Form()};
  o.diff = true;
  o.keepPartial = true;
  // The limit is well after the 200 ms at which the other thread rewrites the form, so the file
  // changes while the script is still in its loop. The thread then ends and the diff is made
  // afterwards, when the disk holds other bytes.
  o.timeoutSeconds = 0.6;
  const std::string path = Form();
  std::thread other([path] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "rewritten\r\n";
  });
  Result r = Run(o);
  other.join();
  EXPECT_EQ(r.status, RunStopped);
  // 360 stood in the form when it was loaded. A diff against the file on disk at the end would
  // show the rewritten line instead.
  EXPECT_TRUE(Has(r.out, "-      Left            =   360\r\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "+      Left            =   480\r\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "rewritten")) << r.out;
}

TEST_F(RunnerTest, TimeoutValues) {
  struct Case {
    double seconds;
    int status;
  } cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), RunCannotRun},
      {std::numeric_limits<double>::infinity(), RunCannotRun},
      {-1, RunCannotRun},
      {1e10, RunOk},  // far off, not at once
      {1e300, RunOk},
  };
  // NaN compares false with any number, so a test for "not above 0" alone would let it through.
  // The large values check the other end: 64 bits of nanoseconds last for about 9.2e9 seconds, so
  // 1e10 would overflow such a count and could turn into a moment already past.
  for (const Case& c : cases) {
    RunOptions o;
    o.script = Script("Command1.Left = 480\r\n");
    o.forms = {Form()};
    o.timeoutSeconds = c.seconds;
    Result r = Run(o);
    EXPECT_EQ(r.status, c.status) << c.seconds << ": " << r.err;
  }
}

TEST_F(RunnerTest, MessagesNameTheFileAndTheReason) {
  // A comment line of 29390 quote characters and ten line feeds make 29400 bytes. With CR LF line
  // ends the same text has 29410.
  std::ofstream(dir_ / "lf.qmk", std::ios::binary) << std::string(29390, '\'') + "\n" + std::string(9, '\n');
  // These are all line feeds, so the size would double with CR LF. The message has to give the
  // 32000 bytes that the user sees on disk.
  std::ofstream(dir_ / "big.qmk", std::ios::binary) << std::string(32000, '\n');
  const std::string script = Script("Command1.Left = 1\r\n");
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> selects;
    bool write;
    std::string outDir;
    int status;
    // In ":3:16:" the 3 is the line and the 16 the column, counted from 1. "Command1.Left = " is
    // 16 characters long, so the column is that of its last character. The path of the form
    // follows in brackets.
    std::string errPart;
  } cases[] = {
      {"script error",
       Script("Command1.Left = 1\n' two\nCommand1.Left = \n"),
       {},
       false,
       "",
       RunScriptError,
       ":3:16: Illegal expression (" + Form() + ")\n"},
      {"size as given, both figures",
       (dir_ / "big.qmk").string(),
       {},
       false,
       "",
       RunCannotRun,
       "shorter than 32000 bytes (it has 32000)"},
      {"a form cannot be selected",
       script,
       {"Layout"},
       false,
       "",
       RunCannotRun,
       "--select Layout: is a form; only controls can be selected"},
      {"--out with --write",
       script,
       {},
       true,
       (dir_ / "out").string(),
       RunCannotRun,
       "--out and --write cannot be used together"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.script = c.script;
    o.forms = {Form()};
    o.selects = c.selects;
    o.write = c.write;
    o.outDir = c.outDir;
    Result r = Run(o);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(Has(r.err, c.errPart)) << c.what << ": " << r.err;
  }
  // A file under the limit as given runs, though its CR LF form is longer.
  RunOptions o;
  o.script = (dir_ / "lf.qmk").string();
  o.forms = {Form()};
  EXPECT_EQ(Run(o).status, RunOk);
  // The message box line stays on standard output as the script showed it.
  o.script = Script("Command1.Left = \r\n");
  Result r = Run(o);
  EXPECT_EQ(r.out, "Quilmark: Illegal expression in line 1\n");
  // The same error is told twice in different forms: the box text with its line on standard
  // output, and the file, line, column and form on stderr.
  EXPECT_EQ(r.err, o.script + ":1:16: Illegal expression (" + Form() + ")\n");
}

TEST_F(RunnerTest, AFullJournalIsReported) {
  RunOptions o;
  // Enough changes to fill the journal, then a rename it can no longer take.
  o.script = Script(
      "Dim i As Variant\r\nFor i = 1 To 5000\r\nCommand1.Left = i\r\nNext\r\nCommand1.Name = \"cmdGo\"\r\n");
  o.forms = {Form()};
  o.trace = (dir_ / "trace.jsonl").string();
  o.outDir = (dir_ / "out").string();
  Result r = Run(o);
  // A full journal does not make the run fail. The changes to Left go on without being recorded,
  // while the rename, which needs a record, is left out and counted.
  EXPECT_EQ(r.status, RunOk) << r.err;
  EXPECT_EQ(r.out, "Quilmark: Undo buffer is full - cannot continue recording actions for Undo\n");
  EXPECT_TRUE(Has(r.err, "the undo journal was full:")) << r.err;
  EXPECT_TRUE(Has(r.err, "and 1 renames were not made")) << r.err;
  const std::string trace = Slurp(o.trace);
  // The trace carries the same report as stderr, with the number of changes not recorded and of
  // renames not made. The first number is not fixed here, as it depends on the size of the
  // journal.
  EXPECT_TRUE(Has(trace, R"({"event":"journal-full","not-recorded":)")) << trace.substr(trace.size() - 300);
  EXPECT_TRUE(Has(trace, R"("renames-not-made":1})"));
}

TEST_F(RunnerTest, EachGivesEveryRunItsOwnTimeout) {
  const std::string second = OtherForm("Second.frm", "Second");
  RunOptions o;
  o.script = Script("Command1.Left = 7\r\nDo While 1\r\nLoop\r\n");
  o.forms = {Form(), second};
  o.each = true;
  // The first run ends by its timeout, and without this option that failure would keep the second
  // from starting.
  o.keepGoing = true;
  o.timeoutSeconds = 0.2;
  o.trace = "-";
  Result r = Run(o);
  EXPECT_EQ(r.status, RunStopped);
  // Both runs set Left before their loop: the second was not stopped before it began.
  std::size_t sets = 0;
  // Counts the matches, searching on from one character after the last. One shared limit would be
  // used up by the first form, and the count would be 1.
  for (std::size_t at = r.out.find(R"("property":"Left","value":"7")"); at != std::string::npos;
       at = r.out.find(R"("property":"Left","value":"7")", at + 1))
    ++sets;
  EXPECT_EQ(sets, 2u) << r.out;
}

TEST_F(RunnerTest, EachChecksEveryInputFirst) {
  const std::string second = OtherForm("Second.frm", "Second");
  const std::string missing = (dir_ / "missing.frm").string();
  const std::string firstBefore = Slurp(Form()), secondBefore = Slurp(second);
  RunOptions o;
  o.script = Script("MsgBox Forms(0).Name\r\nCommand1.Left = 7\r\n");
  // The missing form is in the middle, so a run that checked each form only when its turn came
  // would already have printed the name of the first.
  o.forms = {Form(), missing, second};
  o.each = true;
  o.write = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  EXPECT_TRUE(Has(r.err, missing)) << r.err;
  EXPECT_EQ(r.out, "");  // no run began
  EXPECT_EQ(Slurp(Form()), firstBefore);
  EXPECT_EQ(Slurp(second), secondBefore);

  o.keepGoing = true;
  r = Run(o);
  // With keepGoing the missing form is reported and passed over, and the other two are run and
  // saved. The status still tells of the failure, but it is RunScriptError now and no longer
  // RunCannotRun.
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_TRUE(Has(r.err, missing)) << r.err;
  EXPECT_EQ(r.out, "Quilmark: Layout\nQuilmark: Second\n");
  EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   7\r\n"));
  EXPECT_TRUE(Has(Slurp(second), "      Left            =   7\r\n"));
}

TEST_F(RunnerTest, EachWithoutKeepGoingWritesNothingAfterAFailure) {
  const std::string second = OtherForm("Second.frm", "Second");
  const std::string firstBefore = Slurp(Form()), secondBefore = Slurp(second);
  RunOptions o;
  // The first form's run succeeds, the second's fails.
  o.script = Script("Command1.Left = 7\r\nIf Forms(0).Name = \"Second\" Then x =\r\n");
  o.forms = {Form(), second};
  o.each = true;
  o.write = true;
  Result r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_TRUE(Has(r.err, "(" + second + ")")) << r.err;
  // The run on the first form had succeeded before the second failed, so its result must have been
  // held back until all runs were over.
  EXPECT_EQ(Slurp(Form()), firstBefore);
  EXPECT_EQ(Slurp(second), secondBefore);
  // With --keep-going the run that succeeded is saved.
  o.keepGoing = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunScriptError);
  EXPECT_TRUE(Has(Slurp(Form()), "      Left            =   7\r\n"));
  // The second form had Left set to 7 before its error. Keeping going saves the runs that
  // succeeded, but not a half-done one; that takes keepPartial.
  EXPECT_EQ(Slurp(second), secondBefore);
}

TEST_F(RunnerTest, CheckTellsWhetherTheScriptWouldChangeAForm) {
  fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Buttons.frm", dir_ / "Buttons.frm");
  const std::string form = (dir_ / "Buttons.frm").string();
  const std::string before = Slurp(form);
  RunOptions o;
  o.script = Example("accelerators.qmk");
  o.forms = {form};
  o.check = true;
  Result r = Run(o);
  // A form that would change has its own status, apart from success and from errors, so that a
  // build can tell the cases apart without reading the output.
  EXPECT_EQ(r.status, RunCheckChanged) << r.err;
  EXPECT_EQ(r.out,
            "Quilmark: Buttons!cmdCancel (Cancel) has no access key\n"
            "Quilmark: Buttons!cmdPrint (Print) has no access key\n" +
                form + ": would be changed\n");
  EXPECT_EQ(Slurp(form), before);

  // Fixed, the form passes the check.
  o.check = false;
  o.write = true;
  // ASSERT is used because the second check makes sense only once the fixed form has been saved.
  ASSERT_EQ(Run(o).status, RunOk);
  EXPECT_TRUE(Has(Slurp(form), "Caption         =   \"&Cancel\"\r\n"));
  EXPECT_TRUE(Has(Slurp(form), "Caption         =   \"He&lp\"\r\n"));
  o.write = false;
  o.check = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunOk) << r.err;
  // No output at all means that neither the script nor the check found anything: running the
  // script on its own result changes nothing more.
  EXPECT_EQ(r.out, "");

  // --check writes nothing, so it takes no --write or --out.
  o.write = true;
  r = Run(o);
  EXPECT_EQ(r.status, RunCannotRun);
  EXPECT_TRUE(Has(r.err, "--check writes nothing")) << r.err;
}

// The executable itself: options, help and exit statuses.
int Exec(const std::string& args, std::string* output = nullptr) {
  // The shell joins stderr to standard output, so tests see both in one text. It also splits the
  // arguments at spaces, so a path with a space in it would need quotes.
  std::string cmd = std::string(QM_BINARY) + " " + args + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  std::string s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  // The output is read to its end first. Closing the pipe earlier could cut the program off while
  // it is still writing.
  int rc = pclose(p);
  if (output) *output = s;
  // A program ended by a signal gives -1, which no test expects, so a crash cannot pass for an
  // exit status.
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
  // There is no x.qmk here. The message about the option shows that the command line is judged
  // before the script is looked for.
  EXPECT_EQ(Exec("run --bogus x.qmk", &out), 2);
  EXPECT_NE(out.find("--bogus"), std::string::npos);
  EXPECT_EQ(Exec("run --answer maybe x.qmk", &out), 2);
  EXPECT_EQ(Exec("run", &out), 2);
}

TEST(QuilmarkCommand, BadNumbersGetPlainRangeMessages) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"run --replay -1 x.qmk", "expected a whole number from 0 to 2147483647, not -1"},
      {"run --timeout nan x.qmk", "expected a number of seconds above 0, not nan"},
      {"run --timeout inf x.qmk", "expected a number of seconds above 0, not inf"},
      {"run --timeout 0 x.qmk", "expected a number of seconds above 0, not 0"},
      {"run --lock-timeout -2 x.qmk", "expected a number of seconds from 0 up, not -2"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Exec(c.args, &out), 2) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    // Six zeros in a row would come from a number printed with fixed decimals, such as -1.000000
    // in place of -1.
    EXPECT_EQ(out.find("000000"), std::string::npos) << c.args << ": " << out;
  }
}

TEST(QuilmarkCommand, HelpStatesTheExitStatuses) {
  std::string out;
  EXPECT_EQ(Exec("run --help", &out), 0);
  for (const char* part : {"--check", "--keep-going", "--keep-partial", "--lock-timeout", "Exit status: 0",
                           "3 stopped by --timeout or an interrupt", "4 --check"})
    EXPECT_NE(out.find(part), std::string::npos) << part;
}

TEST(QuilmarkCommand, ExitStatusesOfTheCommand) {
  const TempFolder folder("quilmark-statuses");
  const fs::path& dir = folder.path();
  struct Case {
    const char* script;
    const char* options;
    int status;
    const char* part;
  } cases[] = {
      {"MsgBox 1\r\n", "", 0, "Quilmark: 1"},
      {"Form1.Caption = \r\n", "", 1, "script.qmk:1:16: Illegal expression (Form1)"},
      {"MsgBox 1\r\n", "--write", 2, "--write needs form files"},
      {"Do While 1\r\nLoop\r\n", "--timeout 0.2", 3, "stopped by --timeout after 0."},
      {"Form1.Caption = \"x\"\r\n", "--check", 4, "FORM1.FRM: would be changed"},
  };
  for (const Case& c : cases) {
    // Each case writes its text over that of the case before, so they share one path.
    std::ofstream(dir / "script.qmk", std::ios::binary | std::ios::trunc) << c.script;
    std::string out;
    EXPECT_EQ(Exec(std::string("run ") + c.options + " " + (dir / "script.qmk").string(), &out), c.status)
        << c.options << out;
    EXPECT_NE(out.find(c.part), std::string::npos) << c.options << ": " << out;
  }
}

TEST(QuilmarkCommand, TwoWritersAtOnceKeepBothChanges) {
  // Each run changes its own property; the lock makes the second read what the first wrote.
  const TempFolder folder("quilmark-writers");
  const fs::path& dir = folder.path();
  const fs::path form = dir / "Layout.frm";
  // The empty loop makes this run slower between reading the form and saving it. Without the lock,
  // the short run could save in that time and then be overwritten with the old value of Command2.
  std::ofstream(dir / "a.qmk", std::ios::binary)
      << "Dim i As Variant\r\nFor i = 1 To 20000\r\nNext\r\nCommand1.Left = 480\r\n";
  std::ofstream(dir / "b.qmk", std::ios::binary) << "Command2.Left = 999\r\n";
  // Which of the two gets the lock first is up to the system, so the race is repeated to give both
  // orders a chance.
  for (int round = 0; round < 5; ++round) {
    // Starts from the original values again, Left 360 and 1680, so 480 and 999 can only come from
    // this round.
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", form, fs::copy_options::overwrite_existing);
    int a = -1, b = -1;
    std::string outA, outB;
    std::thread first(
        [&] { a = Exec("run --write " + (dir / "a.qmk").string() + " " + form.string(), &outA); });
    std::thread second(
        [&] { b = Exec("run --write " + (dir / "b.qmk").string() + " " + form.string(), &outB); });
    // Both threads write to variables of this function by reference, so neither status nor output
    // may be read before the joins.
    first.join();
    second.join();
    EXPECT_EQ(a, 0) << outA;
    EXPECT_EQ(b, 0) << outB;
    std::ifstream in(form, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("      Left            =   480\r\n"), std::string::npos) << "round " << round;
    EXPECT_NE(text.find("      Left            =   999\r\n"), std::string::npos) << "round " << round;
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".qmtmp"), std::string::npos) << e.path();
}

TEST(QuilmarkCommand, RepeatableOptionsTakeOneValueEach) {
  // Each --answer, --input and --select takes one word; the script and forms follow.
  std::string out;
  // If an option took several words, the last one would swallow the script's path and the run
  // would fail for want of a script. Status 0 shows that the path was left over as intended.
  EXPECT_EQ(Exec(std::string("run --answer no --answer yes --input Ann --select Form1!Text1 ") +
                     QM_EXAMPLES_DIR + "/align_selected.qmk",
                 &out),
            0)
      << out;
}

TEST(QuilmarkCommand, RunsAnExampleOnTheSampleProject) {
  std::string out;
  // The example is given without forms, so this goes through the whole command on the built-in
  // sample, from the arguments to the printed message boxes.
  EXPECT_EQ(Exec(std::string("run ") + QM_EXAMPLES_DIR + "/list_controls.qmk", &out), 0) << out;
  EXPECT_NE(out.find("Quilmark: "), std::string::npos) << out;
}

}  // namespace
