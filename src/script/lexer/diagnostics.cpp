// STUB: replaced by the interpreter spine work.
#include "script/lexer/diagnostics.h"
void ReportError(const char*) {}
