// Built-in functions, MsgBox and InputBox.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"

[[nodiscard]] ValueKind CallNumericFunction(Token fn);

// What the functions compute from their arguments, for the reading above and
// for compiled expressions (script/compiled/expressions.cpp) alike.
// Whether fn is Len, Mid, Left, Right, Trim, LTrim or RTrim.
[[nodiscard]] constexpr bool IsTextFunction(Token fn) {
  return fn == KwLen || fn == KwMid || fn == KwLeft || fn == KwRight || fn == KwTrim || fn == KwLTrim ||
         fn == KwRTrim;
}
// Int, Fix, Round, Abs or Sgn of x; false for any other token.
[[nodiscard]] bool NumericFunctionValue(Token fn, double x, double& result);
// RGB of three channel arguments; false where one is not a finite number.
[[nodiscard]] bool RGBValue(double red, double green, double blue, double& result);
// Mid's start, 1 up to the text's size, from its argument x; false where it is not one.
[[nodiscard]] bool MidStart(double x, std::size_t size, std::size_t& start);
// A count of Mid, Left or Right from its argument x; false where it is not one.
[[nodiscard]] bool TextCount(double x, std::size_t& count);
// The part of s that Mid (from start, count characters), Left or Right (count
// characters), Trim, LTrim or RTrim gives.
[[nodiscard]] std::string_view TextFunctionPart(Token fn, std::string_view s, std::size_t start,
                                                std::size_t count);
[[nodiscard]] ValueKind CallTextFunction(Token fn);
// The statement form also returns KindNumber, but stores no button number and pushes back the
// token that ended its arguments.
[[nodiscard]] ValueKind CallMsgBox(bool asFunction);
[[nodiscard]] ValueKind CallInputBox();
[[nodiscard]] ValueKind CallIsSelected();
[[nodiscard]] ValueKind CallIsNumeric();

// Must equal the resourceId in the InputBox dialog template.
inline constexpr int InputBoxDialogId = 106;
BOOL INPUTBOXWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
