// Built-in functions: the numeric and text functions, MsgBox, IsSelected and
// IsNumeric. InputBox and its dialog procedure live in inputbox.cpp.
//
// Every routine starts right after its keyword, reads its own argument list
// from the token stream, leaves its result in CurrentValue and returns a
// ValueKind. The first fault is reported once and KindFailed is passed up.
#include "script/eval/builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "host/host_services.h"
#include "platform/platform.h"
#include "script/eval/builtin_args.h"
#include "script/eval/expression.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

// ---------------------------------------------------------------------------
// Argument-list helpers shared with InputBox.

// The next token must be t; otherwise report the message and fail.
bool ExpectArgumentToken(Token t, const char* message) {
  if (NextToken() != t) {
    ReportError(message);
    return false;
  }
  return true;
}

// A number argument: an expression of kind KindNumber.
bool ReadNumberArgument(double& out) {
  if (EvaluateExpression() != KindNumber) {
    ReportError(MsgIllegalArgument);
    return false;
  }
  out = CurrentValue.number;
  return true;
}

// An any-kind argument: every kind but KindFailed; the argument's text counts.
static bool EvaluateAnyArgument() {
  if (EvaluateExpression() != KindFailed) return true;
  ReportError(MsgIllegalArgument);
  return false;
}

bool ReadTextArgument(std::string& out, std::size_t limit) {
  if (!EvaluateAnyArgument()) return false;
  out.assign(CurrentValue.Text(), 0, limit);
  return true;
}

// ReadTextArgument for the whole text, taken over from the current value
// instead of copied; out's buffer goes to the current value in exchange, and
// can be handed back the same way once the argument is no longer needed.
static bool TakeTextArgument(std::string& out) {
  if (!EvaluateAnyArgument()) return false;
  static_cast<void>(CurrentValue.Text());
  out.swap(CurrentValue.MutableText());
  return true;
}

// A whole number: the value truncated towards zero, as a signed 16-bit integer.
// Values that do not fit (NaN and the infinities included) are refused here,
// before any conversion to an integer type.
bool TruncateToInt16(double x, std::int16_t& out) {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  if (t < -32768.0 || t > 32767.0) return false;
  out = static_cast<std::int16_t>(t);
  return true;
}

// The low bits of a whole number: truncated towards zero, then reduced modulo
// 2^bits into 0 .. 2^bits - 1, the way a two's-complement cut keeps them. fmod
// is exact, so this holds for every finite magnitude.
bool LowBitsOf(double x, int bits, std::uint32_t& out) {
  if (!std::isfinite(x)) return false;
  const double modulus = std::ldexp(1.0, bits);
  double m = std::fmod(std::trunc(x), modulus);
  if (m < 0) m += modulus;
  if (!(m >= 0 && m < modulus)) m = 0;  // -0 and rounding at the edge
  out = static_cast<std::uint32_t>(m);
  return true;
}

// ---------------------------------------------------------------------------
// Int, Fix, Round, Abs, Sgn: "(", one number, ")"; RGB: "(", three numbers, ")".

// One RGB channel: truncated towards zero and cut to its low 8 bits, no clamping.
static bool ReadChannel(std::uint32_t& channel) {
  double x = 0;
  if (!ReadNumberArgument(x)) return false;
  if (!LowBitsOf(x, 8, channel)) {
    ReportError(MsgIllegalArgument);
    return false;
  }
  return true;
}

static double RGBOfChannels(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return static_cast<double>(red + 256u * green + 65536u * blue);
}

bool RGBValue(double red, double green, double blue, double& result) {
  std::uint32_t r = 0, g = 0, b = 0;
  if (!LowBitsOf(red, 8, r) || !LowBitsOf(green, 8, g) || !LowBitsOf(blue, 8, b)) return false;
  result = RGBOfChannels(r, g, b);
  return true;
}

// RGB(red, green, blue) = red + 256 * green + 65536 * blue; stored before ")" is tested.
static ValueKind CallRGB() {
  std::uint32_t red = 0, green = 0, blue = 0;
  if (!ReadChannel(red)) return KindFailed;
  if (!ExpectArgumentToken(TokComma, MsgCommaMissing)) return KindFailed;
  if (!ReadChannel(green)) return KindFailed;
  if (!ExpectArgumentToken(TokComma, MsgCommaMissing)) return KindFailed;
  if (!ReadChannel(blue)) return KindFailed;
  SetCurrentNumber(RGBOfChannels(red, green, blue));
  if (!ExpectArgumentToken(TokRParen, MsgCloseParenMissing)) return KindFailed;
  return KindNumber;
}

// Int, Fix, Round, Abs, Sgn and RGB: "(", the number arguments, ")", then the result.
ValueKind CallNumericFunction(Token fn) {
  if (!ExpectArgumentToken(TokLParen, MsgOpenParenMissing)) return KindFailed;
  if (fn == KwRGB) return CallRGB();
  double x = 0;
  if (!ReadNumberArgument(x)) return KindFailed;
  if (!ExpectArgumentToken(TokRParen, MsgCloseParenMissing)) return KindFailed;
  double result = 0;
  if (!NumericFunctionValue(fn, x, result)) {
    ReportError("Illegal expression");
    return KindFailed;
  }
  SetCurrentNumber(result);
  return KindNumber;
}

bool NumericFunctionValue(Token fn, double x, double& result) {
  switch (fn) {
    case KwInt: result = std::floor(x); return true;
    case KwFix: result = x < 0 ? std::ceil(x) : std::floor(x); return true;
    case KwRound: result = RoundHalfAway(x); return true;
    case KwAbs: result = std::fabs(x); return true;
    case KwSgn: result = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Len, Mid, Left, Right, Trim, LTrim, RTrim.

bool TextCount(double x, std::size_t& count) {
  std::int16_t n = 0;
  if (!TruncateToInt16(x, n) || n < 0) return false;
  count = static_cast<std::size_t>(n);
  return true;
}

bool MidStart(double x, std::size_t size, std::size_t& start) {
  std::int16_t n = 0;
  if (!TruncateToInt16(x, n) || n < 1 || static_cast<std::size_t>(n) > size) return false;
  start = static_cast<std::size_t>(n);
  return true;
}

std::string_view TextFunctionPart(Token fn, std::string_view s, std::size_t start, std::size_t count) {
  switch (fn) {
    case KwMid: return s.substr(start - 1, count);
    case KwLeft: return s.substr(0, std::min(count, s.size()));
    case KwRight: return s.substr(s.size() - std::min(count, s.size()));
    default: {
      std::size_t first = 0, last = s.size();
      if (fn != KwRTrim)
        while (first < last && IsSpaceChar(static_cast<unsigned char>(s[first]))) ++first;
      if (fn != KwLTrim)
        while (last > first && IsSpaceChar(static_cast<unsigned char>(s[last - 1]))) --last;
      return s.substr(first, last - first);
    }
  }
}

// A count for Mid, Left or Right: a number truncated to 16 bits, not negative.
static bool ReadCount(std::size_t& count) {
  double x = 0;
  if (!ReadNumberArgument(x)) return false;
  if (!TextCount(x, count)) {
    ReportError(MsgIllegalArgument);
    return false;
  }
  return true;
}

// Leaves a text result: the text itself with the number 0, whatever it reads as.
static ValueKind StoreTextResult(std::string result) {
  CurrentValue.MutableText() = std::move(result);
  CurrentValue.number = 0;
  return KindText;
}

// "(" s, then the function's own arguments and step, then ")".
ValueKind CallTextFunction(Token fn) {
  if (!ExpectArgumentToken(TokLParen, MsgOpenParenMissing)) return KindFailed;
  if (fn == KwLen) {
    // Only the length counts: the argument stays where it is, as the other
    // functions leave it once they have handed it back.
    if (!EvaluateAnyArgument()) return KindFailed;
    const auto length = static_cast<double>(CurrentValue.TextLength());
    CurrentValue.readingKnown = false;
    if (!ExpectArgumentToken(TokRParen, MsgCloseParenMissing)) return KindFailed;
    SetCurrentNumber(length);
    return KindNumber;
  }
  // The argument is kept whole: a long property text is measured and cut by
  // its real length, never by a truncated copy. Its buffer is handed back
  // below, so a long text costs no new one.
  std::string s;
  if (!TakeTextArgument(s)) return KindFailed;

  std::string result;
  bool numeric = false;
  double number = 0;
  switch (fn) {
    case KwLen:
      numeric = true;
      number = static_cast<double>(s.size());
      break;
    case KwMid: {
      if (!ExpectArgumentToken(TokComma, MsgCommaMissing)) return KindFailed;
      double x = 0;
      if (!ReadNumberArgument(x)) return KindFailed;
      std::size_t start = 0;
      if (!MidStart(x, s.size(), start)) {
        ReportError(MsgIllegalArgument);
        return KindFailed;
      }
      if (!ExpectArgumentToken(TokComma, MsgCommaMissing)) return KindFailed;
      std::size_t length = 0;
      if (!ReadCount(length)) return KindFailed;
      result = TextFunctionPart(fn, s, start, length);
      break;
    }
    case KwLeft:
    case KwRight: {
      if (!ExpectArgumentToken(TokComma, MsgCommaMissing)) return KindFailed;
      std::size_t n = 0;
      if (!ReadCount(n)) return KindFailed;
      result = TextFunctionPart(fn, s, 0, n);
      break;
    }
    case KwTrim:
    case KwLTrim:
    case KwRTrim: result = TextFunctionPart(fn, s, 0, 0); break;
    default: ReportError("Illegal expression"); return KindFailed;
  }

  s.swap(CurrentValue.MutableText());
  if (!ExpectArgumentToken(TokRParen, MsgCloseParenMissing)) return KindFailed;
  if (numeric) {
    SetCurrentNumber(number);
    return KindNumber;
  }
  return StoreTextResult(std::move(result));
}

// ---------------------------------------------------------------------------
// MsgBox.

// MsgBox prompt [, [buttons] [, title]]: shows a task-modal box without owner and
// gives the number of the button pressed (function form) or nothing (statement form).
ValueKind CallMsgBox(bool asFunction) {
  // 1. The function form opens with "(".
  if (asFunction && !ExpectArgumentToken(TokLParen, MsgOpenParenMissing)) return KindFailed;
  // 2. The prompt, any kind.
  std::string prompt;
  if (!ReadTextArgument(prompt, MaxTextLength)) return KindFailed;
  std::uint32_t buttons = 0;
  std::string title = ApplicationTitle;
  // 3. Without a comma: no buttons value, the application title.
  Token t = NextToken();
  if (t == TokComma) {
    // 4. The buttons value, or an empty argument.
    t = NextToken();
    EngineState.PushedToken = t;
    if (t != TokComma) {
      double x = 0;
      if (!ReadNumberArgument(x)) return KindFailed;
      if (!LowBitsOf(x, 16, buttons)) {
        ReportError(MsgIllegalArgument);
        return KindFailed;
      }
    }
    // 5. The title.
    t = NextToken();
    if (t == TokComma) {
      if (!ReadTextArgument(title, MaxTextLength)) return KindFailed;
      t = NextToken();
    }
  }
  // 6. The token in hand closes the function form; the statement form leaves it to the dispatcher.
  if (asFunction) {
    if (t != TokRParen) {
      ReportError(MsgCloseParenMissing);
      return KindFailed;
    }
  } else {
    EngineState.PushedToken = t;
  }
  // 7. The box: no owner, the buttons value as style, modal for the task.
  const int answer = MessageBox(0, prompt.c_str(), title.c_str(), buttons | MB_TASKMODAL);
  // 8. The function form gives the button pressed.
  if (asFunction) SetCurrentNumber(static_cast<double>(answer));
  return KindNumber;
}

// ---------------------------------------------------------------------------
// IsSelected and IsNumeric.

// IsSelected(control): -1 when the control is among the designer's selected controls, else 0.
ValueKind CallIsSelected() {
  if (!ExpectArgumentToken(TokLParen, MsgOpenParenMissing)) return KindFailed;
  const Token t = NextToken();
  if (t != TokControl && !(t == TokVariable && EngineState.VariableKind == 2)) {
    ReportError("Expected: control name or control variable");
    return KindFailed;
  }
  const ControlRef tested = EngineState.CurrentControl;
  ControlRef received = HostWalkControls(tested, WalkFirstSelected);
  // The selection is the host's list; a bound keeps a damaged list from hanging the run.
  for (std::uint32_t steps = 0; received != 0 && received != tested; ++steps) {
    if (steps >= 0x100000u) {
      received = 0;
      break;
    }
    received = HostWalkControls(received, WalkNextSelected);
  }
  // An empty Control variable (0) is never selected: the walk ending at 0 is not a match.
  const double result = received != 0 ? -1.0 : 0.0;
  if (!ExpectArgumentToken(TokRParen, MsgCloseParenMissing)) return KindFailed;
  SetCurrentNumber(result);
  return KindNumber;
}

// IsNumeric(variant): -1 when the variable's text passes the number test and ends with a digit, else 0.
ValueKind CallIsNumeric() {
  if (!ExpectArgumentToken(TokLParen, MsgOpenParenMissing)) return KindFailed;
  const Token t = NextToken();
  const int index = EngineState.VariableIndex;
  if (t != TokVariable || EngineState.VariableKind != 1 || index < 0 ||
      static_cast<std::size_t>(index) >= VariableTable.variants.size()) {
    ReportError("Expected: Variant variable");
    return KindFailed;
  }
  const std::string_view text = VariableTable.variants[static_cast<std::size_t>(index)].Text();
  // The empty text passes the number test but has no digit to end with: not numeric.
  const bool numeric =
      !text.empty() && PassesNumberTest(text) && IsDigitChar(static_cast<unsigned char>(text.back()));
  if (!ExpectArgumentToken(TokRParen, MsgCloseParenMissing)) return KindFailed;
  SetCurrentNumber(numeric ? -1.0 : 0.0);
  return KindNumber;
}
