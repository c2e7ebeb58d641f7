// What a run compiles of its expressions and statements, and how it takes
// them: script/compiled/tables.h says what is compiled, keyed by what and for
// how long. The evaluator (script/eval/expression.cpp) watches a first
// evaluation; the steps it computed are kept and taken here.
#include "script/compiled/expressions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/eval/arithmetic.h"
#include "script/eval/builtins.h"
#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/lexer/tokenizer.h"
#include "script/limits.h"
#include "script/state.h"

namespace {

using compiled::MaxStatementTries;
using compiled::MaxStepHeight;
using compiled::MaxWatchTries;
using compiled::NeverRemembered;
using compiled::Program;
using compiled::Shape;
using compiled::Step;
using compiled::StepKind;

constexpr compiled::ExpressionMemory& Remembered = Compiled.expressions;
constexpr compiled::Watching& Watched = Compiled.watched;

}  // namespace

namespace {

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

std::vector<Step> FoldConstantCalls(const std::vector<Step>& steps);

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
  const ValueKind r = ReadWatchedExpression();
  w.on = false;

  const Token stop = s.PushedToken;
  if (s.ErrorFlag != 0 || w.never || !IsPlainToken(stop) || w.steps.empty() || w.deepest < 1 ||
      w.deepest > 255) {
    slot = NeverRemembered;
    return r;
  }
  std::vector<Step> steps;
  Fuse(FoldConstantCalls(w.steps), steps);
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
  // Built-in functions of texts, or of string literals, are taken with their
  // texts: whatever the values' kinds, the steps follow the reading's.
  bool calls = false;
  bool literals = false;
  bool values = false;
  for (const Step& step : steps) {
    calls = calls || step.kind == StepKind::Call;
    literals = literals || step.kind == StepKind::String || step.kind == StepKind::OnString;
    values =
        values || (step.kind == StepKind::Call && IsTextFunction(step.op)) || step.kind == StepKind::Part;
  }
  values = values || (calls && literals);
  if (values && w.sawText) {
    // A comparison of texts leaves no step.
    slot = slot > -MaxWatchTries ? slot - 1 : NeverRemembered;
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
  if (!values && !single && !chain && (texts || textOperand || r != KindNumber)) {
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
  if (values) {
    p.shape = Shape::Values;
  } else if (single) {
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
  // A step's operator is always one of the level table's tokens, all below 256.
  const int level = OperatorLevels[static_cast<std::uint8_t>(op)];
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
      case StepKind::OnString:
      case StepKind::Part: return false;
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
      case StepKind::Call:
        if (step->op == KwRGB) {
          top -= 2;
          if (!RGBValue(stack[top], stack[top + 1], stack[top + 2], stack[top])) return false;
        } else if (!NumericFunctionValue(step->op, stack[top], stack[top])) {
          return false;
        }
        break;
    }
  }
  result = stack[0];
  return true;
}

// A value of the steps of an expression of texts, as reading leaves it in
// the current value: a number (its text the number's text form, written out
// only where it is asked for); a variable's; a string literal; a text that &
// joined, of the kind its number test gives; or the part of a text that a
// function gave, always a text whose number is 0. Texts are views into the
// literals, the variables (which nothing stores into while the steps are
// taken) or Remembered.madeTexts[height of the value].
struct Operand {
  enum class From : std::uint8_t { Number, Variable, Literal, Joined, Part };
  // Left uninitialised in the stack of values: only what is pushed is read.
  From from;
  std::int32_t variable;
  double number;
  const char* text;
  std::size_t length;

  std::string_view Text() const { return {text, length}; }
  static Operand OfNumber(double x) { return Operand{From::Number, 0, x, nullptr, 0}; }
  static Operand OfVariable(std::int32_t index) { return Operand{From::Variable, index, 0, nullptr, 0}; }
  static Operand OfText(From from, std::string_view t) { return Operand{from, 0, 0, t.data(), t.size()}; }
};

// The number of a value, as an operator or a function takes it; false when
// it holds a text.
[[gnu::always_inline]] inline bool OperandNumber(const Operand& v, double& x) {
  switch (v.from) {
    case Operand::From::Number: x = v.number; return true;
    case Operand::From::Variable: return VariableNumber(v.variable, x);
    case Operand::From::Part: return false;
    default: x = ReadNumericText(v.Text()); return NumberTestHolds(v.Text(), x);
  }
}

// The text of a value; a number's text form is written into `made`.
[[gnu::always_inline]] inline std::string_view OperandText(const Operand& v, std::string& made) {
  char form[MaxNumberTextLength];
  switch (v.from) {
    case Operand::From::Number: made.assign(form, FormatNumberTo(v.number, form)); return made;
    case Operand::From::Variable: {
      VariantVariable& var = Remembered.variables[v.variable];
      if (var.TextIsNumberForm()) {
        made.assign(form, FormatNumberTo(var.Reading(), form));
        return made;
      }
      return var.Text();
    }
    default: return v.Text();
  }
}

// Built-in function fn applied to its arguments from args on, the result in
// args[0]; a number's text form is written into made. False where the
// function fails (reading reports it).
bool ApplyCall(Token fn, Operand* args, std::string& made) {
  double x = 0;
  if (fn == KwLen) {
    args[0] = Operand::OfNumber(static_cast<double>(OperandText(args[0], made).size()));
    return true;
  }
  if (!IsTextFunction(fn)) {
    double y = 0;
    double z = 0;
    if (fn == KwRGB) {
      if (!OperandNumber(args[0], x) || !OperandNumber(args[1], y) || !OperandNumber(args[2], z) ||
          !RGBValue(x, y, z, x))
        return false;
    } else if (!OperandNumber(args[0], x) || !NumericFunctionValue(fn, x, x)) {
      return false;
    }
    args[0] = Operand::OfNumber(x);
    return true;
  }
  const std::string_view text = OperandText(args[0], made);
  std::size_t start = 0;
  std::size_t n = 0;
  if (fn == KwMid) {
    if (!OperandNumber(args[1], x) || !MidStart(x, text.size(), start) || !OperandNumber(args[2], x) ||
        !TextCount(x, n))
      return false;
  } else if (fn == KwLeft || fn == KwRight) {
    if (!OperandNumber(args[1], x) || !TextCount(x, n)) return false;
  }
  args[0] = Operand::OfText(Operand::From::Part, TextFunctionPart(fn, text, start, n));
  return true;
}

// A call of a built-in function whose arguments are all constants gives the
// same every time, as it gave when it was watched: it is kept as what it gave.
std::vector<Step> FoldConstantCalls(const std::vector<Step>& steps) {
  const auto constant = [](const Step& step) {
    return step.kind == StepKind::Number || step.kind == StepKind::String || step.kind == StepKind::Part;
  };
  std::vector<Step> out;
  for (const Step& step : steps) {
    const auto n = static_cast<std::size_t>(step.kind == StepKind::Call ? step.variable : 0);
    bool folds = n >= 1 && n <= 3 && out.size() >= n;
    for (std::size_t i = 0; folds && i < n; ++i) folds = constant(out[out.size() - n + i]);
    Operand args[3];
    std::string made;
    for (std::size_t i = 0; folds && i < n; ++i) {
      const Step& arg = out[out.size() - n + i];
      args[i] =
          arg.kind == StepKind::Number
              ? Operand::OfNumber(arg.number)
              : Operand::OfText(arg.kind == StepKind::String ? Operand::From::Literal : Operand::From::Part,
                                Remembered.texts[static_cast<std::size_t>(arg.variable)]);
    }
    if (!folds || !ApplyCall(step.op, args, made)) {
      out.push_back(step);
      continue;
    }
    out.resize(out.size() - n);
    Step folded;
    if (args[0].from == Operand::From::Number) {
      folded.number = args[0].number;
    } else {
      folded.kind = StepKind::Part;
      // Copied first: the part may lie in a literal of the list it joins.
      std::string part(args[0].Text());
      folded.variable = static_cast<std::int32_t>(Remembered.texts.size());
      Remembered.texts.push_back(std::move(part));
    }
    out.push_back(folded);
  }
  return out;
}

// Any steps, built-in functions of texts among them, into the current value.
[[gnu::noinline]] bool TakeValueSteps(const Step* step, const Step* const end, ValueKind& r) {
  Operand stack[MaxStepHeight];  // NOLINT: only what is pushed is read
  std::vector<std::string>& made = Remembered.madeTexts;
  std::string& building = made[MaxStepHeight];
  int top = -1;
  for (; step != end; ++step) {
    switch (step->kind) {
      case StepKind::Number: stack[++top] = Operand::OfNumber(step->number); break;
      case StepKind::Variable: stack[++top] = Operand::OfVariable(step->variable); break;
      case StepKind::String:
        stack[++top] = Operand::OfText(Operand::From::Literal,
                                       Remembered.texts[static_cast<std::size_t>(step->variable)]);
        break;
      case StepKind::Length: {
        double x = 0;
        if (!VariableLength(step->variable, x)) return false;
        stack[++top] = Operand::OfNumber(x);
        break;
      }
      case StepKind::Negate:
      case StepKind::Not: {
        double x = 0;
        if (!OperandNumber(stack[top], x)) return false;
        stack[top] = Operand::OfNumber(step->kind == StepKind::Negate ? -x : (x == 0 ? 1 : 0));
        break;
      }
      case StepKind::Operator:
      case StepKind::OnNumber:
      case StepKind::OnVariable:
      case StepKind::OnString: {
        const Operand right =
            step->kind == StepKind::Operator   ? stack[top--]
            : step->kind == StepKind::OnNumber ? Operand::OfNumber(step->number)
            : step->kind == StepKind::OnVariable
                ? Operand::OfVariable(step->variable)
                : Operand::OfText(Operand::From::Literal,
                                  Remembered.texts[static_cast<std::size_t>(step->variable)]);
        Operand& left = stack[top];
        if (step->op == TokConcat) {
          // Joined into a buffer of its own, which then becomes the value's:
          // the operands' texts may lie in the value's buffer (a short text
          // lies inside the string itself, so it moves with a swap).
          const std::string_view x = OperandText(left, made[MaxStepHeight + 1]);
          const std::string_view y = OperandText(right, made[MaxStepHeight + 2]);
          if (x.size() + y.size() > MaxRunTextLength) return false;
          building.assign(x.data(), x.size());
          building.append(y.data(), y.size());
          std::string& own = made[static_cast<std::size_t>(top)];
          own.swap(building);
          left = Operand::OfText(Operand::From::Joined, own);
          break;
        }
        double x = 0;
        double y = 0;
        if (!OperandNumber(left, x) || !OperandNumber(right, y) || !ApplyStep(step->op, x, y)) return false;
        left = Operand::OfNumber(x);
        break;
      }
      case StepKind::Part:
        stack[++top] =
            Operand::OfText(Operand::From::Part, Remembered.texts[static_cast<std::size_t>(step->variable)]);
        break;
      case StepKind::Call:
        top -= step->variable - 1;
        if (!ApplyCall(step->op, stack + top, made[static_cast<std::size_t>(top)])) return false;
        break;
    }
  }
  const Operand& v = stack[0];
  switch (v.from) {
    case Operand::From::Number:
      SetCurrentNumber(v.number);
      r = KindNumber;
      return true;
    case Operand::From::Variable: r = ReadVariantVariable(v.variable); return true;
    case Operand::From::Literal: r = SetCurrentText(v.Text()); return true;
    case Operand::From::Joined:
      CurrentValue.MutableText().assign(v.text, v.length);
      r = ClassifyCurrentText();
      return true;
    case Operand::From::Part:
      CurrentValue.MutableText().assign(v.text, v.length);
      CurrentValue.number = 0;
      r = KindText;
      return true;
  }
  return false;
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
    case Shape::Values:
      if (!TakeValueSteps(step, step + p.count, r)) return false;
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

// A block learnt whole: the depth below which its statements may be taken.
RememberedBody& Sealed(RememberedBody& block) {
  block.assignmentsOnly = true;
  block.branches.clear();
  for (std::size_t k = 0; k < block.statements.size(); ++k) {
    const RememberedStatement& a = Remembered.assignments[static_cast<std::size_t>(block.statements[k])];
    if (a.kind != StatementKind::Assignment) {
      block.assignmentsOnly = false;
      block.branches.push_back(static_cast<std::uint8_t>(k));
    }
    const std::int16_t limit = Remembered.programs[static_cast<std::size_t>(a.program)].depthLimit;
    if (limit < block.depthLimit) block.depthLimit = limit;
  }
  return block;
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
  } else if (first.kind == RememberedStart::Keyword && first.token == KwSelect) {
    // Its value starts behind Select Case.
    const RememberedStart word = RememberedTokenAt(a.afterName);
    if (word.kind == RememberedStart::NotYet) return notYet();
    if (word.kind != RememberedStart::Keyword || word.token != KwCase) return never();
    a.kind = StatementKind::Select;
    a.start = word.next;
    if (a.start >= Remembered.length) return never();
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
  // A Select Case's value ends with its line.
  if (a.kind == StatementKind::Select && (p.stop != TokEndOfStatement || p.stopEndKind == 0)) return never();
  a.program = program - 1;
  Remembered.assignments.push_back(a);
  RememberedStatements.entries = Remembered.assignments.data();
  slot = static_cast<std::int32_t>(Remembered.assignments.size());
  return slot - 1;
}

}  // namespace

namespace {

using compiled::MaxBodyStatements;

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
    } else if (a.kind == StatementKind::Select) {
      // A Select Case ends where its cases say, learnt with them.
      if (!RememberedCases(number)) {
        const RememberedStatement& learnt = Remembered.assignments[static_cast<std::size_t>(number)];
        return learnt.trueBlock == NeverRemembered ? never() : notYet();
      }
      pos = Remembered.assignments[static_cast<std::size_t>(number)].falseEnd;
    } else {
      // A block If whose condition has been true alone learns where it ends
      // from its block.
      if (a.falseEnd == 0) static_cast<void>(RememberedTrueBlock(number));
      // Learning the block may move the statements.
      const RememberedStatement& learnt = Remembered.assignments[static_cast<std::size_t>(number)];
      if (learnt.falseEnd == 0) return notYet();
      pos = learnt.falseEnd;
    }
    body.statements.push_back(number);
  }
  if (body.statements.empty()) return never();
  Remembered.bodies.push_back(std::move(Sealed(body)));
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
  // If condition Then, the line's end, in the block form; an If whose
  // condition was false ended behind a line's end (not at the text's end).
  if (condition.stop != KwThen || (a.falseEnd != 0 && a.falseEndKind == 0)) return never();
  const std::uint16_t afterThen = condition.stopNext;
  const std::int8_t form = RememberedLineTestAt(afterThen);
  if (form == 0) return notYet();
  if (form != 2) return never();
  const RememberedStart lineEnd = RememberedTokenAt(afterThen);
  if (lineEnd.kind == RememberedStart::NotYet) return notYet();
  if (lineEnd.kind != RememberedStart::LineEnd || lineEnd.token != TokEndOfStatement) return never();
  RememberedBody block;
  // The Else block, once an Else ended the first block: its statements, and
  // the end of the Else line.
  RememberedBody elseBlock;
  RememberedStart elseLineEnd;
  bool inElse = false;
  // The ElseIfs met before any Else, and their blocks.
  std::vector<RememberedArm> arms;
  std::vector<RememberedBody> armBlocks;
  std::uint16_t pos = lineEnd.next;
  for (;;) {
    RememberedBody& filling = inElse ? elseBlock : (armBlocks.empty() ? block : armBlocks.back());
    if (pos >= Remembered.length || filling.statements.size() >= MaxBodyStatements) return never();
    const RememberedStart t = RememberedTokenAt(pos);
    if (t.kind == RememberedStart::NotYet) return notYet();
    if (t.kind == RememberedStart::Keyword && t.token == KwElseIf && !inElse) {
      // ElseIf condition Then, the line's end: the condition compiled as an
      // If's is, its block as the first block.
      if (filling.statements.empty() || a.falseEnd != 0 || arms.size() >= compiled::MaxArms ||
          t.next >= Remembered.length)
        return never();
      const std::int32_t slot = Remembered.plain[t.next];
      if (slot == NeverRemembered) return never();
      if (slot <= 0) return notYet();
      const Program& p = Remembered.programs[static_cast<std::size_t>(slot - 1)];
      if (p.stop != KwThen || p.pushed != 0) return never();
      const RememberedStart thenEnd = RememberedTokenAt(p.stopNext);
      if (thenEnd.kind == RememberedStart::NotYet) return notYet();
      if (thenEnd.kind != RememberedStart::LineEnd || thenEnd.token != TokEndOfStatement) return never();
      RememberedArm arm;
      arm.program = slot - 1;
      arm.blockStart = thenEnd.next;
      arm.lineEndKind = thenEnd.endKind;
      arms.push_back(arm);
      armBlocks.emplace_back();
      pos = thenEnd.next;
      continue;
    }
    if (t.kind == RememberedStart::Keyword && t.token == KwElse && !inElse) {
      // An Else alone on its line: its block runs where the condition is
      // false, and the If ends behind its End If either way.
      if (filling.statements.empty() || a.falseEnd != 0) return never();
      elseLineEnd = RememberedTokenAt(t.next);
      if (elseLineEnd.kind == RememberedStart::NotYet) return notYet();
      if (elseLineEnd.kind != RememberedStart::LineEnd || elseLineEnd.token != TokEndOfStatement)
        return never();
      inElse = true;
      pos = elseLineEnd.next;
      continue;
    }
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
      if (end.kind != RememberedStart::LineEnd || end.token != TokEndOfStatement) return never();
      if (inElse || !arms.empty()) {
        if (filling.statements.empty() || a.falseEnd != 0) return never();
        entry().falseEnd = end.next;
        entry().falseEndKind = end.endKind;
      } else if (a.falseEnd == 0) {
        // Its condition has not been false yet. Passing over a block of
        // assignments up to its End If and reading the end of that line is
        // where reading the block and its End If leaves the reader too: the
        // If ends there either way.
        entry().falseEnd = end.next;
        entry().falseEndKind = end.endKind;
      } else if (end.next != a.falseEnd || end.endKind != a.falseEndKind) {
        return never();
      }
      break;
    }
    Unfound why = Unfound::NotYet;
    const int number = StatementOfChain(pos, why);
    if (number < 0) return LookedInVain(entry().trueBlock, why);
    const RememberedStatement& s = Remembered.assignments[static_cast<std::size_t>(number)];
    if (s.kind != StatementKind::Assignment) return never();
    const Program& p = Remembered.programs[static_cast<std::size_t>(s.program)];
    if (p.stop != TokEndOfStatement || p.stopEndKind == 0) return never();
    filling.statements.push_back(number);
    pos = p.stopNext;
  }
  if (block.statements.empty()) return never();
  Remembered.trueBlocks.push_back(std::move(Sealed(block)));
  RememberedStatement& e = entry();
  e.trueBlock = static_cast<std::int32_t>(Remembered.trueBlocks.size());
  e.blockStart = lineEnd.next;
  e.lineEndKind = lineEnd.endKind;
  e.firstArm = static_cast<std::int32_t>(Remembered.arms.size());
  e.armCount = static_cast<std::uint8_t>(arms.size());
  for (std::size_t i = 0; i < arms.size(); ++i) {
    Remembered.trueBlocks.push_back(std::move(Sealed(armBlocks[i])));
    arms[i].block = static_cast<std::int32_t>(Remembered.trueBlocks.size()) - 1;
    Remembered.arms.push_back(arms[i]);
  }
  if (inElse) {
    Remembered.trueBlocks.push_back(std::move(Sealed(elseBlock)));
    e.elseBlock = static_cast<std::int32_t>(Remembered.trueBlocks.size());
    e.elseStart = elseLineEnd.next;
    e.elseLineEndKind = elseLineEnd.endKind;
  }
  return e.trueBlock - 1;
}

}  // namespace

int RememberedTrueBlock(int statement) {
  const std::int32_t slot = Remembered.assignments[static_cast<std::size_t>(statement)].trueBlock;
  if (slot > 0) return slot - 1;
  if (slot == NeverRemembered) return -1;
  return LearnTrueBlock(statement);
}

namespace {

using compiled::CaseItemKind;
using compiled::RememberedCase;
using compiled::RememberedCaseItem;

// The program of the remembered expression at pos, nothing pushed back; its
// number, else -1 and why.
int ProgramAt(std::uint16_t pos, Unfound& why) {
  if (pos >= Remembered.length) {
    why = Unfound::Never;
    return -1;
  }
  const std::int32_t slot = Remembered.plain[pos];
  if (slot > 0 && Remembered.programs[static_cast<std::size_t>(slot - 1)].pushed == 0) return slot - 1;
  why = slot == 0 || (slot < 0 && slot != NeverRemembered) ? Unfound::NotYet : Unfound::Never;
  return -1;
}

// Where reading the word Select behind an End at pos leaves the reader, else 0.
std::uint16_t BehindEndSelect(std::uint16_t pos) {
  EngineStateRecord& s = EngineState;
  const std::uint16_t kept = s.ReadPos;
  s.ReadPos = pos;
  const bool there = TakeWordOnLine("select");
  const std::uint16_t behind = there ? s.ReadPos : 0;
  s.ReadPos = kept;
  return behind;
}

// The items of a Case line from pos (behind Case) into items, up to the
// line's end, which the case's block starts behind; why they are not (yet).
bool LearnCaseItems(std::uint16_t pos, RememberedCase& c, std::vector<RememberedCaseItem>& items,
                    Unfound& why) {
  for (;;) {
    why = Unfound::Never;
    if (c.itemCount >= compiled::MaxCaseItems) return false;
    RememberedCaseItem item;
    const RememberedStart head = RememberedTokenAt(pos);
    why = Unfound::NotYet;
    if (head.kind == RememberedStart::NotYet) return false;
    std::uint16_t from = pos;
    if (head.kind == RememberedStart::Keyword && head.token == KwIs) {
      const RememberedStart op = RememberedTokenAt(head.next);
      if (op.kind == RememberedStart::NotYet) return false;
      why = Unfound::Never;
      if (op.kind != RememberedStart::Keyword || !IsComparisonToken(op.token)) return false;
      item.kind = CaseItemKind::Is;
      item.op = op.token;
      from = op.next;
    }
    item.program = ProgramAt(from, why);
    if (item.program < 0) return false;
    const Program* p = &Remembered.programs[static_cast<std::size_t>(item.program)];
    if (item.kind == CaseItemKind::Equal && p->stop == KwTo) {
      item.kind = CaseItemKind::Range;
      item.high = ProgramAt(p->stopNext, why);
      if (item.high < 0) return false;
      p = &Remembered.programs[static_cast<std::size_t>(item.high)];
    }
    items.push_back(item);
    ++c.itemCount;
    why = Unfound::Never;
    if (p->stop == TokComma) {
      pos = p->stopNext;
      continue;
    }
    if (p->stop != TokEndOfStatement || p->stopEndKind == 0) return false;
    c.blockStart = p->stopNext;
    c.lineEndKind = p->stopEndKind;
    return true;
  }
}

// The cases of Select Case number `statement`, as RememberedCases finds them.
bool LearnCases(int statement) {
  const auto entry = [statement]() -> RememberedStatement& {
    return Remembered.assignments[static_cast<std::size_t>(statement)];
  };
  // entry() again each time: learning a statement of a block moves the entries.
  const auto inVain = [&entry](Unfound why) { return LookedInVain(entry().trueBlock, why) >= 0; };
  const RememberedStatement a = entry();
  const Program& value = Remembered.programs[static_cast<std::size_t>(a.program)];
  std::vector<RememberedCase> cases;
  std::vector<RememberedCaseItem> items;
  std::vector<RememberedBody> blocks;
  std::uint16_t pos = value.stopNext;
  bool elseSeen = false;
  for (;;) {
    if (pos >= Remembered.length) return inVain(Unfound::Never);
    const RememberedStart t = RememberedTokenAt(pos);
    if (t.kind == RememberedStart::NotYet) return inVain(Unfound::NotYet);
    if (t.kind == RememberedStart::Keyword && t.token == KwEnd) {
      const std::uint16_t behind = BehindEndSelect(t.next);
      if (behind == 0 || cases.empty()) return inVain(Unfound::Never);
      // The statement's end check reads the end of the End Select line.
      const RememberedStart end = RememberedTokenAt(behind);
      if (end.kind == RememberedStart::NotYet) return inVain(Unfound::NotYet);
      if (end.kind != RememberedStart::LineEnd || end.token != TokEndOfStatement)
        return inVain(Unfound::Never);
      entry().falseEnd = end.next;
      entry().falseEndKind = end.endKind;
      break;
    }
    // Case Else must be the last case: reading reports any behind it.
    if (t.kind != RememberedStart::Keyword || t.token != KwCase || elseSeen ||
        cases.size() >= compiled::MaxCases)
      return inVain(Unfound::Never);
    RememberedCase c;
    c.firstItem = static_cast<std::int32_t>(items.size());
    const RememberedStart head = RememberedTokenAt(t.next);
    if (head.kind == RememberedStart::NotYet) return inVain(Unfound::NotYet);
    if (head.kind == RememberedStart::Keyword && head.token == KwElse) {
      const RememberedStart lineEnd = RememberedTokenAt(head.next);
      if (lineEnd.kind == RememberedStart::NotYet) return inVain(Unfound::NotYet);
      if (lineEnd.kind != RememberedStart::LineEnd || lineEnd.token != TokEndOfStatement)
        return inVain(Unfound::Never);
      c.isElse = elseSeen = true;
      c.blockStart = lineEnd.next;
      c.lineEndKind = lineEnd.endKind;
    } else {
      Unfound why = Unfound::NotYet;
      if (!LearnCaseItems(t.next, c, items, why)) return inVain(why);
    }
    // Its block: remembered assignments up to the next Case or End.
    RememberedBody block;
    pos = c.blockStart;
    for (;;) {
      if (pos >= Remembered.length || block.statements.size() >= MaxBodyStatements)
        return inVain(Unfound::Never);
      const RememberedStart first = RememberedTokenAt(pos);
      if (first.kind == RememberedStart::NotYet) return inVain(Unfound::NotYet);
      if (first.kind == RememberedStart::Keyword && (first.token == KwCase || first.token == KwEnd)) break;
      Unfound why = Unfound::NotYet;
      const int number = StatementOfChain(pos, why);
      if (number < 0) return inVain(why);
      const RememberedStatement& s = Remembered.assignments[static_cast<std::size_t>(number)];
      if (s.kind != StatementKind::Assignment) return inVain(Unfound::Never);
      const Program& p = Remembered.programs[static_cast<std::size_t>(s.program)];
      if (p.stop != TokEndOfStatement || p.stopEndKind == 0) return inVain(Unfound::Never);
      block.statements.push_back(number);
      pos = p.stopNext;
    }
    blocks.push_back(std::move(block));
    cases.push_back(c);
  }
  RememberedStatement& e = entry();
  e.firstArm = static_cast<std::int32_t>(Remembered.cases.size());
  e.armCount = static_cast<std::uint8_t>(cases.size());
  const auto itemBase = static_cast<std::int32_t>(Remembered.caseItems.size());
  Remembered.caseItems.insert(Remembered.caseItems.end(), items.begin(), items.end());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].firstItem += itemBase;
    cases[i].block = static_cast<std::int32_t>(Remembered.trueBlocks.size());
    Remembered.trueBlocks.push_back(std::move(Sealed(blocks[i])));
    Remembered.cases.push_back(cases[i]);
  }
  e.trueBlock = 1;
  return true;
}

// The value of a Select Case being chosen: its kind, its number, its text
// (Remembered.caseValue) when it is no number.
struct ChosenValue {
  ValueKind kind = KindFailed;
  double number = 0;
};

// value op low, low the low end of a range (its number, or Remembered.caseLow).
bool CaseHoldsWithLow(const ChosenValue& value, double low, Token op) {
  if (value.kind == KindNumber) return NumbersHold(value.number, low, op);
  return CompareTexts(Remembered.caseValue, Remembered.caseLow, op) != 0;
}

// The items evaluated so far of the Select Case being chosen: a number
// literal alone is taken as it stands, the current value set to the last of
// them only once the choice is made, where it is the last item evaluated.
struct ItemsTaken {
  bool literalLast = false;
  double literal = 0;
};

// An item program's value, of the value's kind, into the current value (its
// number into x); false when this pass must read it (reading reports an item
// of another kind).
bool TakeItem(std::int32_t program, ValueKind kind, ItemsTaken& taken, double& x) {
  const Program& p = Remembered.programs[static_cast<std::size_t>(program)];
  const Step& first = Remembered.steps[p.first];
  if (p.shape == Shape::Single && first.kind == StepKind::Number) {
    if (kind != KindNumber) return false;
    taken.literalLast = true;
    taken.literal = x = first.number;
    return true;
  }
  ValueKind r = KindFailed;
  if (EngineState.ExpressionDepth >= p.depthLimit || !ComputeSteps(p, r) || r != kind) return false;
  taken.literalLast = false;
  x = CurrentValue.number;
  return true;
}

// value op item, as reading compares an item with the value: x is the item's
// number; its text is the current value's.
bool CaseHolds(const ChosenValue& value, double x, Token op) {
  if (value.kind == KindNumber) return NumbersHold(value.number, x, op);
  return CompareTexts(Remembered.caseValue, CurrentValue.Text(), op) != 0;
}

// Whether an item holds for value; false in `read` when the pass must read.
bool ItemHolds(const RememberedCaseItem& item, const ChosenValue& value, ItemsTaken& taken, bool& read) {
  double x = 0;
  if (!TakeItem(item.program, value.kind, taken, x)) {
    read = true;
    return false;
  }
  if (item.kind == CaseItemKind::Equal) return CaseHolds(value, x, TokEqual);
  if (item.kind == CaseItemKind::Is) return CaseHolds(value, x, item.op);
  const double low = x;
  if (value.kind != KindNumber) Remembered.caseLow = CurrentValue.Text();
  if (!TakeItem(item.high, value.kind, taken, x)) {
    read = true;
    return false;
  }
  const bool upward = CaseHoldsWithLow(value, low, TokGreaterEqual) && CaseHolds(value, x, TokLessEqual);
  const bool downward = CaseHoldsWithLow(value, low, TokLessEqual) && CaseHolds(value, x, TokGreaterEqual);
  return upward || downward;
}

}  // namespace

bool RememberedCases(int statement) {
  const std::int32_t slot = Remembered.assignments[static_cast<std::size_t>(statement)].trueBlock;
  if (slot > 0) return true;
  if (slot == NeverRemembered) return false;
  return LearnCases(statement);
}

const compiled::RememberedCase& CaseOf(const RememberedStatement& a, std::size_t number) {
  return Remembered.cases[static_cast<std::size_t>(a.firstArm) + number];
}

int ChooseCase(const RememberedStatement& a) {
  ChosenValue value;
  if (!ComputeSteps(Remembered.programs[static_cast<std::size_t>(a.program)], value.kind) ||
      value.kind == KindFailed)
    return -1;
  value.number = CurrentValue.number;
  if (value.kind != KindNumber) Remembered.caseValue = CurrentValue.Text();
  ItemsTaken taken;
  std::size_t m = 0;
  for (; m < a.armCount; ++m) {
    const RememberedCase& c = CaseOf(a, m);
    if (c.isElse) break;
    // Every item of the line is evaluated, as reading evaluates them.
    bool matched = false;
    bool read = false;
    for (std::size_t i = 0; i < c.itemCount; ++i) {
      if (ItemHolds(Remembered.caseItems[static_cast<std::size_t>(c.firstItem) + i], value, taken, read))
        matched = true;
      if (read) return -1;
    }
    if (matched) break;
  }
  if (taken.literalLast) SetCurrentNumber(taken.literal);
  return static_cast<int>(m);
}

void SettleInCase(const RememberedStatement& a, std::size_t chosen, std::size_t done) {
  EngineStateRecord& s = EngineState;
  TakeStatementName(a);
  FinishSteps(Remembered.programs[static_cast<std::size_t>(a.program)]);
  // The Case lines up to the chosen one were read, their items evaluated.
  const std::size_t lines = chosen < a.armCount ? chosen + 1 : a.armCount;
  for (std::size_t m = 0; m < lines; ++m) {
    const RememberedCase& c = CaseOf(a, m);
    for (std::size_t i = 0; i < c.itemCount; ++i) {
      const RememberedCaseItem& item = Remembered.caseItems[static_cast<std::size_t>(c.firstItem) + i];
      FinishSteps(Remembered.programs[static_cast<std::size_t>(item.program)]);
      if (item.kind == CaseItemKind::Range)
        FinishSteps(Remembered.programs[static_cast<std::size_t>(item.high)]);
    }
  }
  s.PushedToken = 0;
  if (chosen >= a.armCount) return;
  const RememberedCase& c = CaseOf(a, chosen);
  s.ReadPos = c.blockStart;
  s.EndKind = c.lineEndKind;
  const RememberedBody& block = Remembered.trueBlocks[static_cast<std::size_t>(c.block)];
  for (std::size_t i = 0; i < done; ++i)
    FinishStatement(Remembered.assignments[static_cast<std::size_t>(block.statements[i])]);
}

namespace {

// The reader at the end of the whole statement, as passing over its last block leaves it.
void LeaveAtStatementEnd(const RememberedStatement& a) {
  EngineStateRecord& s = EngineState;
  s.ReadPos = a.falseEnd;
  s.PushedToken = 0;
  s.EndKind = a.falseEndKind;
}

}  // namespace

void FinishCase(const RememberedStatement& a, std::size_t chosen) {
  const std::size_t done =
      chosen < a.armCount
          ? Remembered.trueBlocks[static_cast<std::size_t>(CaseOf(a, chosen).block)].statements.size()
          : 0;
  SettleInCase(a, chosen, done);
  LeaveAtStatementEnd(a);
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

namespace {

// The token fields as the first `count` ElseIf conditions of a leave them.
void FinishArmConditions(const RememberedStatement& a, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    FinishSteps(Remembered.programs[static_cast<std::size_t>(
        Remembered.arms[static_cast<std::size_t>(a.firstArm) + i].program)]);
}

}  // namespace

const RememberedArm& ArmOf(const RememberedStatement& a, std::size_t arm) {
  return Remembered.arms[static_cast<std::size_t>(a.firstArm) + arm];
}

bool TakeArmConditionDeferred(int program, ValueKind& r) {
  const Program& p = Remembered.programs[static_cast<std::size_t>(program)];
  if (EngineState.ExpressionDepth >= p.depthLimit) return false;
  return ComputeSteps(p, r);
}

void SettleInArm(const RememberedStatement& a, std::size_t arm, const RememberedBody& block,
                 std::size_t done) {
  EngineStateRecord& s = EngineState;
  TakeStatementName(a);
  FinishSteps(Remembered.programs[static_cast<std::size_t>(a.program)]);
  FinishArmConditions(a, arm + 1);
  const RememberedArm& x = ArmOf(a, arm);
  s.ReadPos = x.blockStart;
  s.PushedToken = 0;
  s.EndKind = x.lineEndKind;
  for (std::size_t i = 0; i < done; ++i)
    FinishStatement(Remembered.assignments[static_cast<std::size_t>(block.statements[i])]);
}

void FinishArmIf(const RememberedStatement& a, std::size_t arm, const RememberedBody& block) {
  SettleInArm(a, arm, block, block.statements.size());
  LeaveAtStatementEnd(a);
}

void SettleInElseBlock(const RememberedStatement& a, const RememberedBody& block, std::size_t done) {
  EngineStateRecord& s = EngineState;
  TakeStatementName(a);
  FinishSteps(Remembered.programs[static_cast<std::size_t>(a.program)]);
  FinishArmConditions(a, a.armCount);
  // Passing over the first block leaves the token fields as they were; the
  // Else is taken and its line's end read.
  s.ReadPos = a.elseStart;
  s.PushedToken = 0;
  s.EndKind = a.elseLineEndKind;
  for (std::size_t i = 0; i < done; ++i)
    FinishStatement(Remembered.assignments[static_cast<std::size_t>(block.statements[i])]);
}

void FinishElseIf(const RememberedStatement& a, const RememberedBody& block) {
  SettleInElseBlock(a, block, block.statements.size());
  LeaveAtStatementEnd(a);
}

void FinishTrueIf(const RememberedStatement& a, const RememberedBody& block) {
  SettleInTrueBlock(a, block, block.statements.size());
  LeaveAtStatementEnd(a);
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
  const Program& p = Remembered.programs[static_cast<std::size_t>(program)];
  // The usual condition, a variable compared with a number, without the rest.
  if (p.shape == Shape::OnNumber) {
    const Step* step = Remembered.steps.data() + p.first;
    double x = 0;
    if (!FirstNumber(step[0], x) || !ApplyStep(step[1].op, x, step[1].number)) return false;
    SetCurrentNumber(x);
    r = KindNumber;
    return true;
  }
  return ComputeSteps(p, r);
}

void FinishProgram(int program) { FinishSteps(Remembered.programs[static_cast<std::size_t>(program)]); }

void FinishStatement(const RememberedStatement& a) {
  TakeStatementName(a);
  FinishSteps(Remembered.programs[static_cast<std::size_t>(a.program)]);
  EngineStateRecord& s = EngineState;
  s.PushedToken = 0;
  if (a.kind == StatementKind::If) {
    FinishArmConditions(a, a.armCount);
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
  Remembered.madeTexts.assign(MaxStepHeight + 3, std::string());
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
  std::vector<RememberedArm>().swap(Remembered.arms);
  std::vector<compiled::RememberedCase>().swap(Remembered.cases);
  std::vector<compiled::RememberedCaseItem>().swap(Remembered.caseItems);
  std::string().swap(Remembered.caseValue);
  std::vector<std::string>().swap(Remembered.madeTexts);
  std::string().swap(Remembered.caseLow);
  std::vector<RememberedBody>().swap(Remembered.bodies);
  std::vector<RememberedStatement>().swap(Remembered.assignments);
  std::vector<Program>().swap(Remembered.programs);
  std::vector<Step>().swap(Remembered.steps);
  std::vector<std::string>().swap(Remembered.texts);
}

bool TakeCompiledSteps(std::int32_t program, ValueKind& r) {
  return TakeSteps(Remembered.programs[static_cast<std::size_t>(program)], r);
}

ValueKind ReadAndWatchInto(std::int32_t& slot) { return ReadAndWatch(slot); }
