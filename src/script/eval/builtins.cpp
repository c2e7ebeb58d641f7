// STUB: replaced by the built-ins work.
#include "script/eval/builtins.h"
#include "script/lexer/diagnostics.h"
InputBoxRequestRecord InputBoxRequest;
ValueKind CallNumericFunction(Token) { ReportError("Illegal expression"); return KindFailed; }
ValueKind CallTextFunction(Token) { ReportError("Illegal expression"); return KindFailed; }
ValueKind CallMsgBox(bool) { ReportError("Illegal expression"); return KindFailed; }
ValueKind CallInputBox() { ReportError("Illegal expression"); return KindFailed; }
ValueKind CallIsSelected() { ReportError("Illegal expression"); return KindFailed; }
ValueKind CallIsNumeric() { ReportError("Illegal expression"); return KindFailed; }
BOOL INPUTBOXWNDPROC(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
