// How deep a script may nest. Statements inside block statements and
// expressions inside parentheses, unary operators and argument lists run as
// nested calls on the host thread's stack; a script nested deeper than these
// levels is refused with "Out of stack space" instead of overflowing it.
#pragma once

#include <cstddef>

// Levels of expressions: the whole expression is level 1; every parenthesis,
// negation, Not, argument list and index opens one more level.
inline constexpr int MaxExpressionNesting = 256;

// Levels of statements: a statement outside any block is level 1; a statement
// in the body of a block statement, or in a branch of a single-line If, stands
// one level deeper than the statement that holds it.
inline constexpr int MaxBlockNesting = 256;

// The longest text a join (&) makes: 65535 characters, the most a counted
// text of the host holds, so that any property text a form can keep is joined
// and written back whole (a text read from a property is never cut, whatever
// its length). A join that would make a longer text is refused with "String
// too long" rather than growing until memory runs out.
inline constexpr std::size_t MaxRunTextLength = 65535;
