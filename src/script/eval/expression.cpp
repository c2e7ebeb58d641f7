// The expression evaluator: a recursive descent that computes while it reads.
//
// One routine per precedence level, loosest first: Or, And, comparison, &,
// + -, * / \ Mod, ^, primary. Every infix level leaves the token that stopped
// it in PushedToken; the primary level never stores one back. All values pass
// through CurrentValue.
#include "script/eval/expression.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "script/eval/builtins.h"
#include "script/eval/property.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/stmt/driver.h"
#include "script/stmt/engine_state.h"
#include "script/stmt/variables.h"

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

ValueKind EvalAnd();
ValueKind EvalComparison();
ValueKind EvalConcat();
ValueKind EvalAddSub();
ValueKind EvalMulDiv();
ValueKind EvalPower();
ValueKind EvalPrimary();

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

// Or := And { "Or" And } on numbers, giving 1 or 0.
ValueKind EvalOrLevel() {
  ValueKind r = EvalAnd();
  for (;;) {
    if (r != KindNumber) return r;
    const Token t = NextOperatorToken();
    if (t != KwOr) {
      PushBack(t);
      return r;
    }
    const double left = CurrentValue.number;
    if (EvalAnd() != KindNumber) return FailLevel(MsgIllegalOr, t);
    SetCurrentNumber((left != 0 || CurrentValue.number != 0) ? 1 : 0);
  }
}

// And := Comparison { "And" Comparison } on numbers, giving 1 or 0.
ValueKind EvalAnd() {
  ValueKind r = EvalComparison();
  for (;;) {
    if (r != KindNumber) return r;
    const Token t = NextOperatorToken();
    if (t != KwAnd) {
      PushBack(t);
      return r;
    }
    const double left = CurrentValue.number;
    if (EvalComparison() != KindNumber) return FailLevel(MsgIllegalAnd, t);
    SetCurrentNumber((left != 0 && CurrentValue.number != 0) ? 1 : 0);
  }
}

// Comparison := Concat { op Concat }: numbers when both are numbers, else texts; -1 or 0.
ValueKind EvalComparison() {
  ValueKind r = EvalConcat();
  for (;;) {
    if (r == KindFailed) return r;
    const Token t = NextOperatorToken();
    if (!IsComparisonToken(t)) {
      PushBack(t);
      return r;
    }
    const double leftNumber = CurrentValue.number;
    const std::string leftText = CurrentValue.text;
    const ValueKind r2 = EvalConcat();
    if (r2 == KindFailed) return FailLevel(MsgIllegalComparison, t);
    const int holds = (r == KindNumber && r2 == KindNumber) ? CompareNumbers(leftNumber, CurrentValue.number, t)
                                                           : CompareTexts(leftText, CurrentValue.text, t);
    SetCurrentNumber(holds ? -1 : 0);
    r = KindNumber;
  }
}

// Concat := AddSub { "&" AddSub }: the joined texts, kind by the number test.
ValueKind EvalConcat() {
  ValueKind r = EvalAddSub();
  for (;;) {
    if (r == KindFailed) return r;
    const Token t = NextOperatorToken();
    if (t != TokConcat) {
      PushBack(t);
      return r;
    }
    // The left text is taken over, not copied: the right operand sets its own
    // value before anything reads the current text again.
    std::string joined;
    joined.swap(CurrentValue.text);
    if (EvalAddSub() == KindFailed) return FailLevel(MsgIllegalConcat, t);
    // The joined text is kept whole, however long: nothing is cut silently.
    joined += CurrentValue.text;
    CurrentValue.text.swap(joined);
    r = SetCurrentText(CurrentValue.text);
  }
}

// AddSub := MulDiv { ("+" | "-") MulDiv } on numbers.
ValueKind EvalAddSub() {
  ValueKind r = EvalMulDiv();
  for (;;) {
    if (r != KindNumber) return r;
    const Token t = NextOperatorToken();
    if (t != TokPlus && t != TokMinus) {
      PushBack(t);
      return r;
    }
    const double left = CurrentValue.number;
    if (EvalMulDiv() != KindNumber) return FailLevel(t == TokPlus ? MsgIllegalPlus : MsgIllegalMinus, t);
    const double right = CurrentValue.number;
    if (!StoreArithmetic(t == TokPlus ? left + right : left - right, t)) return KindFailed;
  }
}

// MulDiv := Power { ("*" | "/" | "\" | "Mod") Power } on numbers.
ValueKind EvalMulDiv() {
  ValueKind r = EvalPower();
  for (;;) {
    if (r != KindNumber) return r;
    const Token t = NextOperatorToken();
    if (t != TokTimes && t != TokDivide && t != TokIntDivide && t != KwMod) {
      PushBack(t);
      return r;
    }
    const double left = CurrentValue.number;
    if (EvalPower() != KindNumber) {
      const char* message = t == TokTimes ? MsgIllegalTimes
                            : t == TokDivide ? MsgIllegalDivide
                            : t == TokIntDivide ? MsgIllegalIntDivide
                                                : MsgIllegalMod;
      return FailLevel(message, t);
    }
    const double right = CurrentValue.number;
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
      const double q = left / right;
      std::int32_t i = 0;
      if (!TruncateToInt32(q, i)) return FailLevel(MsgOverflow, t);
      const double m = RoundHalfAway((q - i) * right);
      result = (m == right) ? 0 : m;
    }
    if (!StoreArithmetic(result, t)) return KindFailed;
  }
}

// Power := Primary { "^" Primary } on numbers.
ValueKind EvalPower() {
  ValueKind r = EvalPrimary();
  for (;;) {
    if (r != KindNumber) return r;
    const Token t = NextOperatorToken();
    if (t != TokPower) {
      PushBack(t);
      return r;
    }
    const double left = CurrentValue.number;
    if (EvalPrimary() != KindNumber) return FailLevel(MsgIllegalPower, t);
    if (!StoreArithmetic(std::pow(left, CurrentValue.number), t)) return KindFailed;
  }
}

// Primary := literal | True | False | "(" expr ")" | "-" expr | "Not" expr | variable | control | property | function.
ValueKind EvalPrimary() {
  const Token t = NextToken();
  switch (t) {
    case TokNumber:
      SetCurrentNumber(EngineState.TokenNumber);
      return KindNumber;
    case TokString:
      return SetCurrentText(EngineState.TokenText);
    case KwTrue:
      SetCurrentNumber(-1);
      return KindNumber;
    case KwFalse:
      SetCurrentNumber(0);
      return KindNumber;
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
      return SetCurrentText(VariableTable.variants[static_cast<std::size_t>(index)].text);
    }
    case TokControl:
      return EvalControlIs();
    case TokProperty:
      return ReadProperty();
    case KwInt:
    case KwFix:
    case KwRound:
    case KwAbs:
    case KwSgn:
    case KwRGB:
      return CallNumericFunction(t);
    case KwLen:
    case KwMid:
    case KwLeft:
    case KwRight:
    case KwTrim:
    case KwLTrim:
    case KwRTrim:
      return CallTextFunction(t);
    case KwMsgBox:
      return CallMsgBox(true);
    case KwInputBox:
      return CallInputBox();
    case KwIsSelected:
      return CallIsSelected();
    case KwIsNumeric:
      return CallIsNumeric();
    default:
      ReportError(MsgIllegalExpression);
      return KindFailed;
  }
}

// ASCII lower case for the text comparison mode.
inline int LowerByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

// Expression := Or. A reported error anywhere inside fails the whole expression.
ValueKind EvaluateExpression() {
  // Parentheses, unary operators and argument lists nest through here.
  static int depth = 0;
  if (depth >= MaxNestingDepth) {
    ReportError(OutOfStackMessage);
    return KindFailed;
  }
  ++depth;
  const ValueKind r = EvalOrLevel();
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
int CompareNumbers(double left, double right, Token op) {
  switch (op) {
    case TokEqual: return left == right;
    case TokNotEqual: return left != right;
    case TokLess: return left < right;
    case TokLessEqual: return left <= right;
    case TokGreater: return left > right;
    case TokGreaterEqual: return left >= right;
    default: return 0;
  }
}

// 1 when left op right holds for two texts: bytes as unsigned under Binary, letter case aside under Text.
int CompareTexts(std::string_view left, std::string_view right, Token op) {
  int sign = 0;
  if (EngineState.CompareMode == 1) {
    const int c = left.compare(right);
    sign = (c > 0) - (c < 0);
  } else {
    const std::size_t n = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < n && sign == 0; ++i) {
      const int a = LowerByte(static_cast<unsigned char>(left[i]));
      const int b = LowerByte(static_cast<unsigned char>(right[i]));
      sign = (a > b) - (a < b);
    }
    if (sign == 0) sign = (left.size() > right.size()) - (left.size() < right.size());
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
