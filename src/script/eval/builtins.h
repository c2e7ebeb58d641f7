// Built-in functions, MsgBox and InputBox.
#pragma once

#include <string>

#include "platform/platform.h"
#include "script/eval/current_value.h"
#include "script/lexer/tokens.h"

[[nodiscard]] ValueKind CallNumericFunction(Token fn);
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
