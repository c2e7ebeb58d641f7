// STUB: replaced by the property assignment work.
#include "script/stmt/assign_property.h"
#include "script/lexer/diagnostics.h"
void AssignProperty() { ReportError("Syntax error"); }
