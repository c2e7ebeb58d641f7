// The undo journal on the hot path: a property set that the journal records,
// and Undo Script of 1,000 changes on forms of growing size, with the controls
// named apart or as one control array. A change costs its own record whatever
// the journal holds, and a replay finds each control by its name and Index in
// the same time on any size of form.
//
// Instructions per recorded set (callgrind, steadier than time): see
// bench/journal_instructions.sh.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_editor.h"

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "undo/journal.h"

namespace {

enum class Naming { Apart, OneArray };

std::string FormText(int controls, Naming naming) {
  std::string text =
      "VERSION 2.00\r\nBegin Form Form1\r\n   Caption         =   \"Big\"\r\n"
      "   ClientHeight    =   6000\r\n   ClientWidth     =   9000\r\n";
  for (int i = 0; i < controls; ++i) {
    const std::string n = std::to_string(i);
    text += naming == Naming::Apart
                ? "   Begin CommandButton Command" + n + "\r\n"
                : "   Begin CommandButton Command\r\n      Index           =   " + n + "\r\n";
    text += "      Caption         =   \"C" + n + "\"\r\n";
    text += "      Height          =   255\r\n";
    text += "      Left            =   " + std::to_string((i % 15) * 600) + "\r\n";
    text += "      TabIndex        =   " + n + "\r\n";
    text += "      Top             =   " + std::to_string((i / 15) * 300) + "\r\n";
    text += "      Width           =   495\r\n";
    text += "   End\r\n";
  }
  text += "End\r\n";
  return text;
}

// An editor stand-in with menu item 103 and an edit control, and the form open.
// Nothing traces the run, as in a batch run without --trace.
bool SetUpRun(const std::string& script, int controls, Naming naming) {
  benchsupport::SetUpStandInEditor(script);
  SetEventKeeping(false);
  return designer::OpenFormText(FormText(controls, naming), "big.frm").ok;
}

// 2,000 recorded sets of one control's Left (about 50 KB of journal: never full).
void BM_RecordedPropertySet(benchmark::State& state) {
  const char* script =
      "Dim i As Variant\r\n"
      "For i = 1 To 2000\r\n"
      "  Controls(1).Left = 100\r\n"
      "Next\r\n";
  if (!SetUpRun(script, 16, Naming::Apart)) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  for (auto _ : state) {
    ExecuteScript(EditControl, EditorWindow);
    if (EngineState.ErrorFlag != 0 || JournalMissesOfRun().notRecorded != 0) {
      state.SkipWithError("the script failed or the journal filled");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

// Undo Script and Redo Script of 1,000 changes, spread over a form of
// state.range(0) controls; each replay puts 1,000 values back.
void UndoThousandChanges(benchmark::State& state, Naming naming) {
  const int controls = static_cast<int>(state.range(0));
  const std::string step = std::to_string(controls / 1000);
  const std::string script =
      "Dim i As Variant\r\nFor i = 0 To 999\r\n  Controls(i * " + step + ").Left = 15\r\nNext\r\n";
  if (!SetUpRun(script, controls, naming)) {
    state.SkipWithError("the form could not be opened");
    return;
  }
  ExecuteScript(EditControl, EditorWindow);
  if (EngineState.ErrorFlag != 0 || JournalMissesOfRun().notRecorded != 0) {
    state.SkipWithError("the script failed or the journal filled");
    return;
  }
  for (auto _ : state) ReplayJournal();
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_UndoThousandChanges(benchmark::State& state) { UndoThousandChanges(state, Naming::Apart); }
void BM_UndoThousandChangesOfOneArray(benchmark::State& state) {
  UndoThousandChanges(state, Naming::OneArray);
}

}  // namespace

BENCHMARK(BM_RecordedPropertySet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoThousandChanges)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoThousandChangesOfOneArray)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
