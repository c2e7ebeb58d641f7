// STUB: replaced by the loops work.
#include "script/stmt/loops.h"
#include "script/lexer/diagnostics.h"
void RunWhile() { ReportError("Syntax error"); }
void RunDo() { ReportError("Syntax error"); }
void RunFor() { ReportError("Syntax error"); }
void RunExit() { ReportError("Syntax error"); }
void RunOptionCompare() { ReportError("Syntax error"); }
