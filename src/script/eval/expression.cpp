// The expression evaluator: computes while it reads.
//
// The precedence levels, loosest first: Or, And, comparison, &, + -,
// * / \ Mod, ^, primary. EvalLevel climbs them in one routine, reading exactly
// as one routine per level would (see there). The token that stops an
// expression is left in PushedToken; a primary never stores one back. All
// values pass through CurrentValue.
#include "script/eval/expression.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
inline constexpr const char* MsgStringTooLong = "String too long";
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

template <bool Watch>
inline ValueKind EvalPrimary();

inline void PushBack(Token t) { EngineState.PushedToken = t; }

// ---------------------------------------------------------------------------
// What a run remembers of its expressions.
//
// An expression made of number literals, True and False, Variant variables,
// parentheses, negation, Not and the operators that work on numbers reads the
// same tokens in the same order on every pass, as long as its variables hold
// numbers, and its only effect is its value: nothing reaches the host, nothing
// is shown. Its first evaluation at a position is watched and written down as
// the steps it computed, in their order (numbers and variables taken,
// operators applied to the last two values); later evaluations at the
// position take those steps instead of reading the tokens again, and leave
// the reader as reading would: the token that ended the expression is read
// again where it stands and pushed back, and the fields the last tokens wrote
// hold what they wrote.
//
// The steps touch nothing before they have all succeeded. A pass on which a
// variable holds a text, an operator fails (Division by zero, Overflow) or the
// nesting would go too deep is evaluated by reading instead, from the start,
// and reports and stops exactly as reading always does.
using compiled::Program;
using compiled::Shape;
using compiled::Step;
using compiled::StepKind;

// The most values an expression of remembered steps holds at once.
inline constexpr int MaxStepHeight = 32;
// How often the first evaluation at a position may meet a variable holding a
// text before the position is read for the rest of the run.
inline constexpr std::int32_t MaxWatchTries = 4;
// A position whose expression is always read.
inline constexpr std::int32_t NeverRemembered = INT32_MIN;

// How often a statement's start is looked at, while what it needs is not
// remembered yet, before it is read for the rest of the run.
inline constexpr std::int32_t MaxStatementTries = 8;

// What the run compiled of its expressions, and the evaluation being watched
// (every evaluation nested inside it is part of it), in the run's state.
constexpr compiled::ExpressionMemory& Remembered = Compiled.expressions;
constexpr compiled::Watching& Watched = Compiled.watched;

[[gnu::cold, gnu::noinline]] void WatchStep(const Step& step) {
  if (Watched.never) return;
  Watched.steps.push_back(step);
  switch (step.kind) {
    case StepKind::Number:
    case StepKind::Variable:
    case StepKind::String:
    case StepKind::Length: ++Watched.height; break;
    case StepKind::Operator: --Watched.height; break;
    default: break;
  }
  if (Watched.height > MaxStepHeight || Watched.steps.size() > 0xFFFF) Watched.never = true;
}

// Steps of the watched evaluation.
[[gnu::cold, gnu::noinline]] void WatchOperator(Token t) {
  Step step;
  step.kind = StepKind::Operator;
  step.op = t;
  WatchStep(step);
}
[[gnu::cold, gnu::noinline]] void WatchUnary(StepKind kind) {
  Step step;
  step.kind = kind;
  WatchStep(step);
}
// Watch: the evaluation is watched. The plain reading is its own instance,
// with no watching inside it at all.
template <bool Watch>
inline void WatchOperatorIf(Token t) {
  if constexpr (Watch) WatchOperator(t);
}
template <bool Watch>
inline void WatchUnaryIf(StepKind kind) {
  if constexpr (Watch) WatchUnary(kind);
}

// Whether the number token just read is a literal of the text: the host's
// counts (Forms.Count) come as number tokens too, read from a name.
bool ReadNumberLiteralJustNow() {
  const EngineStateRecord& s = EngineState;
  if (!Watched.readFresh || s.ScriptText == nullptr) return false;
  std::size_t at = Watched.lastRead;
  while (at < s.ScriptLength && s.ScriptText[at] != '\n' &&
         IsSpaceChar(static_cast<unsigned char>(s.ScriptText[at])))
    ++at;
  return at < s.ScriptLength &&
         (IsDigitChar(static_cast<unsigned char>(s.ScriptText[at])) || s.ScriptText[at] == '.');
}

// A number taken: a literal read (fromToken), or True or False.
[[gnu::cold, gnu::noinline]] void WatchNumber(double x, bool fromToken) {
  if (fromToken && !ReadNumberLiteralJustNow()) {
    Watched.never = true;
    return;
  }
  Step step;
  step.number = x;
  WatchStep(step);
  if (fromToken) {
    Watched.program.setsNumber = true;
    Watched.program.tokenNumber = x;
  }
}
template <bool Watch>
inline void WatchNumberIf(double x, bool fromToken) {
  if constexpr (Watch) WatchNumber(x, fromToken);
}

[[gnu::cold, gnu::noinline]] void WatchVariable(int index, ValueKind kind) {
  Step step;
  step.kind = StepKind::Variable;
  step.variable = index;
  step.text = kind != KindNumber;
  WatchStep(step);
  Program& p = Watched.program;
  p.setsVariable = true;
  p.variableIndex = static_cast<std::int16_t>(index);
  // A name's reading writes its characters and the terminator, a short one
  // padded with zeros to eight bytes; the bytes behind are left as they were.
  const std::size_t length = strnlen(EngineState.TokenName, sizeof p.tokenName - 1);
  p.shortName = length < 8;
  std::memcpy(p.tokenName, EngineState.TokenName, p.shortName ? 8 : length + 1);
}
template <bool Watch>
inline void WatchVariableIf(int index, ValueKind kind) {
  if constexpr (Watch) WatchVariable(index, kind);
}

// A string literal taken, TokenText its text.
[[gnu::cold, gnu::noinline]] void WatchString() {
  Step step;
  step.kind = StepKind::String;
  step.variable = static_cast<std::int32_t>(Remembered.texts.size());
  Remembered.texts.emplace_back(EngineState.TokenText);
  WatchStep(step);
  Watched.program.setsText = true;
  Watched.program.tokenText = step.variable;
}

// Len of an argument just watched: only a variable alone is remembered.
[[gnu::cold, gnu::noinline]] void WatchLength(std::size_t stepsBefore) {
  std::vector<Step>& steps = Watched.steps;
  if (steps.size() != stepsBefore + 1 || steps.back().kind != StepKind::Variable) {
    Watched.never = true;
    return;
  }
  steps.back().kind = StepKind::Length;
  steps.back().text = false;
}

// Something that takes no steps: never remembered at this position.
template <bool Watch>
inline void WatchNever() {
  if constexpr (Watch) Watched.never = true;
}

// The next token, as NextToken gives it; a watched evaluation notes where a
// token read from the text starts.
template <bool Watch>
inline Token ReadNext() {
  if constexpr (Watch) {
    Watched.readFresh = EngineState.PushedToken == 0;
    if (Watched.readFresh) Watched.lastRead = EngineState.ReadPos;
  }
  return NextToken();
}

// The token behind an operand. Every level looks at the token the level below
// pushed back and mostly pushes it back again: that token is taken here as
// NextToken would take it, without the call.
template <bool Watch>
inline Token NextOperatorToken() {
  const Token pushed = EngineState.PushedToken;
  if (pushed != 0) {
    EngineState.PushedToken = 0;
    return pushed;
  }
  if constexpr (Watch) {
    Watched.lastRead = EngineState.ReadPos;
    Watched.readFresh = true;
  }
  return NextToken();
}

// A level's failure: the message (shown only if nothing was reported yet), the operator pushed back.
ValueKind FailLevel(const char* message, Token op) {
  ReportError(message);
  PushBack(op);
  return KindFailed;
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
// A remainder of 0 is a zero of the divisor's sign, as the general rule
// gives it: the quotient is a whole number, exact, so the fraction q - i is
// +0, and +0 times the divisor has the divisor's sign. A left operand of 0
// keeps the general rule, whose quotient is a zero of either sign.
inline bool WholeRemainder(double left, double right, double& result) {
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

// The value of left op right for the operators of the multiplying level, or
// the message its failure is reported with.
const char* MulDivResult(double left, double right, Token t, double& result) {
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
inline const char* NumericResult(int level, Token t, double left, double x, double& result) {
  switch (level) {
    case LevelOr: result = (left != 0 || x != 0) ? 1 : 0; return nullptr;
    case LevelAnd: result = (left != 0 && x != 0) ? 1 : 0; return nullptr;
    case LevelAddSub: result = t == TokPlus ? left + x : left - x; break;
    case LevelMulDiv: {
      const char* failure = MulDivResult(left, x, t, result);
      if (failure != nullptr) return failure;
      break;
    }
    default: result = std::pow(left, x); break;
  }
  return std::isfinite(result) ? nullptr : MsgOverflow;
}

template <bool Watch>
ValueKind EvalLevel(int minLevel);
template <bool Watch>
inline ValueKind EvalOperand(int level);

// & and its right operand: the joined texts, kind by the number test.
template <bool Watch>
[[gnu::noinline]] ValueKind ApplyConcat(Token t) {
  // The left text is taken over, not copied: the right operand sets its own
  // value before anything reads the current text again.
  static_cast<void>(CurrentValue.Text());
  std::string joined = std::move(CurrentValue.MutableText());
  if (EvalOperand<Watch>(LevelConcat) == KindFailed) return FailLevel(MsgIllegalConcat, t);
  // The joined text is kept whole up to the longest text a run holds: nothing
  // is cut silently, and a longer one is an error.
  if (joined.size() + CurrentValue.Text().size() > MaxRunTextLength) return FailLevel(MsgStringTooLong, t);
  joined += CurrentValue.Text();
  CurrentValue.MutableText() = std::move(joined);
  WatchOperatorIf<Watch>(t);
  return ClassifyCurrentText();
}

// A comparison and its right operand: numbers when both are numbers, else texts; -1 or 0.
template <bool Watch>
[[gnu::noinline]] ValueKind ApplyComparison(ValueKind r, Token t) {
  // The left text matters only when one side is not a number; a number whose
  // text is not written out yet keeps just the number.
  const double leftNumber = CurrentValue.number;
  const bool leftPending = CurrentValue.TextPending();
  std::string leftText;
  if (!leftPending) leftText = CurrentValue.Text();
  const ValueKind r2 = EvalOperand<Watch>(LevelComparison);
  if (r2 == KindFailed) return FailLevel(MsgIllegalComparison, t);
  int holds = 0;
  if (r == KindNumber && r2 == KindNumber) {
    holds = NumbersHold(leftNumber, CurrentValue.number, t) ? 1 : 0;
    WatchOperatorIf<Watch>(t);
  } else {
    if constexpr (Watch) Watched.sawText = true;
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
template <bool Watch>
ValueKind Climb(int minLevel, ValueKind r) {
  int maxLevel = LevelPower;
  for (;;) {
    if (r == KindFailed) return r;
    // A text is looked at only by & and the comparisons.
    if (r != KindNumber && minLevel > LevelConcat) return r;
    const Token t = NextOperatorToken<Watch>();
    const int level = OperatorLevel(t);
    if (level < minLevel || level > maxLevel ||
        (r != KindNumber && level != LevelConcat && level != LevelComparison)) {
      PushBack(t);
      return r;
    }
    maxLevel = level;
    if (level == LevelConcat) {
      r = ApplyConcat<Watch>(t);
      continue;
    }
    if (level == LevelComparison) {
      r = ApplyComparison<Watch>(r, t);
      continue;
    }
    const double left = CurrentValue.number;
    const ValueKind right = EvalOperand<Watch>(level);
    if (right != KindNumber) return FailLevel(OperatorMessage(t), t);
    double result = 0;
    const char* failure = NumericResult(level, t, left, CurrentValue.number, result);
    if (failure != nullptr) return FailLevel(failure, t);
    SetCurrentNumber(result);
    WatchOperatorIf<Watch>(t);
    r = KindNumber;
  }
}

template <bool Watch>
ValueKind EvalLevel(int minLevel) {
  return Climb<Watch>(minLevel, EvalPrimary<Watch>());
}

// The right operand of an operator at level: EvalLevel(level + 1), and for the
// tightest level a primary alone, so that nothing behind it is read before the
// power is computed. Most operands are a primary followed by an operator that
// binds no tighter (or by the end of the expression): that token is read and
// pushed back here, exactly as the level above would read it, and the climb
// is not entered at all.
template <bool Watch>
[[gnu::always_inline]] inline ValueKind EvalOperand(int level) {
  const ValueKind r = EvalPrimary<Watch>();
  if (level == LevelPower || r == KindFailed) return r;
  if (r != KindNumber && level + 1 > LevelConcat) return r;
  const Token t = NextOperatorToken<Watch>();
  PushBack(t);
  if (OperatorLevel(t) <= level) return r;
  return Climb<Watch>(level + 1, r);
}

// Primary := literal | True | False | "(" expr ")" | "-" expr | "Not" expr | variable | control | property |
// function.
template <bool Watch>
ValueKind EvalPrimaryToken(Token t);

// A primary: the plain operands, numbers and Variant variables, are taken here
// at once; everything else by its token below.
template <bool Watch>
inline ValueKind EvalPrimary() {
  const Token t = ReadNext<Watch>();
  if (t == TokNumber) {
    SetCurrentNumber(EngineState.TokenNumber);
    WatchNumberIf<Watch>(EngineState.TokenNumber, true);
    return KindNumber;
  }
  if (t == TokVariable && EngineState.VariableKind == 1) {
    const int index = EngineState.VariableIndex;
    if (index >= 0 && static_cast<std::size_t>(index) < VariableTable.variants.size()) {
      const ValueKind kind = ReadVariantVariable(index);
      WatchVariableIf<Watch>(index, kind);
      return kind;
    }
  }
  return EvalPrimaryToken<Watch>(t);
}

template <bool Watch>
[[gnu::noinline]] ValueKind EvalPrimaryToken(Token t) {
  // Anything but the operands below reaches beyond the expression's own text.
  if (t != TokNumber && t != KwTrue && t != KwFalse && t != TokLParen && t != TokMinus && t != KwNot &&
      t != TokString && t != KwLen && !(t == TokVariable && EngineState.VariableKind == 1))
    WatchNever<Watch>();
  switch (t) {
    case TokNumber:
      SetCurrentNumber(EngineState.TokenNumber);
      WatchNumberIf<Watch>(EngineState.TokenNumber, true);
      return KindNumber;
    case TokString:
      if constexpr (Watch) {
        if (Watched.readFresh)
          WatchString();
        else
          Watched.never = true;
      }
      return SetCurrentText(EngineState.TokenText);
    case KwTrue:
      SetCurrentNumber(-1);
      WatchNumberIf<Watch>(-1, false);
      return KindNumber;
    case KwFalse:
      SetCurrentNumber(0);
      WatchNumberIf<Watch>(0, false);
      return KindNumber;
    case TokLParen: {
      const ValueKind r = EvaluateExpression();
      if (r == KindFailed) return r;
      if (ReadNext<Watch>() != TokRParen) {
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
      WatchUnaryIf<Watch>(StepKind::Negate);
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
      WatchUnaryIf<Watch>(StepKind::Not);
      return KindNumber;
    }
    case TokVariable: {
      if (EngineState.VariableKind == 2) return EvalControlIs();
      const int index = EngineState.VariableIndex;
      if (index < 0 || static_cast<std::size_t>(index) >= VariableTable.variants.size()) {
        WatchNever<Watch>();
        ReportError(MsgIllegalExpression);
        return KindFailed;
      }
      const ValueKind kind = ReadVariantVariable(index);
      WatchVariableIf<Watch>(index, kind);
      return kind;
    }
    case TokControl: return EvalControlIs();
    case TokProperty: return ReadProperty();
    case KwInt:
    case KwFix:
    case KwRound:
    case KwAbs:
    case KwSgn:
    case KwRGB: return CallNumericFunction(t);
    case KwLen: {
      if constexpr (Watch) {
        const std::size_t before = Watched.steps.size();
        const ValueKind r = CallTextFunction(t);
        if (!Watched.never && r != KindFailed) WatchLength(before);
        return r;
      }
      return CallTextFunction(t);
    }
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

namespace {

// Expression := Or, read from the text.
template <bool Watch>
ValueKind ReadExpression() {
  // Parentheses, unary operators and argument lists nest through here.
  int& depth = EngineState.ExpressionDepth;
  ++depth;
  if constexpr (Watch) {
    if (depth - Watched.depth > Watched.deepest) Watched.deepest = depth - Watched.depth;
  }
  const ValueKind r = EvalLevel<Watch>(LevelOr);
  --depth;
  // A lexical error met while looking for the next operator (a stray '%', an
  // open string) leaves a complete value behind; it must not be used as if the
  // expression had succeeded.
  if (EngineState.ErrorFlag != 0) return KindFailed;
  return r;
}

// Tokens whose reading depends on nothing but the text and reaches nothing
// else: keywords, operators, the ends of statements and of the text.
inline bool IsPlainToken(Token t) {
  return (t > KwNone && t < KwCount_) || (t >= TokComma && t <= TokRParen) || t == TokEndOfText ||
         t == TokEndOfStatement;
}

// The steps as they are kept: an operator whose right operand is a number or
// a variable just taken takes it itself.
void Fuse(const std::vector<Step>& steps, std::vector<Step>& out) {
  const std::size_t start = out.size();
  for (const Step& step : steps) {
    if (step.kind == StepKind::Operator && out.size() > start + 1) {
      Step& right = out.back();
      if (right.kind == StepKind::Number || right.kind == StepKind::Variable ||
          right.kind == StepKind::String) {
        right.kind = right.kind == StepKind::Number     ? StepKind::OnNumber
                     : right.kind == StepKind::Variable ? StepKind::OnVariable
                                                        : StepKind::OnString;
        right.op = step.op;
        continue;
      }
    }
    out.push_back(step);
  }
}

// The expression at the reader, read and watched; remembered at slot when it
// took only steps and ended at a plain token.
[[gnu::noinline]] ValueKind ReadAndWatch(std::int32_t& slot) {
  EngineStateRecord& s = EngineState;
  compiled::Watching& w = Watched;
  w.on = true;
  w.never = w.sawText = false;
  w.depth = s.ExpressionDepth;
  w.deepest = 0;
  w.height = 0;
  w.lastRead = s.ReadPos;
  w.readFresh = false;
  w.steps.clear();
  w.program = Program{};
  Program& p = w.program;
  p.pushed = s.PushedToken;
  if (p.pushed == TokVariable) p.pushedVariable = s.VariableIndex * 4 + s.VariableKind;
  const ValueKind r = ReadExpression<true>();
  w.on = false;

  const Token stop = s.PushedToken;
  if (s.ErrorFlag != 0 || w.never || !IsPlainToken(stop) || w.steps.empty() || w.deepest < 1 ||
      w.deepest > 255) {
    slot = NeverRemembered;
    return r;
  }
  std::vector<Step> steps;
  Fuse(w.steps, steps);
  const auto is = [&](std::size_t i, StepKind k) { return steps.size() > i && steps[i].kind == k; };
  const auto joins = [](const Step& step) { return step.op == TokConcat || step.kind == StepKind::String; };
  // Whatever the operands hold, these read the same tokens the same way, as
  // long as no operator ends them: a text stops before + where a number goes
  // on. One operand alone, and operands joined with & alone.
  const bool plainEnd = OperatorLevel(stop) == LevelNone;
  const bool single = steps.size() == 1 && plainEnd &&
                      (is(0, StepKind::Variable) || is(0, StepKind::Number) || is(0, StepKind::String));
  bool texts = false;
  bool textOperand = w.sawText;
  // Steps name the run's variables by index, looked up without a check.
  bool known = VariableTable.variants.data() == Remembered.variables &&
               VariableTable.variants.size() == Remembered.variableCount;
  for (const Step& step : steps) {
    const bool named =
        step.kind == StepKind::Variable || step.kind == StepKind::OnVariable || step.kind == StepKind::Length;
    if (named && (step.variable < 0 || static_cast<std::size_t>(step.variable) >= Remembered.variableCount))
      known = false;
  }
  if (!known) {
    slot = NeverRemembered;
    return r;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    texts = texts || joins(steps[i]);
    textOperand =
        textOperand ||
        ((steps[i].kind == StepKind::Variable || steps[i].kind == StepKind::OnVariable) && steps[i].text);
  }
  bool chain = texts && plainEnd && steps.size() >= 2 &&
               (is(0, StepKind::Variable) || is(0, StepKind::Number) || is(0, StepKind::String));
  for (std::size_t i = 1; chain && i < steps.size(); ++i) {
    const StepKind k = steps[i].kind;
    chain = steps[i].op == TokConcat &&
            (k == StepKind::OnVariable || k == StepKind::OnNumber || k == StepKind::OnString);
  }
  if (!single && !chain && (texts || textOperand || r != KindNumber)) {
    // A text where numbers were expected may be a number on a later pass.
    slot = !texts && textOperand && slot > -MaxWatchTries ? slot - 1 : NeverRemembered;
    return r;
  }
  // The token that ended it is read once more where it stands, to learn what
  // its reading writes; it depends on the text alone and reaches nothing else.
  const std::uint16_t next = s.ReadPos;
  const std::int16_t endKind = s.EndKind;
  s.ReadPos = w.lastRead;
  s.PushedToken = 0;
  s.EndKind = 0;
  const Token again = NextToken();
  const std::int16_t written = s.EndKind;
  const bool same = again == stop && s.ReadPos == next && s.ErrorFlag == 0;
  s.ReadPos = next;
  s.PushedToken = stop;
  s.EndKind = endKind;
  if (!same) {
    slot = NeverRemembered;
    return r;
  }
  p.stop = stop;
  p.stopNext = next;
  p.stopEndKind = written;
  p.first = static_cast<std::uint32_t>(Remembered.steps.size());
  p.count = static_cast<std::uint16_t>(steps.size());
  p.depthLimit = static_cast<std::int16_t>(MaxExpressionNesting - (w.deepest - 1));
  const bool numberFirst = is(0, StepKind::Variable) || is(0, StepKind::Length);
  if (single) {
    p.shape = Shape::Single;
  } else if (chain) {
    p.shape = Shape::Texts;
    if (steps.size() == 2 && is(0, StepKind::Variable) && is(1, StepKind::OnString))
      p.appendsTo = steps[0].variable;
  } else if (steps.size() == 2 && numberFirst && is(1, StepKind::OnNumber)) {
    p.shape = Shape::OnNumber;
  } else if (steps.size() == 2 && numberFirst && is(1, StepKind::OnVariable)) {
    p.shape = Shape::OnVariable;
  } else if (steps.size() == 3 && numberFirst && is(1, StepKind::OnNumber) && is(2, StepKind::OnNumber)) {
    p.shape = Shape::OnNumberTwice;
  }
  Remembered.steps.insert(Remembered.steps.end(), steps.begin(), steps.end());
  Remembered.programs.push_back(p);
  slot = static_cast<std::int32_t>(Remembered.programs.size());
  return r;
}

// left op x, by the evaluator's own arithmetic and comparisons; false where
// it fails (reading the expression again reports the failure).
[[gnu::always_inline]] inline bool ApplyStep(Token op, double& left, double x) {
  const int level = OperatorLevel(op);
  if (level == LevelComparison) {
    left = NumbersHold(left, x, op) ? -1 : 0;
    return true;
  }
  if (level == LevelConcat) return false;
  double result = 0;
  if (NumericResult(level, op, left, x, result) != nullptr) return false;
  left = result;
  return true;
}

// The number a variable holds; false when it holds a text.
// The steps name only variables of the run, whose table stays as it is
// while they are taken (TakeSteps looks).
[[gnu::always_inline]] inline bool VariableNumber(std::int32_t index, double& x) {
  return Remembered.variables[index].TakeNumber(x);
}

// The length of a variable's text, as Len measures it.
[[gnu::always_inline]] inline bool VariableLength(std::int32_t index, double& x) {
  VariantVariable& v = Remembered.variables[index];
  if (v.TextIsNumberForm()) {
    char form[MaxNumberTextLength];
    x = static_cast<double>(FormatNumberTo(v.Reading(), form));
  } else {
    x = static_cast<double>(v.Text().size());
  }
  return true;
}

// The number a first step takes: a variable's, or the length of its text.
[[gnu::always_inline]] inline bool FirstNumber(const Step& step, double& x) {
  return step.kind == StepKind::Length ? VariableLength(step.variable, x) : VariableNumber(step.variable, x);
}

// The text of an operand of &, appended to out.
inline bool AppendText(const Step& step, std::string& out) {
  char form[MaxNumberTextLength];
  switch (step.kind) {
    case StepKind::Variable:
    case StepKind::OnVariable: {
      VariantVariable& v = Remembered.variables[step.variable];
      if (v.TextIsNumberForm()) {
        out.append(form, FormatNumberTo(v.Reading(), form));
      } else {
        const std::string_view text = v.Text();
        out.append(text.data(), text.size());
      }
      return true;
    }
    case StepKind::String:
    case StepKind::OnString: out += Remembered.texts[static_cast<std::size_t>(step.variable)]; return true;
    default: out.append(form, FormatNumberTo(step.number, form)); return true;
  }
}

// Any steps, through the stack of values.
[[gnu::noinline]] bool TakeAnySteps(const Step* step, const Step* const end, double& result) {
  double stack[MaxStepHeight];
  int top = -1;
  for (; step != end; ++step) {
    switch (step->kind) {
      case StepKind::Number: stack[++top] = step->number; break;
      case StepKind::Length:
        if (!VariableLength(step->variable, stack[top + 1])) return false;
        ++top;
        break;
      case StepKind::String:
      case StepKind::OnString: return false;
      case StepKind::Variable:
        if (!VariableNumber(step->variable, stack[top + 1])) return false;
        ++top;
        break;
      case StepKind::Negate: stack[top] = -stack[top]; break;
      case StepKind::Not: stack[top] = stack[top] == 0 ? 1 : 0; break;
      case StepKind::Operator: {
        const double x = stack[top--];
        if (!ApplyStep(step->op, stack[top], x)) return false;
        break;
      }
      case StepKind::OnNumber:
        if (!ApplyStep(step->op, stack[top], step->number)) return false;
        break;
      case StepKind::OnVariable: {
        double x = 0;
        if (!VariableNumber(step->variable, x) || !ApplyStep(step->op, stack[top], x)) return false;
        break;
      }
    }
  }
  result = stack[0];
  return true;
}

// Operands joined with &: the text they make, kind by the number test; false
// when it would be longer than a run's text may be (reading reports it).
[[gnu::noinline]] bool JoinTexts(const Step* step, const Step* const end, ValueKind& r) {
  // A variable and a literal, as texts are mostly built: one copy, one append.
  if (end - step == 2 && step[0].kind == StepKind::Variable && step[1].kind == StepKind::OnString) {
    VariantVariable& v = Remembered.variables[step[0].variable];
    if (!v.TextIsNumberForm()) {
      const std::string_view left = v.Text();
      const std::string& right = Remembered.texts[static_cast<std::size_t>(step[1].variable)];
      if (left.size() + right.size() > MaxRunTextLength) return false;
      std::string& joined = CurrentValue.MutableText();
      joined.reserve(left.size() + right.size());
      joined.assign(left.data(), left.size());
      joined.append(right);
      r = ClassifyCurrentText();
      return true;
    }
  }
  std::string& joined = CurrentValue.MutableText();
  joined.clear();
  for (const Step* operand = step; operand != end; ++operand) {
    AppendText(*operand, joined);
    if (joined.size() > MaxRunTextLength) return false;
  }
  r = ClassifyCurrentText();
  return true;
}

// The remembered expression p at the reader, by its steps; false, having
// touched nothing, when this pass must read it instead.
// s = s & "literal", s's text long: the literal is appended where s keeps its
// text, and the current value reads it from there, as storing the joined text
// would leave both; false, nothing done, for anything else.
[[gnu::noinline]] bool AppendInPlace(const Step* step, std::uint16_t count, int target, ValueKind& r) {
  if (count != 2 || step[0].kind != StepKind::Variable || step[0].variable != target ||
      step[1].kind != StepKind::OnString)
    return false;
  VariantVariable& v = Remembered.variables[target];
  const std::string& tail = Remembered.texts[static_cast<std::size_t>(step[1].variable)];
  if (v.TextIsNumberForm() || v.Text().size() + tail.size() > MaxRunTextLength || !v.AppendToLongText(tail))
    return false;
  CurrentValueRecord& value = CurrentValue;
  value.number = v.Reading();
  value.textPending = false;
  value.readingKnown = true;
  value.readingKind = v.ReadingKind();
  value.sourceVariable = target;
  r = value.readingKind;
  return true;
}

// Whether p's steps may be taken from the reader as it stands.
[[gnu::always_inline]] inline bool StepsMayStart(const Program& p) {
  const EngineStateRecord& s = EngineState;
  if (s.ExpressionDepth >= p.depthLimit || s.PushedToken != p.pushed) return false;
  if (p.pushed == TokVariable && s.VariableIndex * 4 + s.VariableKind != p.pushedVariable) return false;
  return VariableTable.variants.data() == Remembered.variables;
}

// The reader and the token fields, once p's steps are taken, as reading leaves them.
[[gnu::always_inline]] inline void FinishSteps(const Program& p) {
  EngineStateRecord& s = EngineState;
  if (p.setsNumber) s.TokenNumber = p.tokenNumber;
  if (p.setsText) {
    const std::string& text = Remembered.texts[static_cast<std::size_t>(p.tokenText)];
    std::memcpy(s.TokenText, text.c_str(), text.size() + 1);
  }
  if (p.setsVariable) {
    if (p.shortName)
      std::memcpy(s.TokenName, p.tokenName, 8);
    else
      std::memcpy(s.TokenName, p.tokenName, std::strlen(p.tokenName) + 1);
    s.VariableIndex = p.variableIndex;
    s.VariableKind = 1;
  }
  s.ReadPos = p.stopNext;
  s.PushedToken = p.stop;
  if (p.stopEndKind != 0) s.EndKind = p.stopEndKind;
}

// The remembered expression p at the reader, by its steps; false, having
// touched nothing, when this pass must read it instead.
// p's value by its steps, into the current value; false, having touched
// nothing, when this pass must read it instead. The reader is not moved.
[[gnu::always_inline]] inline bool ComputeSteps(const Program& p, ValueKind& r) {
  const Step* step = Remembered.steps.data() + p.first;
  double x = 0;
  double y = 0;
  switch (p.shape) {
    case Shape::Single:
      if (step->kind == StepKind::Variable) {
        r = ReadVariantVariable(step->variable);
      } else if (step->kind == StepKind::String) {
        r = SetCurrentText(Remembered.texts[static_cast<std::size_t>(step->variable)]);
      } else {
        SetCurrentNumber(step->number);
        r = KindNumber;
      }
      break;
    case Shape::OnNumber:
      if (!FirstNumber(step[0], x) || !ApplyStep(step[1].op, x, step[1].number)) return false;
      SetCurrentNumber(x);
      r = KindNumber;
      break;
    case Shape::OnVariable:
      if (!FirstNumber(step[0], x) || !VariableNumber(step[1].variable, y) || !ApplyStep(step[1].op, x, y))
        return false;
      SetCurrentNumber(x);
      r = KindNumber;
      break;
    case Shape::OnNumberTwice:
      if (!FirstNumber(step[0], x) || !ApplyStep(step[1].op, x, step[1].number) ||
          !ApplyStep(step[2].op, x, step[2].number))
        return false;
      SetCurrentNumber(x);
      r = KindNumber;
      break;
    case Shape::Texts:
      if (!JoinTexts(step, step + p.count, r)) return false;
      break;
    case Shape::Steps:
      if (!TakeAnySteps(step, step + p.count, x)) return false;
      SetCurrentNumber(x);
      r = KindNumber;
      break;
  }
  return true;
}

[[gnu::noinline]] bool TakeSteps(const Program& p, ValueKind& r) {
  if (!StepsMayStart(p) || !ComputeSteps(p, r)) return false;
  FinishSteps(p);
  return true;
}

// s = s & "literal" by p, appended where s keeps its text.
[[gnu::noinline]] bool TakeAppendSteps(const Program& p, int target, ValueKind& r) {
  if (!StepsMayStart(p) || !AppendInPlace(Remembered.steps.data() + p.first, p.count, target, r))
    return false;
  FinishSteps(p);
  return true;
}

}  // namespace

Assigned TakeRememberedAssignment(int target, ValueKind& r) {
  EngineStateRecord& s = EngineState;
  const std::uint16_t pos = s.ReadPos;
  if (pos >= Remembered.length || s.PushedToken != 0 || Watched.on || s.ErrorFlag != 0 || s.SkipMode != 0)
    return Assigned::No;
  const std::uint16_t start = Remembered.behindEqual[pos];
  if (start == 0 || start >= Remembered.length) return Assigned::No;
  const std::int32_t slot = Remembered.plain[start];
  if (slot <= 0) return Assigned::No;
  s.ReadPos = start;
  const Program& p = Remembered.programs[static_cast<std::size_t>(slot - 1)];
  if (p.appendsTo == target && TakeAppendSteps(p, target, r)) return Assigned::Stored;
  if (TakeSteps(p, r)) return Assigned::Evaluated;
  s.ReadPos = pos;
  return Assigned::No;
}

void RememberAssignmentEqual(std::uint16_t at, std::uint16_t behind) {
  if (at < Remembered.length) Remembered.behindEqual[at] = behind;
}

bool ExpressionRememberedAt(std::uint16_t pos) {
  return pos < Remembered.length && Remembered.plain[pos] > 0 && EngineState.PushedToken == 0;
}

void RememberExpressionFrom(std::uint16_t start, std::uint16_t afterFirst) {
  if (start >= Remembered.length || afterFirst >= Remembered.length || Remembered.plain[start] != 0) return;
  const std::int32_t pushed = Remembered.pushed[afterFirst];
  if (pushed <= 0) return;
  // The same steps, their first token read from the text instead of taken back.
  Program p = Remembered.programs[static_cast<std::size_t>(pushed - 1)];
  p.pushed = 0;
  p.pushedVariable = 0;
  Remembered.programs.push_back(p);
  Remembered.plain[start] = static_cast<std::int32_t>(Remembered.programs.size());
}

namespace {

// What a look for something the run may remember found, when not that: what
// it needs is not remembered yet, or it never will be.
enum class Unfound : std::uint8_t { NotYet, Never };

// A slot something is learnt into (0 not looked at yet, k > 0 what was learnt)
// records a look that found nothing: how often it was not yet, up to
// MaxStatementTries, then NeverRemembered. -1.
int LookedInVain(std::int32_t& slot, Unfound why) {
  slot = why == Unfound::Never || slot <= -MaxStatementTries ? NeverRemembered : slot - 1;
  return -1;
}

// The statement at pos as one the run remembers whole, once what it needs is
// remembered; -1 until then, and for any other statement.
[[gnu::noinline]] int LearnStatement(std::int32_t& slot, std::uint16_t pos) {
  const auto notYet = [&slot]() { return LookedInVain(slot, Unfound::NotYet); };
  const auto never = [&slot]() { return LookedInVain(slot, Unfound::Never); };
  const RememberedStart first = RememberedTokenAt(pos);
  if (first.kind == RememberedStart::NotYet) return notYet();
  RememberedStatement a;
  a.afterName = first.next;
  if (a.afterName >= Remembered.length) return never();
  if (first.kind == RememberedStart::Keyword && first.token == KwIf) {
    // The condition starts behind If.
    a.kind = StatementKind::If;
    a.start = a.afterName;
  } else if ((first.kind == RememberedStart::ShortVariable || first.kind == RememberedStart::LongVariable) &&
             first.index >= 0 && static_cast<std::size_t>(first.index) < Remembered.variableCount) {
    a.kind = StatementKind::Assignment;
    a.target = first.index;
    a.nameWord = first.nameWord;
    if (first.kind == RememberedStart::LongVariable) {
      a.nameAt = first.nameAt;
      a.nameLength = first.nameLength;
    }
    a.start = Remembered.behindEqual[a.afterName];
    if (a.start == 0 || a.start >= Remembered.length) return notYet();
  } else {
    return never();
  }
  const std::int32_t program = Remembered.plain[a.start];
  if (program == NeverRemembered) return never();
  if (program <= 0) return notYet();
  const Program& p = Remembered.programs[static_cast<std::size_t>(program - 1)];
  if (p.pushed != 0) return never();
  // An assignment ends with the token its expression stopped at.
  if (a.kind == StatementKind::Assignment && p.stop != TokEndOfStatement && p.stop != TokEndOfText)
    return never();
  a.program = program - 1;
  Remembered.assignments.push_back(a);
  RememberedStatements.entries = Remembered.assignments.data();
  slot = static_cast<std::int32_t>(Remembered.assignments.size());
  return slot - 1;
}

}  // namespace

namespace {

// The most statements a body the run remembers whole holds.
inline constexpr std::size_t MaxBodyStatements = 64;

// The statement at pos, one of a chain of them, learnt if it was not looked
// at yet: its number, else -1 and why.
int StatementOfChain(std::uint16_t pos, Unfound& why) {
  std::int32_t& at = Remembered.statements[pos];
  if (at == 0) static_cast<void>(LearnStatement(at, pos));
  if (at > 0) return at - 1;
  why = at == NeverRemembered ? Unfound::Never : Unfound::NotYet;
  return -1;
}

// The body at pos as statements the run remembers whole, up to the closing
// word; -1 until they all are, and for any other body.
int LearnBody(std::int32_t& slot, std::uint16_t pos, Token closer) {
  const auto notYet = [&slot]() { return LookedInVain(slot, Unfound::NotYet); };
  const auto never = [&slot]() { return LookedInVain(slot, Unfound::Never); };
  RememberedBody body;
  for (;;) {
    if (pos >= Remembered.length || body.statements.size() >= MaxBodyStatements) return never();
    const RememberedStart t = RememberedTokenAt(pos);
    if (t.kind == RememberedStart::NotYet) return notYet();
    if (t.kind == RememberedStart::Keyword && t.token == closer) {
      body.closeNext = t.next;
      break;
    }
    Unfound why = Unfound::NotYet;
    const int number = StatementOfChain(pos, why);
    if (number < 0) return LookedInVain(slot, why);
    const RememberedStatement& a = Remembered.assignments[static_cast<std::size_t>(number)];
    const Program& p = Remembered.programs[static_cast<std::size_t>(a.program)];
    if (a.kind == StatementKind::Assignment) {
      // A statement behind it follows on the next line or behind a colon.
      if (p.stop != TokEndOfStatement || p.stopEndKind == 0) return never();
      pos = p.stopNext;
    } else {
      if (a.falseEnd == 0) return notYet();
      pos = a.falseEnd;
    }
    body.statements.push_back(number);
  }
  if (body.statements.empty()) return never();
  Remembered.bodies.push_back(std::move(body));
  slot = static_cast<std::int32_t>(Remembered.bodies.size());
  return slot - 1;
}

}  // namespace

int RememberedBodyAt(std::uint16_t pos, Token closer) {
  if (pos >= Remembered.bodyAt.size()) return -1;
  std::int32_t& slot = Remembered.bodyAt[pos];
  if (slot > 0) return slot - 1;
  if (slot == NeverRemembered) return -1;
  return LearnBody(slot, pos, closer);
}

const RememberedBody& RememberedBodyNumber(int body) {
  return Remembered.bodies[static_cast<std::size_t>(body)];
}

namespace {

// The first block of If number `statement`, as RememberedTrueBlock finds it.
int LearnTrueBlock(int statement) {
  const auto entry = [statement]() -> RememberedStatement& {
    return Remembered.assignments[static_cast<std::size_t>(statement)];
  };
  // entry() again each time: learning a statement of the block moves the entries.
  const auto notYet = [&entry]() { return LookedInVain(entry().trueBlock, Unfound::NotYet); };
  const auto never = [&entry]() { return LookedInVain(entry().trueBlock, Unfound::Never); };
  const RememberedStatement a = entry();
  const Program& condition = Remembered.programs[static_cast<std::size_t>(a.program)];
  // If condition Then, the line's end, in the block form.
  if (condition.stop != KwThen || a.falseEndKind == 0) return never();
  const std::uint16_t afterThen = condition.stopNext;
  const std::int8_t form = RememberedLineTestAt(afterThen);
  if (form == 0) return notYet();
  if (form != 2) return never();
  const RememberedStart lineEnd = RememberedTokenAt(afterThen);
  if (lineEnd.kind == RememberedStart::NotYet) return notYet();
  if (lineEnd.kind != RememberedStart::LineEnd || lineEnd.token != TokEndOfStatement) return never();
  RememberedBody block;
  std::uint16_t pos = lineEnd.next;
  for (;;) {
    if (pos >= Remembered.length || block.statements.size() >= MaxBodyStatements) return never();
    const RememberedStart t = RememberedTokenAt(pos);
    if (t.kind == RememberedStart::NotYet) return notYet();
    if (t.kind == RememberedStart::Keyword && (t.token == KwEndIf || t.token == KwEnd)) {
      std::uint16_t behind = t.next;
      if (t.token == KwEnd) {
        behind = RememberedEndIfAt(t.next);
        if (behind == 0) return notYet();
        if (behind == NoEndIfBehind) return never();
      }
      // The If's end check reads the end of the End If line, where the If
      // ended when its condition was false.
      const RememberedStart end = RememberedTokenAt(behind);
      if (end.kind == RememberedStart::NotYet) return notYet();
      if (end.kind != RememberedStart::LineEnd || end.token != TokEndOfStatement || end.next != a.falseEnd ||
          end.endKind != a.falseEndKind)
        return never();
      break;
    }
    Unfound why = Unfound::NotYet;
    const int number = StatementOfChain(pos, why);
    if (number < 0) return LookedInVain(entry().trueBlock, why);
    const RememberedStatement& s = Remembered.assignments[static_cast<std::size_t>(number)];
    if (s.kind != StatementKind::Assignment) return never();
    const Program& p = Remembered.programs[static_cast<std::size_t>(s.program)];
    if (p.stop != TokEndOfStatement || p.stopEndKind == 0) return never();
    block.statements.push_back(number);
    pos = p.stopNext;
  }
  if (block.statements.empty()) return never();
  Remembered.trueBlocks.push_back(std::move(block));
  RememberedStatement& e = entry();
  e.trueBlock = static_cast<std::int32_t>(Remembered.trueBlocks.size());
  e.blockStart = lineEnd.next;
  e.lineEndKind = lineEnd.endKind;
  return e.trueBlock - 1;
}

}  // namespace

int RememberedTrueBlock(int statement) {
  const std::int32_t slot = Remembered.assignments[static_cast<std::size_t>(statement)].trueBlock;
  if (slot > 0) return slot - 1;
  if (slot == NeverRemembered) return -1;
  return LearnTrueBlock(statement);
}

const RememberedBody& TrueBlockNumber(int block) {
  return Remembered.trueBlocks[static_cast<std::size_t>(block)];
}

void SettleInTrueBlock(const RememberedStatement& a, const RememberedBody& block, std::size_t done) {
  EngineStateRecord& s = EngineState;
  TakeStatementName(a);
  FinishSteps(Remembered.programs[static_cast<std::size_t>(a.program)]);
  // Then, taken back, and the line's end.
  s.ReadPos = a.blockStart;
  s.PushedToken = 0;
  s.EndKind = a.lineEndKind;
  for (std::size_t i = 0; i < done; ++i)
    FinishStatement(Remembered.assignments[static_cast<std::size_t>(block.statements[i])]);
}

void FinishTrueIf(const RememberedStatement& a, const RememberedBody& block) {
  SettleInTrueBlock(a, block, block.statements.size());
  EngineStateRecord& s = EngineState;
  s.ReadPos = a.falseEnd;
  s.PushedToken = 0;
  s.EndKind = a.falseEndKind;
}

int LearnStatementAt(std::uint16_t pos) { return LearnStatement(Remembered.statements[pos], pos); }

bool StatementsMayRunDeferred(const int* statements, std::size_t count) {
  const EngineStateRecord& s = EngineState;
  if (Watched.on || s.ErrorFlag != 0 || s.SkipMode != 0 ||
      VariableTable.variants.data() != Remembered.variables)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    const RememberedStatement& a = Remembered.assignments[static_cast<std::size_t>(statements[i])];
    if (s.ExpressionDepth >= Remembered.programs[static_cast<std::size_t>(a.program)].depthLimit)
      return false;
  }
  return true;
}

bool ConditionMayRunDeferred(std::uint16_t pos, int& program) {
  if (pos >= Remembered.length || Remembered.plain[pos] <= 0) return false;
  program = Remembered.plain[pos] - 1;
  const Program& p = Remembered.programs[static_cast<std::size_t>(program)];
  return p.pushed == 0 && p.stop == TokEndOfStatement && p.stopEndKind != 0 &&
         EngineState.ExpressionDepth < p.depthLimit;
}

bool TakeAssignmentDeferred(const RememberedStatement& a) {
  const Program& p = Remembered.programs[static_cast<std::size_t>(a.program)];
  ValueKind r = KindFailed;
  if (p.appendsTo == a.target && AppendInPlace(Remembered.steps.data() + p.first, p.count, a.target, r))
    return true;
  if (!ComputeSteps(p, r)) return false;
  if (r != KindFailed) Remembered.variables[a.target].Store(CurrentValue, a.target);
  return true;
}

bool TakeStatementRest(const RememberedStatement& a) {
  EngineStateRecord& s = EngineState;
  const Program& p = Remembered.programs[static_cast<std::size_t>(a.program)];
  if (Watched.on || s.ErrorFlag != 0 || s.SkipMode != 0 || !StepsMayStart(p) || !TakeAssignmentDeferred(a))
    return false;
  FinishSteps(p);
  // The statement's end, which the steps left pushed back, is taken.
  s.PushedToken = 0;
  return true;
}

bool TakeConditionDeferred(int program, ValueKind& r) {
  return ComputeSteps(Remembered.programs[static_cast<std::size_t>(program)], r);
}

void FinishProgram(int program) { FinishSteps(Remembered.programs[static_cast<std::size_t>(program)]); }

void FinishStatement(const RememberedStatement& a) {
  TakeStatementName(a);
  FinishSteps(Remembered.programs[static_cast<std::size_t>(a.program)]);
  EngineStateRecord& s = EngineState;
  s.PushedToken = 0;
  if (a.kind == StatementKind::If) {
    s.ReadPos = a.falseEnd;
    if (a.falseEndKind != 0) s.EndKind = a.falseEndKind;
  }
}

void RememberFalseIfEnd(int statement, std::uint16_t end, std::int16_t endKind) {
  RememberedStatement& a = Remembered.assignments[static_cast<std::size_t>(statement)];
  if (end == 0 || end > Remembered.length) return;
  a.falseEnd = end;
  a.falseEndKind = endKind;
}

void RememberExpressions() {
  ForgetExpressions();
  const unsigned parts = Compiled.parts;
  const std::size_t length = EngineState.ScriptText != nullptr ? EngineState.ScriptLength : 0;
  if (length == 0 || (parts & compiled::PartExpressions) == 0) return;
  Remembered.plain.assign(length, 0);
  Remembered.pushed.assign(length, 0);
  Remembered.behindEqual.assign(length, 0);
  Remembered.length = length;
  Remembered.variables = VariableTable.variants.data();
  Remembered.variableCount = VariableTable.variants.size();
  // Statements are learned from the compiled tokens, bodies from the statements.
  if ((parts & compiled::PartTokens) == 0 || (parts & compiled::PartStatements) == 0) return;
  Remembered.statements.assign(length, 0);
  RememberedStatements.slots = Remembered.statements.data();
  RememberedStatements.entries = nullptr;
  RememberedStatements.length = length;
  if ((parts & compiled::PartLoops) != 0) Remembered.bodyAt.assign(length, 0);
}

void ForgetExpressions() {
  Remembered.length = 0;
  Remembered.variables = nullptr;
  Remembered.variableCount = 0;
  std::vector<std::int32_t>().swap(Remembered.plain);
  std::vector<std::int32_t>().swap(Remembered.pushed);
  std::vector<std::uint16_t>().swap(Remembered.behindEqual);
  RememberedStatements = compiled::StatementMemory{};
  std::vector<std::int32_t>().swap(Remembered.statements);
  std::vector<std::int32_t>().swap(Remembered.bodyAt);
  std::vector<RememberedBody>().swap(Remembered.trueBlocks);
  std::vector<RememberedBody>().swap(Remembered.bodies);
  std::vector<RememberedStatement>().swap(Remembered.assignments);
  std::vector<Program>().swap(Remembered.programs);
  std::vector<Step>().swap(Remembered.steps);
  std::vector<std::string>().swap(Remembered.texts);
}

// Expression := Or. A reported error anywhere inside fails the whole expression.
ValueKind EvaluateExpression() {
  EngineStateRecord& s = EngineState;
  if (s.ExpressionDepth >= MaxExpressionNesting) {
    ReportError(OutOfStackMessage);
    return KindFailed;
  }
  // Inside a watched evaluation every evaluation is watched too.
  if (Watched.on) return ReadExpression<true>();
  const std::uint16_t pos = s.ReadPos;
  if (pos < Remembered.length && s.ErrorFlag == 0 && s.SkipMode == 0) {
    std::int32_t& slot = (s.PushedToken == 0 ? Remembered.plain : Remembered.pushed)[pos];
    if (slot > 0) {
      ValueKind r = KindFailed;
      if (TakeSteps(Remembered.programs[static_cast<std::size_t>(slot - 1)], r)) return r;
    } else if (slot != NeverRemembered) {
      return ReadAndWatch(slot);
    }
  }
  return ReadExpression<false>();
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
