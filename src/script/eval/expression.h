// The expression evaluator.
#pragma once

#include <string_view>

#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"

[[nodiscard]] ValueKind EvaluateExpression();
// While a run remembers its tokens, its expressions of numbers and variables
// are remembered too, by position, as the steps they compute; a new run starts
// with none.
void RememberExpressions();
void ForgetExpressions();
bool IsComparisonToken(Token t);
int CompareNumbers(double left, double right, Token op);
int CompareTexts(std::string_view left, std::string_view right, Token op);
[[nodiscard]] ValueKind EvalControlIs();
