// STUB: replaced by the interpreter spine work.
#include "script/stmt/driver.h"
void ExecuteScript() {}
void RunStatements() {}
void DispatchStatement(Token, bool) {}
bool PollStopKeys() { return false; }
void SetStopRequestHook(StopRequestHook) {}
