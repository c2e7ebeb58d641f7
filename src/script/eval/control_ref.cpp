// STUB: replaced by the control references work.
#include "script/eval/control_ref.h"
#include "script/lexer/diagnostics.h"
Token ResolveControlRef(const char*, bool) { ReportError("Syntax error"); return TokFailed; }
