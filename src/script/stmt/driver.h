// The run driver and the statement dispatcher.
#pragma once

#include <atomic>

#include "script/lexer/tokens.h"

void ExecuteScript();
void RunStatements();
void DispatchStatement(Token first, bool checkEnd);

// A hook polled with the stop keys: returns true to stop the run as the stop
// keys do (the batch runner's --timeout and Ctrl+C, the fuzzers' pass budget).
using StopRequestHook = bool (*)();
void SetStopRequestHook(StopRequestHook hook);

// What PollStopKeys looks at: the asynchronous down state of Ctrl and Shift,
// and the hook.
struct StopWatch {
  const std::atomic<bool>* control;
  const std::atomic<bool>* shift;
  StopRequestHook hook;
};
extern StopWatch StopKeys;
// Ends the run quietly, as the stop keys do; returns true.
bool StopRun();

// Ctrl and Shift held together (or the hook) end the run quietly. Polled on
// every statement and every loop pass, so it costs two loads when nothing stops.
inline bool PollStopKeys() {
  const StopWatch& w = StopKeys;
  if (w.control->load(std::memory_order_relaxed) && w.shift->load(std::memory_order_relaxed)) return StopRun();
  if (w.hook != nullptr && w.hook()) return StopRun();
  return false;
}

// A script nested deeper than the levels of script/limits.h is refused with this message.
inline constexpr const char* OutOfStackMessage = "Out of stack space";
