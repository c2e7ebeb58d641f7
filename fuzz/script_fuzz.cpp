// Script text: any bytes as the editor's text, run by Execute Script on the
// built-in sample project with every box and dialog answered by the responder
// and a pass budget standing in for the stop keys. The run must end, its
// ErrorFlag be 0, 1 or 2, show at most one error, and Undo Script must put back
// every property the journal recorded. Every input runs twice, under the
// plain reading and under the compiled one, and the two runs must show the
// same: the same events in the same order (the stop budget counts polls, so
// the stop keys must be polled at the same moments too), the same flag, the
// same forms after the run and after its Undo.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/editor.h"
#include "fuzz/fuzz_support.h"
#include "host/lifecycle.h"
#include "resources/resources.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "undo/journal.h"

namespace {

// A failed check names itself before it stops the fuzzer.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "script_fuzz: check failed: %s\n", what);
  std::abort();
}

int gPolls = 0;
bool Budget() { return ++gPolls > 20000; }

bool TouchesPicture(const Event& e) {
  static const char* kPictures[] = {"picture", "icon", "dragicon", "mouseicon"};
  std::string p = e.Text("property");
  for (char& c : p) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* k : kPictures)
    if (p == k) return true;
  return false;
}

// The line number at the end of an error box's "... in line <n>", or -1.
long ErrorLine(const std::string& box) {
  static constexpr std::string_view kFrame = " in line ";
  const std::size_t at = box.rfind(kFrame);
  if (at == std::string::npos) return -1;
  const std::string digits = box.substr(at + kFrame.size());
  if (digits.empty() || digits.size() > 6) return -1;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The 1-based line of a character position as the edit control counts lines:
// a line ends at CR LF (a line feed alone does not start a line there).
long LineOf(const std::string& text, std::size_t pos) {
  long line = 1;
  for (std::size_t i = 0; i + 2 <= pos && i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++line;
  return line;
}

// One event as a line, its fields in their order.
std::string EventLine(const Event& e) {
  std::string line = e.name;
  for (const EventField& f : e.fields) {
    line += ' ';
    line += f.key;
    line += '=';
    if (const auto* n = std::get_if<std::int64_t>(&f.value)) {
      line += std::to_string(*n);
    } else if (const auto* t = std::get_if<std::string>(&f.value)) {
      line += *t;
    } else {
      line += std::get<bool>(f.value) ? "true" : "false";
    }
  }
  return line;
}

std::string EditText() {
  std::string text(static_cast<std::size_t>(GetWindowTextLength(EditControl)) + 1, '\0');
  const int n = GetWindowText(EditControl, text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// What one run of the script showed, and the forms after it and after its Undo.
struct Outcome {
  std::vector<std::string> events;
  std::int16_t flag = 0;
  std::vector<std::string> formsAfterRun;
  std::vector<std::string> formsAfterUndo;

  bool operator==(const Outcome&) const = default;
};

Outcome RunOnce(const std::string& script, unsigned parts) {
  Outcome outcome;
  ResetWorld();
  Compiled.parts = parts;
  fuzzsupport::UseFreshProfile("script");  // the add-in reads and writes its settings
  Require(designer::OpenSampleProject().ok, "the sample project opens");
  RegisterResources();
  Require(LibMain(1, 0, 0, "") != 0, "the add-in starts");
  (void)VBINITCC(0, FALSE);
  SetWindowText(EditControl, script.c_str());

  std::vector<std::string> before;
  for (ControlRef f : designer::Forms()) before.push_back(designer::SerializeForm(f));

  gPolls = 0;
  SetStopRequestHook(&Budget);
  ClearRecordedEvents();
  SendMessage(EditorWindow, WM_COMMAND, CmdExecuteScript, 0);
  SetStopRequestHook(nullptr);
  const auto flag = EngineState.ErrorFlag;
  Require(flag >= 0 && flag <= 2, "ErrorFlag is 0, 1 or 2");

  int errors = 0;
  bool skipUndoCheck = false;
  std::string lastBox;
  for (const Event& e : RecordedEvents()) {
    outcome.events.push_back(EventLine(e));
    if (e.name == "caret") {
      ++errors;
      // The caret lands inside the text, and the box before it names a line of it.
      const std::int64_t pos = e.Number("pos");
      Require(pos >= 0 && static_cast<std::size_t>(pos) <= script.size(), "the caret lies inside the text");
      Require(ErrorLine(lastBox) == LineOf(script, static_cast<std::size_t>(pos)),
              "the error box names the caret's line");
    }
    if (e.name == "msgbox") lastBox = e.Text("text");
    if (e.name == "msgbox" && e.Text("text") == JournalFullMessage) skipUndoCheck = true;
    if (e.name == "set" && TouchesPicture(e)) skipUndoCheck = true;
  }
  Require(errors <= 1, "at most one error per run");
  // An error shows exactly once and leaves the flag at 1; a clean or stopped run shows none.
  Require((flag == 1) == (errors == 1), "ErrorFlag 1 goes with exactly one error");
  // A run reads the text in place and leaves it as it was.
  Require(EditText() == script, "the run leaves the text as it was");

  outcome.flag = flag;
  for (ControlRef f : designer::Forms()) outcome.formsAfterRun.push_back(designer::SerializeForm(f));

  SendMessage(EditorWindow, WM_COMMAND, CmdUndoScript, 0);
  for (ControlRef f : designer::Forms()) outcome.formsAfterUndo.push_back(designer::SerializeForm(f));
  if (!skipUndoCheck)
    Require(outcome.formsAfterUndo == before, "Undo Script puts back every recorded property");
  VBTERMCC();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 32000) return 0;
  std::string script(reinterpret_cast<const char*>(data), size);
  if (script.find('\0') != std::string::npos) return 0;  // an edit control holds no zero byte
  const unsigned kept = Compiled.parts;
  const Outcome plain = RunOnce(script, 0);
  const Outcome compiledRun = RunOnce(script, compiled::AllParts);
  Compiled.parts = kept;
  if (!(plain == compiledRun)) {
    for (std::size_t i = 0; i < std::max(plain.events.size(), compiledRun.events.size()); ++i) {
      const std::string a = i < plain.events.size() ? plain.events[i] : "(none)";
      const std::string b = i < compiledRun.events.size() ? compiledRun.events[i] : "(none)";
      if (a != b) {
        std::fprintf(stderr, "script_fuzz: event %zu differs\n  plain:    %s\n  compiled: %s\n", i, a.c_str(),
                     b.c_str());
        break;
      }
    }
    std::fprintf(stderr, "script_fuzz: flag plain %d, compiled %d\n", plain.flag, compiledRun.flag);
  }
  Require(plain == compiledRun, "the plain and the compiled reading show the same");
  return 0;
}
