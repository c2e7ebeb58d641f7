// The run driver and the statement dispatcher.
#pragma once

#include "script/lexer/tokens.h"

void ExecuteScript();
void RunStatements();
void DispatchStatement(Token first, bool checkEnd);
bool PollStopKeys();

// A hook polled with the stop keys: returns true to stop the run as the stop
// keys do (the batch runner's --timeout and Ctrl+C, the fuzzers' pass budget).
using StopRequestHook = bool (*)();
void SetStopRequestHook(StopRequestHook hook);

// Nesting limits: statements inside block statements, and expressions inside
// parentheses, unary operators and argument lists, run as nested calls. A
// script nested deeper than this is refused with OutOfStackMessage instead of
// overflowing the host thread's stack.
inline constexpr int MaxNestingDepth = 256;
inline constexpr const char* OutOfStackMessage = "Out of stack space";
