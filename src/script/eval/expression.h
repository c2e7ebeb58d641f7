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
// A statement at the reader, nothing pushed back, that the run remembers
// whole once it remembers what it needs of it: "v = expression", v a Variant
// variable, once its name, its = and its expression are remembered; or an If
// whose condition is. Its number, else -1.
enum class StatementKind : std::uint8_t { Assignment, If };
[[nodiscard]] int RememberedStatementAt();
[[nodiscard]] StatementKind RememberedStatementKind(int statement);
// Its first word, as reading it writes it: the reader behind it (for an If,
// where the condition starts), and an assignment's name in the token fields.
void TakeStatementName(int statement);
// An assignment's = and expression, evaluated and stored by their steps, up
// to and with the statement's end, as dispatching it leaves the reader; false,
// having touched nothing, when they must be read as always.
[[nodiscard]] bool TakeStatementRest(int statement);
// Where an If whose condition was false ended, once seen, with the EndKind it
// left (0: as it was), when the If ran nothing but its condition on the way.
[[nodiscard]] bool RememberedFalseIfEnd(int statement, std::uint16_t& end, std::int16_t& endKind);
void RememberFalseIfEnd(int statement, std::uint16_t end, std::int16_t endKind);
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
