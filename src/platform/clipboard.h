// The clipboard (text only).
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

inline constexpr UINT CF_TEXT = 1;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// Our layer keeps the clipboard's text directly instead of global memory handles.
void SetClipboardText(std::string text);
std::optional<std::string> GetClipboardText();
