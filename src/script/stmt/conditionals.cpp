// STUB: replaced by the conditionals work.
#include "script/stmt/conditionals.h"
#include "script/lexer/diagnostics.h"
void RunIf() { ReportError("Syntax error"); }
void RunLineBranch(bool) {}
void RunBlock(bool) {}
ValueKind EvaluateTypeOf() { ReportError("Syntax error"); return KindFailed; }
void RunSelectCase() { ReportError("Syntax error"); }
