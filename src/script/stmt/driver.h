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
