// The expression evaluator.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "script/compiled/expressions.h"
#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"
#include "script/state.h"

// The kind alone is returned, as in ReadProperty, where the value itself goes to CurrentValue;
// nodiscard keeps a caller from overlooking KindFailed.
[[nodiscard]] ValueKind EvaluateExpression();
bool IsComparisonToken(Token t);
int CompareNumbers(double left, double right, Token op);
int CompareTexts(std::string_view left, std::string_view right, Token op);
[[nodiscard]] ValueKind EvalControlIs();
