// The expression evaluator.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"

[[nodiscard]] ValueKind EvaluateExpression();
// While a run remembers its tokens, its expressions of numbers and variables
// are remembered too, by position, as the steps they compute; a new run starts
// with none.
void RememberExpressions();
void ForgetExpressions();
// An assignment's "= expression" at the reader, nothing pushed back, when the
// run remembers the = and the expression behind it: evaluated by the
// expression's steps into r, the reader left behind it as reading leaves it.
// Stored: the value is already stored in Variant variable target (a text
// appended where it stands). No, having touched nothing, when it must be read.
enum class Assigned { No, Evaluated, Stored };
[[nodiscard]] Assigned TakeRememberedAssignment(int target, ValueKind& r);
// The = of an assignment was read at `at` with nothing pushed back, leaving
// the reader at behind.
void RememberAssignmentEqual(std::uint16_t at, std::uint16_t behind);
// A statement "v = expression" at the reader, nothing pushed back, v a Variant
// variable, once the run remembers its name, its = and its expression: its
// number, else -1. Taking it is dispatching it in three steps: its name token
// (TakeStatementName), then, once the stop keys were polled, the rest of it
// up to and with its end (TakeStatementRest), which is false, having touched
// nothing, when the rest must be read as always.
[[nodiscard]] int RememberedStatementAt();
void TakeStatementName(int statement);
[[nodiscard]] bool TakeStatementRest(int statement);
// Whether the expression at pos, nothing pushed back, is remembered.
[[nodiscard]] bool ExpressionRememberedAt(std::uint16_t pos);
// The expression just evaluated, whose first token was read at start and
// pushed back with the reader at afterFirst, is remembered as starting at
// start as well, if it was remembered: a caller that looks at the first token
// before it evaluates (a condition, which may be TypeOf) need not read it on
// later passes.
void RememberExpressionFrom(std::uint16_t start, std::uint16_t afterFirst);
bool IsComparisonToken(Token t);
int CompareNumbers(double left, double right, Token op);
int CompareTexts(std::string_view left, std::string_view right, Token op);
[[nodiscard]] ValueKind EvalControlIs();
