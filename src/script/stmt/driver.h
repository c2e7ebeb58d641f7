// The run driver and the statement dispatcher.
#pragma once

#include "platform/platform.h"
#include "script/lexer/tokens.h"
#include "script/state.h"

// Runs the text of editControl; owner owns the run's dialogs (InputBox).
void ExecuteScript(HWND editControl, HWND owner);
void RunStatements();
void DispatchStatement(Token first, bool checkEnd);
// The word that closes the block of the statement `first` starts, by the
// statement table: Wend, Loop, Next; 0 for any other statement.
[[nodiscard]] Token StatementCloser(Token first);

// Statements of a body that the run remembers whole are run without reading
// them: one, at the reader, nothing pushed back, exactly as reading its first
// token and dispatching it would; false, nothing done, when there is none.
bool RunRememberedStatement();
// The rest of remembered statement number `statement`, its first word taken
// and the stop keys polled: as dispatching it runs it.
void RunRememberedStatementRest(int statement);
// The same for a statement of the first block of an If whose condition,
// started at conditionAt, was true; then the rest of the If.
void RunRememberedBlockStatementRest(int statement, std::uint16_t conditionAt);
// The same for a statement of an If's Else block.
void RunRememberedElseStatementRest(int statement);
// The same for a statement of the block of the case that ran of a Select Case.
void RunRememberedCaseStatementRest(int statement);
// Every such statement at the reader, one after another; false once one of
// them reported an error, stopped the run or made an Exit request, which the
// body then takes as it takes them behind any statement.
inline bool RunRememberedStatements() {
  while (RunRememberedStatement())
    if (EngineState.ErrorFlag != 0 || EngineState.ExitRequest != 0) return false;
  return true;
}

// A hook polled with the stop keys: returns true to stop the run as the stop
// keys do (the batch runner's --timeout and Ctrl+C, the fuzzers' pass budget).
// With a gate, the hook is polled only while the gate is open.
void SetStopRequestHook(StopRequestHook hook, const std::atomic<bool>* gate = nullptr);

// Ends the run quietly, as the stop keys do; returns true.
bool StopRun();

// Ctrl and Shift held together (or the hook) end the run quietly. Polled on
// every statement and every loop pass, so it costs two loads when nothing stops.
// StopKeysSay is the poll alone, for a caller that puts the reader in place
// before it stops the run.
inline bool StopKeysSay() {
  const StopWatch& w = StopKeys;
  if (w.control->load(std::memory_order_relaxed) && w.shift->load(std::memory_order_relaxed)) return true;
  return w.hook != nullptr && (w.gate == nullptr || w.gate->load(std::memory_order_relaxed)) && w.hook();
}
inline bool PollStopKeys() { return StopKeysSay() && StopRun(); }
