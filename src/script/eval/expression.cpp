// STUB: replaced by the interpreter spine work.
#include "script/eval/expression.h"
ValueKind EvaluateExpression() { return KindFailed; }
bool IsComparisonToken(Token t) { return t >= TokEqual && t <= TokNotEqual; }
int CompareNumbers(double, double, Token) { return 0; }
int CompareTexts(std::string_view, std::string_view, Token) { return 0; }
ValueKind EvalControlIs() { return KindFailed; }
