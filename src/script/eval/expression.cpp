// The expression evaluator: computes while it reads.
//
// The precedence levels, loosest first: Or, And, comparison, &, + -,
// * / \ Mod, ^, primary. EvalLevel climbs them in one routine, reading exactly
// as one routine per level would (see there). The token that stops an
// expression is left in PushedToken; a primary never stores one back. All
// values pass through CurrentValue.
#include "script/eval/expression.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "script/eval/builtins.h"
#include "script/eval/compare.h"
#include "script/eval/property.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/limits.h"
#include "script/state.h"

namespace {

inline constexpr const char* MsgIllegalOr = "Illegal \"or\" expression";
inline constexpr const char* MsgIllegalAnd = "Illegal \"and\" expression";
inline constexpr const char* MsgIllegalComparison = "Illegal comparison expression";
inline constexpr const char* MsgIllegalConcat = "Illegal \"&\" expression";
inline constexpr const char* MsgIllegalPlus = "Illegal \"+\" expression";
inline constexpr const char* MsgIllegalMinus = "Illegal \"-\" expression";
inline constexpr const char* MsgIllegalTimes = "Illegal \"*\" expression";
inline constexpr const char* MsgIllegalDivide = "Illegal \"/\" expression";
inline constexpr const char* MsgIllegalIntDivide = "Illegal \"\\\" expression";
inline constexpr const char* MsgIllegalMod = "Illegal \"%\" expression";
inline constexpr const char* MsgIllegalPower = "Illegal \"^\" expression";
inline constexpr const char* MsgDivisionByZero = "Division by zero";
inline constexpr const char* MsgIntDivisionByZero = "Integer division by zero";
inline constexpr const char* MsgModuloByZero = "Modulo by zero";
inline constexpr const char* MsgInvalidNegation = "Invalid \"-\" expression";
inline constexpr const char* MsgIllegalNot = "Illegal \"Not\" expression";
inline constexpr const char* MsgUnmatchedParen = "Unmatched \"(\"";
inline constexpr const char* MsgIllegalExpression = "Illegal expression";
inline constexpr const char* MsgControlInExpression = "Illegal use of control in expression";
inline constexpr const char* MsgInvalidControlComparison = "Invalid control comparison expression";
// A result that no double holds (beyond its range, or no real result of ^),
// and a whole-number quotient beyond the signed 32-bit range.
inline constexpr const char* MsgOverflow = "Overflow";

inline constexpr double Int32Min = -2147483648.0;
inline constexpr double Int32Max = 2147483647.0;

inline ValueKind EvalPrimary();

inline void PushBack(Token t) { EngineState.PushedToken = t; }

// The token behind an operand. Every level looks at the token the level below
// pushed back and mostly pushes it back again: that token is taken here as
// NextToken would take it, without the call.
inline Token NextOperatorToken() {
  const Token pushed = EngineState.PushedToken;
  if (pushed != 0) {
    EngineState.PushedToken = 0;
    return pushed;
  }
  return NextToken();
}

// A level's failure: the message (shown only if nothing was reported yet), the operator pushed back.
ValueKind FailLevel(const char* message, Token op) {
  ReportError(message);
  PushBack(op);
  return KindFailed;
}

// Stores an arithmetic result; a result that is not a finite double fails as "Overflow".
bool StoreArithmetic(double x, Token op) {
  if (!std::isfinite(x)) {
    FailLevel(MsgOverflow, op);
    return false;
  }
  SetCurrentNumber(x);
  return true;
}

// A whole number truncated towards zero, when it lies in the signed 32-bit range.
bool TruncateToInt32(double q, std::int32_t& out) {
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

const char* OperatorMessage(Token op) {
  switch (op) {
    case KwOr: return MsgIllegalOr;
    case KwAnd: return MsgIllegalAnd;
    case TokConcat: return MsgIllegalConcat;
    case TokPlus: return MsgIllegalPlus;
    case TokMinus: return MsgIllegalMinus;
    case TokTimes: return MsgIllegalTimes;
    case TokDivide: return MsgIllegalDivide;
    case TokIntDivide: return MsgIllegalIntDivide;
    case KwMod: return MsgIllegalMod;
    case TokPower: return MsgIllegalPower;
    default: return MsgIllegalComparison;
  }
}

// left Mod right for whole numbers below 2^31 in size whose remainder is not
// 0: the integer remainder, which is exactly what the general rule below
// gives them. Its quotient is never rounded across a whole number (the
// rounding error stays below 1 / |right|), the fraction q - i is exact, and
// the remainder it is multiplied back to lies within 2^-21 of the integer one.
// A remainder of 0 keeps the general rule, which decides the sign of the zero.
inline bool WholeRemainder(double left, double right, double& result) {
  constexpr double Bound = 2147483648.0;
  if (!(left > -Bound && left < Bound && right > -Bound && right < Bound)) return false;
  const auto a = static_cast<std::int64_t>(left);
  const auto b = static_cast<std::int64_t>(right);
  if (static_cast<double>(a) != left || static_cast<double>(b) != right || b == 0) return false;
  const std::int64_t r = a % b;
  if (r == 0) return false;
  result = static_cast<double>(r);
  return true;
}

// Whether left op right holds for two numbers.
inline bool NumbersHold(double left, double right, Token op) {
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

// The value of left op right for the operators of the multiplying level.
ValueKind ApplyMulDiv(double left, double right, Token t) {
  double result = 0;
  if (t == TokTimes) {
    result = left * right;
  } else if (t == TokDivide) {
    if (right == 0) return FailLevel(MsgDivisionByZero, t);
    result = left / right;
  } else if (t == TokIntDivide) {
    if (right == 0) return FailLevel(MsgIntDivisionByZero, t);
    const double divisor = RoundHalfAway(right);
    // A divisor that rounds to 0 divides by zero just as well.
    if (divisor == 0) return FailLevel(MsgIntDivisionByZero, t);
    std::int32_t q = 0;
    if (!TruncateToInt32(RoundHalfAway(left) / divisor, q)) return FailLevel(MsgOverflow, t);
    result = q;
  } else {
    if (right == 0) return FailLevel(MsgModuloByZero, t);
    if (WholeRemainder(left, right, result)) return StoreArithmetic(result, t) ? KindNumber : KindFailed;
    const double q = left / right;
    std::int32_t i = 0;
    if (!TruncateToInt32(q, i)) return FailLevel(MsgOverflow, t);
    const double m = RoundHalfAway((q - i) * right);
    // A remainder that rounds to the divisor's size, on either side of zero,
    // is a whole divisor more: nothing remains.
    result = (std::fabs(m) == std::fabs(right)) ? 0 : m;
  }
  return StoreArithmetic(result, t) ? KindNumber : KindFailed;
}

ValueKind EvalLevel(int minLevel);
inline ValueKind EvalOperand(int level);

// & and its right operand: the joined texts, kind by the number test.
[[gnu::noinline]] ValueKind ApplyConcat(Token t) {
  // The left text is taken over, not copied: the right operand sets its own
  // value before anything reads the current text again.
  static_cast<void>(CurrentValue.Text());
  std::string joined = std::move(CurrentValue.MutableText());
  if (EvalOperand(LevelConcat) == KindFailed) return FailLevel(MsgIllegalConcat, t);
  // The joined text is kept whole, however long: nothing is cut silently.
  joined += CurrentValue.Text();
  CurrentValue.MutableText() = std::move(joined);
  return ClassifyCurrentText();
}

// A comparison and its right operand: numbers when both are numbers, else texts; -1 or 0.
[[gnu::noinline]] ValueKind ApplyComparison(ValueKind r, Token t) {
  // The left text matters only when one side is not a number; a number whose
  // text is not written out yet keeps just the number.
  const double leftNumber = CurrentValue.number;
  const bool leftPending = CurrentValue.TextPending();
  std::string leftText;
  if (!leftPending) leftText = CurrentValue.Text();
  const ValueKind r2 = EvalOperand(LevelComparison);
  if (r2 == KindFailed) return FailLevel(MsgIllegalComparison, t);
  int holds = 0;
  if (r == KindNumber && r2 == KindNumber) {
    holds = NumbersHold(leftNumber, CurrentValue.number, t) ? 1 : 0;
  } else {
    if (leftPending) FormatNumber(leftNumber, leftText);
    holds = CompareTexts(leftText, CurrentValue.Text(), t);
  }
  SetCurrentNumber(holds ? -1 : 0);
  return KindNumber;
}

// The operand at minLevel and every operator from that level up, evaluated
// left to right: what one routine per level, each calling the next tighter
// one for its operands, computes.
//
// That nesting of routines is followed exactly, and two of its properties are
// kept explicitly. A level that works on numbers hands a text back without
// reading on, so a text is only ever followed by & or a comparison; and once
// an operator of some level has been applied, only operators of that level or
// looser can follow (the tighter levels have returned). Every token is read in
// the same order as by that nesting, so reports and side effects come in the
// same order too.
//
// Climb goes on from an operand already read, at minLevel and up; EvalLevel
// reads that operand first.
ValueKind Climb(int minLevel, ValueKind r) {
  int maxLevel = LevelPower;
  for (;;) {
    if (r == KindFailed) return r;
    // A text is looked at only by & and the comparisons.
    if (r != KindNumber && minLevel > LevelConcat) return r;
    const Token t = NextOperatorToken();
    const int level = OperatorLevel(t);
    if (level < minLevel || level > maxLevel ||
        (r != KindNumber && level != LevelConcat && level != LevelComparison)) {
      PushBack(t);
      return r;
    }
    maxLevel = level;
    if (level == LevelConcat) {
      r = ApplyConcat(t);
      continue;
    }
    if (level == LevelComparison) {
      r = ApplyComparison(r, t);
      continue;
    }
    const double left = CurrentValue.number;
    const ValueKind right = EvalOperand(level);
    if (right != KindNumber) return FailLevel(OperatorMessage(t), t);
    const double x = CurrentValue.number;
    switch (level) {
      case LevelOr: SetCurrentNumber((left != 0 || x != 0) ? 1 : 0); break;
      case LevelAnd: SetCurrentNumber((left != 0 && x != 0) ? 1 : 0); break;
      case LevelAddSub:
        if (!StoreArithmetic(t == TokPlus ? left + x : left - x, t)) return KindFailed;
        break;
      case LevelMulDiv:
        if (ApplyMulDiv(left, x, t) == KindFailed) return KindFailed;
        break;
      default:
        if (!StoreArithmetic(std::pow(left, x), t)) return KindFailed;
        break;
    }
    r = KindNumber;
  }
}

ValueKind EvalLevel(int minLevel) { return Climb(minLevel, EvalPrimary()); }

// The right operand of an operator at level: EvalLevel(level + 1), and for the
// tightest level a primary alone, so that nothing behind it is read before the
// power is computed. Most operands are a primary followed by an operator that
// binds no tighter (or by the end of the expression): that token is read and
// pushed back here, exactly as the level above would read it, and the climb
// is not entered at all.
[[gnu::always_inline]] inline ValueKind EvalOperand(int level) {
  const ValueKind r = EvalPrimary();
  if (level == LevelPower || r == KindFailed) return r;
  if (r != KindNumber && level + 1 > LevelConcat) return r;
  const Token t = NextOperatorToken();
  PushBack(t);
  if (OperatorLevel(t) <= level) return r;
  return Climb(level + 1, r);
}

// Primary := literal | True | False | "(" expr ")" | "-" expr | "Not" expr | variable | control | property |
// function.
ValueKind EvalPrimaryToken(Token t);

// A primary: the plain operands, numbers and Variant variables, are taken here
// at once; everything else by its token below.
inline ValueKind EvalPrimary() {
  const Token t = NextToken();
  if (t == TokNumber) {
    SetCurrentNumber(EngineState.TokenNumber);
    return KindNumber;
  }
  if (t == TokVariable && EngineState.VariableKind == 1) {
    const int index = EngineState.VariableIndex;
    if (index >= 0 && static_cast<std::size_t>(index) < VariableTable.variants.size())
      return ReadVariantVariable(index);
  }
  return EvalPrimaryToken(t);
}

[[gnu::noinline]] ValueKind EvalPrimaryToken(Token t) {
  switch (t) {
    case TokNumber: SetCurrentNumber(EngineState.TokenNumber); return KindNumber;
    case TokString: return SetCurrentText(EngineState.TokenText);
    case KwTrue: SetCurrentNumber(-1); return KindNumber;
    case KwFalse: SetCurrentNumber(0); return KindNumber;
    case TokLParen: {
      const ValueKind r = EvaluateExpression();
      if (r == KindFailed) return r;
      if (NextToken() != TokRParen) {
        ReportError(MsgUnmatchedParen);
        return KindFailed;
      }
      return r;
    }
    case TokMinus: {
      // The operand reaches to the end of the expression: -2 + 3 is -5.
      const ValueKind r = EvaluateExpression();
      if (r == KindFailed) return r;
      if (r != KindNumber) {
        ReportError(MsgInvalidNegation);
        return KindFailed;
      }
      SetCurrentNumber(-CurrentValue.number);
      return KindNumber;
    }
    case KwNot: {
      const ValueKind r = EvaluateExpression();
      if (r == KindFailed) return r;
      if (r != KindNumber) {
        ReportError(MsgIllegalNot);
        return KindFailed;
      }
      SetCurrentNumber(CurrentValue.number == 0 ? 1 : 0);
      return KindNumber;
    }
    case TokVariable: {
      if (EngineState.VariableKind == 2) return EvalControlIs();
      const int index = EngineState.VariableIndex;
      if (index < 0 || static_cast<std::size_t>(index) >= VariableTable.variants.size()) {
        ReportError(MsgIllegalExpression);
        return KindFailed;
      }
      return ReadVariantVariable(index);
    }
    case TokControl: return EvalControlIs();
    case TokProperty: return ReadProperty();
    case KwInt:
    case KwFix:
    case KwRound:
    case KwAbs:
    case KwSgn:
    case KwRGB: return CallNumericFunction(t);
    case KwLen:
    case KwMid:
    case KwLeft:
    case KwRight:
    case KwTrim:
    case KwLTrim:
    case KwRTrim: return CallTextFunction(t);
    case KwMsgBox: return CallMsgBox(true);
    case KwInputBox: return CallInputBox();
    case KwIsSelected: return CallIsSelected();
    case KwIsNumeric: return CallIsNumeric();
    default: ReportError(MsgIllegalExpression); return KindFailed;
  }
}

}  // namespace

// Expression := Or. A reported error anywhere inside fails the whole expression.
ValueKind EvaluateExpression() {
  // Parentheses, unary operators and argument lists nest through here.
  int& depth = EngineState.ExpressionDepth;
  if (depth >= MaxExpressionNesting) {
    ReportError(OutOfStackMessage);
    return KindFailed;
  }
  ++depth;
  const ValueKind r = EvalLevel(LevelOr);
  --depth;
  // A lexical error met while looking for the next operator (a stray '%', an
  // open string) leaves a complete value behind; it must not be used as if the
  // expression had succeeded.
  if (EngineState.ErrorFlag != 0) return KindFailed;
  return r;
}

// The six comparison operators.
bool IsComparisonToken(Token t) { return t >= TokEqual && t <= TokNotEqual; }

// 1 when left op right holds for two numbers, else 0.
int CompareNumbers(double left, double right, Token op) { return NumbersHold(left, right, op) ? 1 : 0; }

// 1 when left op right holds for two texts: bytes as unsigned under Binary,
// letter case aside under Text (the letters of the texts' code page).
int CompareTexts(std::string_view left, std::string_view right, Token op) {
  int sign = 0;
  if (EngineState.CompareMode == 1) {
    const int c = left.compare(right);
    sign = (c > 0) - (c < 0);
  } else {
    sign = CompareTextNoCase(left, right);
  }
  switch (op) {
    case TokEqual: return sign == 0;
    case TokNotEqual: return sign != 0;
    case TokLess: return sign < 0;
    case TokLessEqual: return sign <= 0;
    case TokGreater: return sign > 0;
    case TokGreaterEqual: return sign >= 0;
    default: return 0;
  }
}

// A form or control as operand: only "a Is b" gives a value, 1 for the same handle, else 0.
ValueKind EvalControlIs() {
  const ControlRef kept = EngineState.CurrentControl;
  if (NextToken() != KwIs) {
    ReportError(MsgControlInExpression);
    return KindFailed;
  }
  const Token t = NextToken();
  if (t != TokControl && !(t == TokVariable && EngineState.VariableKind == 2)) {
    ReportError(MsgInvalidControlComparison);
    return KindFailed;
  }
  SetCurrentNumber(kept == EngineState.CurrentControl ? 1 : 0);
  return KindNumber;
}
