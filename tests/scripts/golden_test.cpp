// Runs every script under tests/scripts/ and compares what its run showed with
// the "' expect:" lines written at its end (the format is in README.md here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/runner.h"
#include "app/trace.h"
#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "script/state.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

namespace fs = std::filesystem;

// One expected line and where it is written, for the failure report.
struct Expected {
  std::string text;
  // The 1-based line in the script file. 0 marks the end line that ParseText adds itself, which
  // Diff reports as "(implied end)".
  int line;
};

// ParseText fills this from the file's bytes and the golden test acts it out: the lists are queued
// or opened before the run, and expected is compared with what Render makes of the run.
struct GoldenScript {
  std::string file;    // path relative to the scripts folder
  std::string script;  // the text the editor gets, line feeds alone
  std::vector<Expected> expected;
  // Words as written after "answer:". AnswerFromWord turns them into button numbers twice, once to
  // check them while parsing and once to queue them.
  std::vector<std::string> answers;
  std::vector<std::string> inputs;
  std::vector<std::string> forms;  // absolute paths; empty: the sample project
  // Set by the word "none" in a forms line. The run then goes through RunScriptWithoutForms, so no
  // sample form is opened for it.
  bool noForms = false;
  // True once an expect line says "end" or "end ...". While it is false after the last line,
  // ParseText appends an end line of its own.
  bool hasEnd = false;
  std::vector<std::string> problems;  // a malformed file is a failure, not a silent pass
};

// The blank is part of the prefix, so "'expect: beep" is an ordinary script comment and stays in
// the script.
constexpr std::string_view kDirectivePrefix = "' ";
// A name added here also needs a branch in ParseText. Without one its lines would count as
// directives and then be dropped without a report.
constexpr const char* kDirectives[] = {"expect", "answer", "input", "forms"};

// The directive's name when `line` is one ("' expect: ..."), else "".
std::string DirectiveOf(std::string_view line, std::string& rest) {
  if (line.substr(0, kDirectivePrefix.size()) != kDirectivePrefix) return {};
  const std::string_view tail = line.substr(kDirectivePrefix.size());
  for (const char* d : kDirectives) {
    const std::string_view name(d);
    // The colon must follow the name directly, so "' expected: x" is a plain comment. The size
    // test comes first and keeps tail[name.size()] in range.
    if (tail.size() > name.size() && tail.substr(0, name.size()) == name && tail[name.size()] == ':') {
      std::string_view value = tail.substr(name.size() + 1);
      // One blank after the colon is a separator and any further ones belong to the value: "'
      // input:  x" gives " x".
      if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      rest = std::string(value);
      return std::string(name);
    }
  }
  return {};
}

// An empty line counts as blank too, since all_of holds for an empty range.
bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string ScriptsDir() { return QM_SCRIPTS_DIR; }

// Reads a script file's text: `relative` names it in reports, `folder` is
// where its form files are looked for.
GoldenScript ParseText(const std::string& relative, const std::string& bytes, const fs::path& folder) {
  // The text is split into lines, the first directive divides script from expectations, and then
  // each line behind it is sorted into its list. No file is opened here, so the format tests can
  // pass literal bytes and a folder that need not exist.
  GoldenScript g;
  g.file = relative;

  // Lines end at LF; a CR before it belongs to the line break.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final LF adds no empty line: for "Beep\n" start becomes 5, the size of the text, and the
  // loop ends. Without a final LF, end is set to the size and start moves one past it, which ends
  // the loop as well.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }

  // With no directive in the file this stays at the line count, so the whole file is script and
  // the expectations are just the implied end.
  std::size_t first = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string rest;
    if (!DirectiveOf(lines[i], rest).empty()) {
      first = i;
      break;
    }
  }
  for (std::size_t i = 0; i < first; ++i) {
    // Breaks go between lines, so the one before the first directive is dropped. "Beep\n\n'
    // expect: ..." has the script lines "Beep" and "", which join to "Beep\n"; a blank line there
    // is how a script ends in a line break.
    if (i > 0) g.script += '\n';
    g.script += lines[i];
  }
  for (std::size_t i = first; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    std::string rest;
    const std::string d = DirectiveOf(lines[i], rest);
    if (d.empty()) {
      // Comment lines here are notes on the test; nothing else may follow the expectations.
      if (!IsBlank(lines[i]) && lines[i].front() != '\'')
        g.problems.push_back("line " + std::to_string(lineNo) + ": script text after the expectations");
      continue;
    }
    // Trailing blanks are cut from expect lines alone. An input keeps them, because they may be
    // part of the text typed: "' input: two words " queues "two words ".
    if (d == "expect") {
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
      // The word must be exactly "end" or be followed by a blank, so a longer word that starts
      // with these letters does not suppress the implied end.
      if (rest.rfind("end", 0) == 0 && (rest.size() == 3 || rest[3] == ' ')) g.hasEnd = true;
      g.expected.push_back({rest, lineNo});
    } else if (d == "answer") {
      // 0 stands for a word that is no known answer. The word is still stored below, but the
      // golden test stops on the recorded problem before it queues anything.
      if (AnswerFromWord(rest) == 0)
        g.problems.push_back("line " + std::to_string(lineNo) + ": unknown answer \"" + rest + "\"");
      g.answers.push_back(rest);
    } else if (d == "input") {
      g.inputs.push_back(rest);
    } else if (d == "forms") {
      std::istringstream words(rest);
      std::string w;
      while (words >> w) {
        if (w == "none") {
          g.noForms = true;
        } else {
          // Form files are named relative to the script's own folder, and the path is tidied by
          // its text alone: "../b.frm" beside /scripts/sub becomes /scripts/b.frm.
          g.forms.push_back((folder / w).lexically_normal().string());
        }
      }
    }
  }
  // Render closes each run with an end line, so an expectation without one could never match. A
  // script that expects an error line is taken to end in error, any other to end normally.
  if (!g.hasEnd) {
    const bool error = std::any_of(g.expected.begin(), g.expected.end(),
                                   [](const Expected& e) { return e.text.rfind("error ", 0) == 0; });
    g.expected.push_back({error ? "end error" : "end normal", 0});
  }
  return g;
}

GoldenScript Parse(const std::string& relative) {
  const fs::path path = fs::path(ScriptsDir()) / relative;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  GoldenScript g = ParseText(relative, ss.str(), path.parent_path());
  // A file that cannot be opened leaves in failed. An empty file does not: inserting an empty
  // buffer sets the fail bit of ss, not of in, so it parses as an empty script.
  if (!in) g.problems.push_back("cannot read the file");
  return g;
}

// A text as it is written in an expectation: in double quotes, with \" \\ and
// \r \n \t \xHH for what would not read back.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    // Through unsigned char, bytes from 0x80 up stay above the control range and are copied
    // unchanged. As a signed char they would be negative, pass the test for control characters and
    // index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          // High half first, in lower case: the byte 0x1F is written as \x1f.
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Where each line of the editor's text starts (lines end at CR LF).
std::vector<int> LineStarts(std::string_view text) {
  std::vector<int> starts{0};
  // Written as i + 1 < size because size - 1 would wrap around for an empty text.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(static_cast<int>(i) + 2);
  }
  return starts;
}

// The caption of the boxes the add-in itself shows.
constexpr std::string_view kTitle = "Quilmark";
constexpr std::string_view kInLine = " in line ";
constexpr UINT kErrorStyle = MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL;

// An error report is a message box "<message> in line N" followed by the caret
// placed at the error: written as error N:C "<message>", C the caret's 1-based
// column in line N.
bool RenderError(const Event& box, const Event* next, const std::vector<int>& starts, std::string& out) {
  // Every return of false leaves out alone, and Render then writes the box as an ordinary msgbox
  // line. A script can show a box with the same words, so caption, style and the caret event
  // behind it must all fit.
  if (next == nullptr || next->name != "caret") return false;
  if (box.Text("caption") != kTitle || box.Number("style") != kErrorStyle) return false;
  const std::string text = box.Text("text");
  // Searched from the back, since the message itself may contain " in line " and the number is
  // behind the last one.
  const std::size_t at = text.rfind(kInLine);
  if (at == std::string::npos) return false;
  const std::string digits = text.substr(at + kInLine.size());
  // At most six digits, so std::stoi cannot overflow and throw.
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int line = std::stoi(digits);
  // The line must exist in the editor's text, which also keeps the index into starts below in
  // range.
  if (line < 1 || static_cast<std::size_t>(line) > starts.size()) return false;
  const auto column = next->Number("pos") - starts[static_cast<std::size_t>(line) - 1] + 1;
  out = "error " + std::to_string(line) + ":" + std::to_string(column) + " " + Quoted(text.substr(0, at));
  return true;
}

// A property's value as the designer shows it, bare as in a form file; in
// quotes when bare it would not read back from an expect line (empty, a space
// at either end, a quote first, a control character).
std::string ShownValue(const std::string& v) {
  // The test for an empty value must stay first, because front and back are undefined on an empty
  // string.
  const bool bare =
      !v.empty() && v.front() != ' ' && v.back() != ' ' && v.front() != '"' &&
      std::none_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  return bare ? v : Quoted(v);
}

// Writes only what differs from a plain box: title Quilmark, style MB_TASKMODAL, answer IDOK. Each
// part left out therefore asserts its default, and a box with another answer fails an expectation
// that does not name it.
std::string RenderMessageBox(const Event& e) {
  std::string out = "msgbox " + Quoted(e.Text("text"));
  if (e.Text("caption") != kTitle) out += " title " + Quoted(e.Text("caption"));
  if (e.Number("style") != MB_TASKMODAL) out += " style " + std::to_string(e.Number("style"));
  if (e.Number("answer") != IDOK) out += " answer " + std::to_string(e.Number("answer"));
  return out;
}

// Turns the recorded events into lines in the wording of the expect directives, in the order they
// happened, with one end line last. editorText must be the text the run was given, or the line
// starts will not fit the caret positions.
std::vector<std::string> Render(const ScriptRun& run, std::string_view editorText) {
  const std::vector<int> starts = LineStarts(editorText);
  std::vector<std::string> out;
  std::size_t first = 0;
  // Every run begins by making Undo Script available; the driver's own tests
  // check that, and a script's expectations start behind it.
  if (!run.events.empty() && run.events[0].name == "menu" && run.events[0].Number("id") == CmdUndoScript &&
      run.events[0].Number("enabled") == 1)
    first = 1;
  for (std::size_t i = first; i < run.events.size(); ++i) {
    const Event& e = run.events[i];
    const Event* next = i + 1 < run.events.size() ? &run.events[i + 1] : nullptr;
    if (e.name == "msgbox") {
      std::string error;
      if (RenderError(e, next, starts, error)) {
        out.push_back(error);
        // The caret event has gone into the error line's column, so it is skipped here and does
        // not show again as a caret line.
        ++i;
      } else {
        out.push_back(RenderMessageBox(e));
      }
    } else if (e.name == "beep") {
      out.push_back("beep");
    } else if (e.name == "caret") {
      // A caret that does not complete an error report is given as its position in the whole text,
      // not as line and column.
      out.push_back("caret " + std::to_string(e.Number("pos")));
    } else if (e.name == "set") {
      out.push_back("set " + e.Text("control") + "." + e.Text("property") + " = " +
                    ShownValue(e.Text("value")));
    } else if (e.name == "refused") {
      out.push_back("refused " + e.Text("control") + "." + e.Text("property") + " = " +
                    ShownValue(e.Text("value")) + ": " + e.Text("reason"));
    } else if (e.name == "menu") {
      out.push_back("menu " + std::to_string(e.Number("id")) + " " + Quoted(e.Text("text")) +
                    (e.Number("enabled") != 0 ? " enabled" : " grayed"));
    } else if (e.name == "inputbox") {
      std::string line = "inputbox " + Quoted(e.Text("prompt"));
      if (!e.Text("title").empty()) line += " title " + Quoted(e.Text("title"));
      if (!e.Text("default").empty()) line += " default " + Quoted(e.Text("default"));
      out.push_back(line + " answer " + Quoted(e.Text("answer")));
    } else {
      out.push_back(EventToJson(e));  // anything else exactly as the trace writes it
    }
  }
  // The end line comes from the flag and not from an event, so a run that recorded nothing still
  // shows how it ended.
  switch (run.errorFlag) {
    case 0: out.push_back("end normal"); break;
    case 1: out.push_back("end error"); break;
    case 2: out.push_back("end stopped"); break;
    default: out.push_back("end flag " + std::to_string(run.errorFlag)); break;
  }
  return out;
}

// A line diff of expected against actual (longest common subsequence), each
// expected line with its place in the script file.
std::string Diff(const GoldenScript& g, const std::vector<std::string>& actual) {
  const std::vector<Expected>& want = g.expected;
  const std::size_t n = want.size();
  const std::size_t m = actual.size();
  // lcs[i][j] is the longest match between want from i on and actual from j on. The extra row and
  // column stay 0 for the used-up lists, and filling from the back has each cell's neighbours
  // ready when it is computed.
  std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = want[i].text == actual[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  const std::string file = "tests/scripts/" + g.file;
  auto where = [&](const Expected& e) {
    return e.line > 0 ? file + ":" + std::to_string(e.line) : file + " (implied end)";
  };
  std::string out = "--- expected  +++ the run\n";
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    // The walk goes forward through the table, taking equal lines as common and otherwise dropping
    // the line whose loss keeps the longer match.
    if (i < n && j < m && want[i].text == actual[j]) {
      out += "  " + actual[j] + "\n";
      ++i;
      ++j;
    } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
      out += "+ " + actual[j] + "\n";
      ++j;
    } else {
      out += "- " + want[i].text + "    (" + where(want[i]) + ")\n";
      ++i;
    }
  }
  return out;
}

std::vector<std::string> ScriptFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code overloads end the walk on a failure instead of throwing while the test list is
  // still being built.
  for (fs::recursive_directory_iterator it(ScriptsDir(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".qmk")
      files.push_back(fs::relative(it->path(), ScriptsDir()).generic_string());
  }
  // Directories are walked in no fixed order; sorting keeps the order of the cases the same from
  // run to run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  // Relies on ScriptFiles, which lets through only names with this extension; a shorter string
  // would make the subtraction wrap.
  std::string name = info.param.substr(0, info.param.size() - 4);  // without ".qmk"
  for (char& c : name) {
    // GoogleTest allows only letters, digits and underscores here and wants each name once, so two
    // script paths must differ in more than punctuation: "sub/a-b.qmk" becomes "sub_a_b".
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Each script runs under the plain reading, under the compiled one, and with
// each part of the compiled reading read plainly: a divergence shows which
// part it lies in.
struct Reading {
  const char* name;
  // A bit mask of the parts that are read compiled; 0 reads everything plainly.
  unsigned parts;
};
// The names are appended to the test names without passing through CaseName, so they must keep to
// letters, digits and underscores. A new compiled part needs a row of its own here to be switched
// off alone.
constexpr Reading kReadings[] = {
    {"compiled", compiled::AllParts},
    {"plain", 0},
    {"plain_tokens", compiled::AllParts & ~compiled::PartTokens},
    {"plain_passes", compiled::AllParts & ~compiled::PartPasses},
    {"plain_expressions", compiled::AllParts & ~compiled::PartExpressions},
    {"plain_statements", compiled::AllParts & ~compiled::PartStatements},
    {"plain_loops", compiled::AllParts & ~compiled::PartLoops},
};

void PrintTo(const Reading& r, std::ostream* os) { *os << r.name; }

using GoldenCase = std::tuple<std::string, Reading>;

std::string GoldenCaseName(const ::testing::TestParamInfo<GoldenCase>& info) {
  // The script comes first, so all readings of one script share a prefix a test filter can pick:
  // loops/for.qmk gives loops_for_compiled, loops_for_plain and so on.
  return CaseName({std::get<0>(info.param), info.index}) + "_" + std::get<1>(info.param).name;
}

class GoldenScriptTest : public QuilmarkTest, public ::testing::WithParamInterface<GoldenCase> {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    // Compiled.parts is global and outlives the test, so the old mask is kept and put back in
    // TearDown; otherwise later tests in the same process would run under this case's reading.
    kept_ = Compiled.parts;
    Compiled.parts = std::get<1>(GetParam()).parts;
  }
  void TearDown() override {
    Compiled.parts = kept_;
    QuilmarkTest::TearDown();
  }

 private:
  unsigned kept_ = compiled::AllParts;
};

TEST_P(GoldenScriptTest, ShowsWhatItsExpectLinesSay) {
  const GoldenScript g = Parse(std::get<0>(GetParam()));
  // All problems are reported before giving up, and a malformed script is not run, since a
  // comparison with half-read expectations would mean nothing.
  for (const std::string& p : g.problems) ADD_FAILURE() << "tests/scripts/" << g.file << ": " << p;
  if (!g.problems.empty()) return;

  RegisterResources();  // the InputBox dialog, as the add-in has it once loaded
  // Forms are opened before the run, because RunScript opens the sample project when it finds no
  // form open.
  if (!g.forms.empty()) {
    const designer::Status opened = designer::OpenFiles(g.forms);
    ASSERT_TRUE(opened.ok) << "tests/scripts/" << g.file << ": " << opened.message;
  }
  // Queued in file order before the run starts, as the run takes them in that order when its boxes
  // appear.
  for (const std::string& a : g.answers) QueueMessageBoxAnswer(AnswerFromWord(a));
  for (const std::string& t : g.inputs) QueueInputBoxText(t);

  const std::string editorText = WithCrLf(g.script);
  const ScriptRun run = g.noForms ? RunScriptWithoutForms(editorText) : RunScript(editorText);
  const std::vector<std::string> actual = Render(run, editorText);

  // QM_SCRIPTS_ACTUAL=<folder> writes what each run showed as expect lines,
  // to start a new script's expectations from (read them before keeping them);
  // the compiled reading's, since every reading must show the same.
  if (const char* dir = std::getenv("QM_SCRIPTS_ACTUAL");
      dir != nullptr && *dir != '\0' && std::get<1>(GetParam()).parts == compiled::AllParts) {
    // g.file may contain subfolders, so the output mirrors the scripts' tree and the folders in
    // between are created first.
    const fs::path target = fs::path(dir) / (g.file + ".expect");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream outFile(target, std::ios::binary);
    for (const std::string& line : actual) outFile << "' expect: " << line << "\n";
  }

  // The file's line numbers serve the report alone; the texts must equal the run's lines in number
  // and order.
  std::vector<std::string> want;
  for (const Expected& e : g.expected) want.push_back(e.text);
  if (want != actual)
    ADD_FAILURE() << "tests/scripts/" << g.file << " showed other events:\n" << Diff(g, actual);
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenScriptTest,
                         ::testing::Combine(::testing::ValuesIn(ScriptFiles()),
                                            ::testing::ValuesIn(kReadings)),
                         GoldenCaseName);

}  // namespace

// The reading of the files and the writing of events, on their own: a fault
// here would make scripts pass that should fail.
namespace {

struct FileCase {
  const char* name;
  const char* bytes;
  const char* script;
  std::vector<std::string> expected;
  // How many problems are expected. Their wording is not compared.
  int problems;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const FileCase kFiles[] = {
    {"script_ends_before_the_first_directive", "Beep\n' expect: beep\n", "Beep", {"beep", "end normal"}, 0},
    {"blank_line_keeps_the_line_break", "Beep\n\n' expect: beep\n", "Beep\n", {"beep", "end normal"}, 0},
    {"empty_script", "\n' expect: end normal\n", "", {"end normal"}, 0},
    {"error_implies_end_error",
     "x = (1\n' expect: error 1:7 \"Unmatched \\\"(\\\"\"\n",
     "x = (1",
     {"error 1:7 \"Unmatched \\\"(\\\"\"", "end error"},
     0},
    {"written_end_is_not_doubled", "Exit Script\n' expect: end stopped\n", "Exit Script", {"end stopped"}, 0},
    {"cr_lf_file_and_trailing_blanks",
     "Beep\r\nBeep\r\n' expect: beep \t\r\n' expect: beep\r\n",
     "Beep\nBeep",
     {"beep", "beep", "end normal"},
     0},
    {"notes_and_blank_lines_after_the_directives",
     "Beep\n' expect: beep\n' why it beeps\n\n",
     "Beep",
     {"beep", "end normal"},
     0},
    {"comment_without_the_blank_is_script",
     "'expect: beep\n' expect: end normal\n",
     "'expect: beep",
     {"end normal"},
     0},
    {"no_directive_at_all", "Beep\n", "Beep", {"end normal"}, 0},
    {"script_after_the_directives", "' expect: beep\nBeep\n", "", {"beep", "end normal"}, 1},
    {"unknown_answer", "' answer: maybe\n", "", {"end normal"}, 1},
};

class ScriptFileFormatTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ScriptFileFormatTest, ReadsScriptExpectationsAndProblems) {
  const FileCase& c = GetParam();
  // The folder matters for forms lines alone, and none of these cases has one.
  const GoldenScript g = ParseText("case.qmk", c.bytes, "/scripts");
  EXPECT_EQ(g.script, c.script);
  std::vector<std::string> texts;
  for (const Expected& e : g.expected) texts.push_back(e.text);
  EXPECT_EQ(texts, c.expected);
  EXPECT_EQ(static_cast<int>(g.problems.size()), c.problems);
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptFileFormatTest, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<FileCase>& testCase) {
                           return std::string(testCase.param.name);
                         });

TEST(ScriptFileFormat, DirectivesFillTheRunsInput) {
  const GoldenScript g = ParseText("sub/case.qmk",
                                   "x = 1\n' answer: yes\n' input: two words \n' input:\n"
                                   "' forms: a.frm ../b.frm\n' expect: end normal\n",
                                   "/scripts/sub");
  EXPECT_EQ(g.answers, std::vector<std::string>{"yes"});
  // The second input line has nothing after its colon and still queues an empty text, so an empty
  // entry can be scripted.
  EXPECT_EQ(g.inputs, (std::vector<std::string>{"two words ", ""}));
  EXPECT_EQ(g.forms, (std::vector<std::string>{"/scripts/sub/a.frm", "/scripts/b.frm"}));
  EXPECT_FALSE(g.noForms);
  EXPECT_TRUE(ParseText("c.qmk", "' forms: none\n", "/").noForms);
}

// The defaults are the values RenderMessageBox leaves out, so a case names just what should appear
// in its line. The style has none, because it decides between an error report and a script's own
// box.
Event Box(const char* text, std::int64_t style, const char* caption = "Quilmark",
          std::int64_t answer = IDOK) {
  Event e{"msgbox", {}};
  e.Add("caption", caption).Add("text", text).Add("style", style).Add("answer", answer);
  return e;
}
Event Caret(int pos) { return Event{"caret", {}}.Add("pos", pos); }
Event Set(const char* value) {
  return Event{"set", {}}.Add("control", "Form1!Text1").Add("property", "Text").Add("value", value);
}

TEST(ScriptEventLines, EachEventAsItsExpectLine) {
  const std::int64_t errorStyle = kErrorStyle;
  // flag goes into errorFlag and gives the last entry of lines, so each case covers its events and
  // one way of ending.
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::int16_t flag;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"error_with_caret_column_in_its_line",
       {Box("Syntax error in line 2", errorStyle), Caret(8)},
       1,
       {"error 2:3 \"Syntax error\"", "end error"}},
      {"error_box_without_caret_is_a_box",
       {Box("Syntax error in line 2", errorStyle)},
       1,
       {"msgbox \"Syntax error in line 2\" style 8240", "end error"}},
      {"script_box_with_title_buttons_and_answer",
       {Box("Go?", MB_TASKMODAL | 4, "Ask", IDYES)},
       0,
       {"msgbox \"Go?\" title \"Ask\" style 8196 answer 6", "end normal"}},
      {"box_text_escaped",
       {Box("a\"b\\c\r\n\x01", MB_TASKMODAL)},
       0,
       {"msgbox \"a\\\"b\\\\c\\r\\n\\x01\"", "end normal"}},
      {"set_values_bare_or_quoted",
       {Set("120"), Set(""), Set(" x"), Set("\"q")},
       0,
       {"set Form1!Text1.Text = 120", "set Form1!Text1.Text = \"\"", "set Form1!Text1.Text = \" x\"",
        "set Form1!Text1.Text = \"\\\"q\"", "end normal"}},
      {"first_undo_menu_left_out_later_kept",
       {Event{"menu", {}}.Add("id", 103).Add("text", "&Undo Script").Add("enabled", true), Event{"beep", {}},
        Event{"menu", {}}.Add("id", 103).Add("text", "&Undo Script").Add("enabled", false)},
       2,
       {"beep", "menu 103 \"&Undo Script\" grayed", "end stopped"}},
      {"other_events_as_the_trace_writes_them",
       {Event{"help", {}}.Add("file", "q.hlp").Add("code", 1)},
       0,
       {"{\"event\":\"help\",\"file\":\"q.hlp\",\"code\":1}", "end normal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptRun run;
    run.events = c.events;
    run.errorFlag = c.flag;
    // Two lines starting at 0 and 6, which the error case's caret at 8 relies on to come out as
    // 2:3.
    EXPECT_EQ(Render(run, "Beep\r\nx = 1"), c.lines);
  }
}

TEST(ScriptEventLines, DiffNamesTheFileLineOfWhatIsMissing) {
  // The missing box is the file's third line, which the "-" line must name. No end is written, so
  // the implied "end normal" matches the run's last line.
  const GoldenScript g = ParseText("t/x.qmk", "Beep\n' expect: beep\n' expect: msgbox \"a\"\n", "/");
  const std::string diff = Diff(g, {"beep", "msgbox \"b\"", "end normal"});
  EXPECT_NE(diff.find("  beep\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find("+ msgbox \"b\"\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find("- msgbox \"a\"    (tests/scripts/t/x.qmk:3)\n"), std::string::npos) << diff;
}

}  // namespace
