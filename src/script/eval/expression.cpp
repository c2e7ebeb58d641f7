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

#include "script/eval/arithmetic.h"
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
inline constexpr const char* MsgInvalidNegation = "Invalid \"-\" expression";
inline constexpr const char* MsgIllegalNot = "Illegal \"Not\" expression";
inline constexpr const char* MsgUnmatchedParen = "Unmatched \"(\"";
inline constexpr const char* MsgIllegalExpression = "Illegal expression";
inline constexpr const char* MsgControlInExpression = "Illegal use of control in expression";
inline constexpr const char* MsgInvalidControlComparison = "Invalid control comparison expression";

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
//
// The steps are taken, and what they are learnt from is kept, in
// script/compiled/expressions.cpp; here the first evaluation is watched.
using compiled::MaxStepHeight;
using compiled::Program;
using compiled::Step;
using compiled::StepKind;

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
    case StepKind::Call: Watched.height -= step.variable - 1; break;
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

// A built-in function just called on its `arguments` values, watched.
[[gnu::cold, gnu::noinline]] void WatchCall(Token fn, int arguments) {
  Step step;
  step.kind = StepKind::Call;
  step.op = fn;
  step.variable = arguments;
  WatchStep(step);
}

// Len of an argument just watched: of a variable alone, its length taken
// at once; of anything else, a call.
[[gnu::cold, gnu::noinline]] void WatchLength(std::size_t stepsBefore) {
  std::vector<Step>& steps = Watched.steps;
  if (steps.size() != stepsBefore + 1 || steps.back().kind != StepKind::Variable) {
    WatchCall(KwLen, 1);
    return;
  }
  steps.back().kind = StepKind::Length;
  steps.back().text = false;
}

// The number of arguments of a built-in function that compiled steps call.
constexpr int ArgumentsOf(Token fn) {
  switch (fn) {
    case KwRGB:
    case KwMid: return 3;
    case KwLeft:
    case KwRight: return 2;
    default: return 1;
  }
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
      t != TokString && t != KwLen && !(t == TokVariable && EngineState.VariableKind == 1) && t != KwInt &&
      t != KwFix && t != KwRound && t != KwAbs && t != KwSgn && t != KwRGB && t != KwMid && t != KwLeft &&
      t != KwRight && t != KwTrim && t != KwLTrim && t != KwRTrim)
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
    case KwRGB: {
      const ValueKind r = CallNumericFunction(t);
      if constexpr (Watch) {
        if (!Watched.never && r != KindFailed) WatchCall(t, ArgumentsOf(t));
      }
      return r;
    }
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
    case KwRTrim: {
      const ValueKind r = CallTextFunction(t);
      if constexpr (Watch) {
        if (!Watched.never && r != KindFailed) WatchCall(t, ArgumentsOf(t));
      }
      return r;
    }
    case KwMsgBox: return CallMsgBox(true);
    case KwInputBox: return CallInputBox();
    case KwIsSelected: return CallIsSelected();
    case KwIsNumeric: return CallIsNumeric();
    default: ReportError(MsgIllegalExpression); return KindFailed;
  }
}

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

}  // namespace

ValueKind ReadWatchedExpression() { return ReadExpression<true>(); }

// Expression := Or. A reported error anywhere inside fails the whole expression.
ValueKind EvaluateExpression() {
  EngineStateRecord& s = EngineState;
  if (s.ExpressionDepth >= MaxExpressionNesting) {
    ReportError(OutOfStackMessage);
    return KindFailed;
  }
  // Inside a watched evaluation every evaluation is watched too.
  if (Watched.on) return ReadExpression<true>();
  if (s.ReadPos < Remembered.length) {
    ValueKind r = KindFailed;
    if (EvaluateCompiledExpression(r)) return r;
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
