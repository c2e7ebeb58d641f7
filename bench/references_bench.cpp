// A run that moves every control of a 255-control form by Controls(i), and the
// Undo Script that takes it back. Every reference walks the host's lists afresh,
// so the run's cost grows with the number of controls for each reference.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_editor.h"

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "undo/journal.h"

namespace {

// BigFormText and UnrolledScript share this count, so the unrolled indexes 0 to 254 match the
// controls that the form holds.
constexpr int ControlCount = 255;

std::string BigFormText() {
  std::string text =
      "VERSION 2.00\r\nBegin Form Form1\r\n   Caption         =   \"Big\"\r\n"
      "   ClientHeight    =   6000\r\n   ClientWidth     =   9000\r\n";
  for (int i = 0; i < ControlCount; ++i) {
    const std::string n = std::to_string(i);
    text += "   Begin CommandButton Command" + n + "\r\n";
    text += "      Caption         =   \"C" + n + "\"\r\n";
    text += "      Height          =   255\r\n";
    // The controls stand in a grid of 15 columns and 17 rows. Control 16 gets Left 600 and Top
    // 300; control 254 gets Left 8400 and Top 4800, so its right edge at 8895 still lies within
    // the client width of 9000.
    text += "      Left            =   " + std::to_string((i % 15) * 600) + "\r\n";
    text += "      TabIndex        =   " + n + "\r\n";
    text += "      Top             =   " + std::to_string((i / 15) * 300) + "\r\n";
    text += "      Width           =   495\r\n";
    text += "   End\r\n";
  }
  text += "End\r\n";
  return text;
}

// An editor stand-in with menu item 103 and an edit control, and the big form open.
bool SetUpRun(const std::string& script) {
  benchsupport::SetUpStandInEditor(script);
  return designer::OpenFormText(BigFormText(), "big.frm").ok;
}

// Each pass refers to Controls(i) twice, once to read Left and once to set it, which makes 510
// references for the 255 controls.
const char* const LoopScript =
    "Dim i As Variant\r\n"
    "For i = 0 To Controls.Count - 1\r\n"
    "  Controls(i).Left = Controls(i).Left + 15\r\n"
    "Next\r\n";

// The same moves without a loop or variable: one line for each control with its index as a
// literal, so comparing the two runs shows what the loop itself adds.
std::string UnrolledScript() {
  std::string script;
  for (int i = 0; i < ControlCount; ++i) {
    const std::string n = std::to_string(i);
    script += "Controls(" + n + ").Left = Controls(" + n + ").Left + 15\r\n";
  }
  return script;
}

void RunScriptBench(benchmark::State& state, const std::string& script) {
  if (!SetUpRun(script)) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  // Setup stays outside the timing. The form is not reset between passes, so each run moves the
  // controls a further 15 from where the last one left them.
  for (auto _ : state) {
    ExecuteScript(EditControl, EditorWindow);
    if (EngineState.ErrorFlag != 0) {
      state.SkipWithError("the script failed");
      break;
    }
  }
  state.counters["records"] = static_cast<double>(EngineState.JournalUsed);
}

void BM_MoveEveryControlByLoop(benchmark::State& state) { RunScriptBench(state, LoopScript); }
void BM_MoveEveryControlUnrolled(benchmark::State& state) { RunScriptBench(state, UnrolledScript()); }

// Undo and Redo of the moving run alternate; each replays all 255 records.
void BM_UndoMoveEveryControl(benchmark::State& state) {
  if (!SetUpRun(UnrolledScript())) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  // One untimed run fills the journal that the loop below replays.
  ExecuteScript(EditControl, EditorWindow);
  // An empty journal counts as a failure too, since replaying it would time no work.
  if (EngineState.ErrorFlag != 0 || EngineState.JournalUsed == 0) {
    state.SkipWithError("the script failed");
    return;
  }
  // No reset is needed between replays: Command1, moved from 600 to 615, goes back to 600 on the
  // first replay and to 615 on the second.
  for (auto _ : state) ReplayJournal();
  state.counters["bytes"] = static_cast<double>(EngineState.JournalUsed);
}

}  // namespace

BENCHMARK(BM_MoveEveryControlByLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveEveryControlUnrolled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoMoveEveryControl)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
