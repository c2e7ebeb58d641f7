/*
 * Runs scripts in an editor window and gathers what came of them. The window and its edit control
 * are kept in EditorWindow and EditControl, and later runs use them again while they still exist.
 * A run puts its text in the control, notes how many events there are so far, executes the script
 * and copies the events after that mark into a ScriptRun, from which the message strings and
 * listings are made. Comparing two readings switches the token memory, a setting that outlives the
 * run, so it is turned back on afterwards.
 */
#include "support/script_harness.h"

#include <sstream>
#include <utility>
#include <variant>

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "undo/journal.h"

namespace {

constexpr const char* HarnessEditorClass = "QmHarnessEditor";
constexpr const char* FormClass = "ThunderForm";

LRESULT HarnessProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterHarnessClass(const char* name) {
  WNDCLASS wc;
  wc.lpfnWndProc = HarnessProc;
  wc.lpszClassName = name;
  (void)RegisterClass(&wc);  // 0 when it is already registered, which is fine
}

ScriptRun Run(std::string_view text) {
  const HWND edit = EnsureScriptEditor();
  // SetWindowText needs a text that ends in a zero byte, which a string_view does not promise.
  const std::string copy(text);
  SetWindowText(edit, copy.c_str());

  // Taken after the text is set and just before the run, so events of earlier runs and of this
  // setup stay out of the result.
  const std::size_t before = RecordedEvents().size();
  ExecuteScript(edit, EditorWindow);

  ScriptRun run;
  run.errorFlag = EngineState.ErrorFlag;
  const std::vector<Event>& all = RecordedEvents();
  for (std::size_t i = before; i < all.size(); ++i) {
    const Event& e = all[i];
    run.events.push_back(e);
    if (e.name == "msgbox") run.messages.push_back(e.Text("text"));
    if (e.name == "caret") run.caret = static_cast<int>(e.Number("pos"));
  }
  return run;
}

}  // namespace

HWND EnsureScriptEditor() {
  // Handles are never reused, so a window left from an earlier test is simply gone.
  if (EditorWindow != 0 && IsWindow(EditorWindow) && EditControl != 0 && IsWindow(EditControl) &&
      GetParent(EditControl) == EditorWindow) {
    return EditControl;
  }

  RegisterHarnessClass(HarnessEditorClass);
  const HMENU bar = CreateMenu();
  const HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, CmdExecuteScript, "&Execute Script\tF5");
  AppendMenu(popup, MF_STRING | MF_GRAYED, CmdUndoScript, "&Undo Script");
  AppendMenu(bar, MF_POPUP, popup, "&Script");
  SetJournalMenuHook(&ShowUndoScriptMenuText);
  EditorWindow =
      CreateWindow(HarnessEditorClass, "Quilmark", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, 0, bar, 0, nullptr);
  EditControl = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 480,
                             360, EditorWindow, static_cast<HMENU>(EditControlId), 0, nullptr);
  SendMessage(EditControl, EM_LIMITTEXT, static_cast<WPARAM>(ScriptTextLimit), 0);
  return EditControl;
}

void EnsureFormWindow() {
  if (FindWindow(FormClass, nullptr) != 0) return;
  if (designer::FormCount() == 0) (void)designer::OpenSampleProject();
  // Opening the sample may fail and its result is dropped, so the window itself is looked for
  // again before a bare one is made.
  if (FindWindow(FormClass, nullptr) != 0) return;
  RegisterHarnessClass(FormClass);
  CreateWindow(FormClass, "Form1", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0, 0, 0, nullptr);
}

ScriptRun RunScript(std::string_view text) {
  EnsureFormWindow();
  return Run(text);
}

ScriptRun RunScriptWithoutForms(std::string_view text) { return Run(text); }

void QueueMessageBoxAnswer(int answer) { ResponderPushAnswer(answer); }
void QueueInputBoxText(std::string text) { ResponderPushText(std::move(text)); }

int LineOfPosition(std::string_view text, int pos) {
  int line = 1;
  for (int i = 0; i < pos && static_cast<std::size_t>(i) < text.size(); ++i) {
    if (text[static_cast<std::size_t>(i)] == '\n') ++line;
  }
  return line;
}

std::string WithCrLf(std::string_view script) {
  std::string text;
  text.reserve(script.size() + script.size() / 16);
  for (const char c : script) {
    // The CR is added whatever comes before the LF, so a text that already has CR LF would get CR
    // CR LF.
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

std::string ShownMessages(std::string_view script) {
  const ScriptRun run = RunScript(WithCrLf(script));
  std::string out;
  for (const std::string& m : run.messages) {
    if (!out.empty()) out += '|';
    out += m;
  }
  return out;
}

std::string EventListing(const ScriptRun& run) {
  std::ostringstream out;
  for (const Event& e : run.events) {
    out << e.name;
    for (const EventField& f : e.fields) {
      out << ' ' << f.key << '=';
      // The value is a variant, and the generic lambda prints whichever type it holds.
      std::visit([&out](const auto& v) { out << v; }, f.value);
    }
    out << '\n';
  }
  out << "flag " << run.errorFlag;
  return out.str();
}

BothReadings RunBothReadings(std::string_view script) {
  BothReadings both;
  for (const bool remember : {false, true}) {
    ReadingRun& r = remember ? both.remembered : both.plain;
    SetTokenMemory(remember);
    ResetEverything();
    r.shown = ShownMessages(script);
    // The script runs a second time for its listing, and the reset gives that run the same start
    // as the first.
    ResetEverything();
    r.listing = EventListing(RunScript(WithCrLf(script)));
    r.lastValue = CurrentValue.Text();
  }
  SetTokenMemory(true);
  ResetEverything();
  return both;
}

void ExpectReadingsAlike(const ScriptCase& c, bool currentValue) {
  const BothReadings both = RunBothReadings(c.script);
  EXPECT_EQ(both.plain.shown, c.shown);
  EXPECT_EQ(both.remembered.shown, c.shown);
  EXPECT_EQ(both.remembered.listing, both.plain.listing);
  // The current value outlives the run: the last value computed, as reading left it.
  if (currentValue) {
    EXPECT_EQ(both.remembered.lastValue, both.plain.lastValue);
  }
}

void BothReadingsTest::TearDown() {
  SetTokenMemory(true);
  QuilmarkTest::TearDown();
}

void PointReaderAt(const std::string& text, bool skipping) {
  EngineState.ScriptText = text.c_str();
  // The length is held in 16 bits, so the text must stay under 65536 characters.
  EngineState.ScriptLength = static_cast<std::uint16_t>(text.size());
  EngineState.ReadPos = 0;
  EngineState.PushedToken = 0;
  EngineState.ErrorFlag = 0;
  EngineState.SkipMode = skipping ? 1 : 0;
  EngineState.RunEditControl = EditControl;
  EngineState.RunOwner = EditorWindow;
}
