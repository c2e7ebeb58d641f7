// The arithmetic and the comparisons of numbers, as the language defines
// them: what the evaluator computes while it reads, and what the compiled
// steps of an expression compute (script/compiled/expressions.cpp), one set
// of functions for both.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"

inline constexpr const char* MsgDivisionByZero = "Division by zero";
inline constexpr const char* MsgIntDivisionByZero = "Integer division by zero";
inline constexpr const char* MsgModuloByZero = "Modulo by zero";
// A result that no double holds (beyond its range, or no real result of ^),
// and a whole-number quotient beyond the signed 32-bit range.
inline constexpr const char* MsgOverflow = "Overflow";

inline constexpr double Int32Min = -2147483648.0;
inline constexpr double Int32Max = 2147483647.0;

// A whole number truncated towards zero, when it lies in the signed 32-bit range.
inline bool TruncateToInt32(double q, std::int32_t& out) {
  if (!std::isfinite(q)) return false;
  const double t = std::trunc(q);
  if (t < Int32Min || t > Int32Max) return false;
  out = static_cast<std::int32_t>(t);
  return true;
}

// The precedence levels, loosest first. Or and And work on numbers and give 1
// or 0; a comparison compares numbers when both sides are numbers, else texts,
// and gives -1 or 0; & joins texts; the arithmetic levels work on numbers.
enum Level : int {
  LevelNone = 0,
  LevelOr = 1,
  LevelAnd = 2,
  LevelComparison = 3,
  LevelConcat = 4,
  LevelAddSub = 5,
  LevelMulDiv = 6,
  LevelPower = 7,
};

constexpr std::array<std::int8_t, 256> MakeOperatorLevels() {
  std::array<std::int8_t, 256> levels{};
  levels[KwOr] = LevelOr;
  levels[KwAnd] = LevelAnd;
  for (Token t = TokEqual; t <= TokNotEqual; ++t) levels[static_cast<std::size_t>(t)] = LevelComparison;
  levels[TokConcat] = LevelConcat;
  levels[TokPlus] = LevelAddSub;
  levels[TokMinus] = LevelAddSub;
  levels[TokTimes] = LevelMulDiv;
  levels[TokDivide] = LevelMulDiv;
  levels[TokIntDivide] = LevelMulDiv;
  levels[KwMod] = LevelMulDiv;
  levels[TokPower] = LevelPower;
  return levels;
}
inline constexpr std::array<std::int8_t, 256> OperatorLevels = MakeOperatorLevels();
static_assert(TokRParen < 256 && KwCount_ < 256, "every operator token indexes the level table");

// The level of an infix operator, LevelNone for any other token.
inline int OperatorLevel(Token t) {
  if (static_cast<std::uint16_t>(t) >= 256) return LevelNone;
  return OperatorLevels[static_cast<std::size_t>(t)];
}

// left Mod right for whole numbers below 2^31 in size whose remainder is not
// 0: the integer remainder, which is exactly what the general rule below
// gives them. Its quotient is never rounded across a whole number (the
// rounding error stays below 1 / |right|), the fraction q - i is exact, and
// the remainder it is multiplied back to lies within 2^-21 of the integer one.
// A remainder of 0 is a zero of the divisor's sign, as the general rule
// gives it: the quotient is a whole number, exact, so the fraction q - i is
// +0, and +0 times the divisor has the divisor's sign. A left operand of 0
// keeps the general rule, whose quotient is a zero of either sign.
[[gnu::always_inline]] inline bool WholeRemainder(double left, double right, double& result) {
  constexpr double Bound = 2147483648.0;
  if (!(left > -Bound && left < Bound && right > -Bound && right < Bound)) return false;
  // Both lie strictly inside the signed 32-bit range, so the narrower (and
  // faster) division cannot overflow.
  const auto a = static_cast<std::int32_t>(left);
  const auto b = static_cast<std::int32_t>(right);
  if (static_cast<double>(a) != left || static_cast<double>(b) != right || b == 0) return false;
  const std::int32_t r = a % b;
  if (r == 0) {
    if (a == 0) return false;
    result = b > 0 ? 0.0 : -0.0;
    return true;
  }
  result = static_cast<double>(r);
  return true;
}

// Whether left op right holds for two numbers.
[[gnu::always_inline]] inline bool NumbersHold(double left, double right, Token op) {
  switch (op) {
    case TokEqual: return left == right;
    case TokNotEqual: return left != right;
    case TokLess: return left < right;
    case TokLessEqual: return left <= right;
    case TokGreater: return left > right;
    case TokGreaterEqual: return left >= right;
    default: return false;
  }
}

// The value of left op right for the operators of the multiplying level, or
// the message its failure is reported with.
[[gnu::noinline]] inline const char* MulDivResult(double left, double right, Token t, double& result) {
  if (t == TokTimes) {
    result = left * right;
  } else if (t == TokDivide) {
    if (right == 0) return MsgDivisionByZero;
    result = left / right;
  } else if (t == TokIntDivide) {
    if (right == 0) return MsgIntDivisionByZero;
    const double divisor = RoundHalfAway(right);
    // A divisor that rounds to 0 divides by zero just as well.
    if (divisor == 0) return MsgIntDivisionByZero;
    std::int32_t q = 0;
    if (!TruncateToInt32(RoundHalfAway(left) / divisor, q)) return MsgOverflow;
    result = q;
  } else {
    if (right == 0) return MsgModuloByZero;
    if (WholeRemainder(left, right, result)) return nullptr;
    const double q = left / right;
    std::int32_t i = 0;
    if (!TruncateToInt32(q, i)) return MsgOverflow;
    const double m = RoundHalfAway((q - i) * right);
    // A remainder that rounds to the divisor's size, on either side of zero,
    // is a whole divisor more: nothing remains.
    result = (std::fabs(m) == std::fabs(right)) ? 0 : m;
  }
  return nullptr;
}

// The value of left op x for an operator of a level that works on numbers
// (Or, And, the arithmetic levels), or the message its failure is reported
// with: a result that is not a finite double is "Overflow".
[[gnu::always_inline]] inline const char* NumericResult(int level, Token t, double left, double x,
                                                        double& result) {
  switch (level) {
    case LevelOr: result = (left != 0 || x != 0) ? 1 : 0; return nullptr;
    case LevelAnd: result = (left != 0 && x != 0) ? 1 : 0; return nullptr;
    case LevelAddSub: result = t == TokPlus ? left + x : left - x; break;
    case LevelMulDiv: {
      if (t == TokTimes) {
        result = left * x;
        break;
      }
      // The remainder of whole numbers, as MulDivResult takes it, without the call.
      if (t == KwMod && x != 0 && WholeRemainder(left, x, result)) return nullptr;
      const char* failure = MulDivResult(left, x, t, result);
      if (failure != nullptr) return failure;
      break;
    }
    default: result = std::pow(left, x); break;
  }
  return std::isfinite(result) ? nullptr : MsgOverflow;
}
