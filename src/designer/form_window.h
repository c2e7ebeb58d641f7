// The front end's view of the form windows: their controls as decorations of a
// snapshot, and a click on one of them (WM_DECORATIONCLICK).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct WindowSnapshot;

namespace designer {
void DecorateFormWindow(std::uint32_t hwnd, WindowSnapshot& snapshot);
// The designer's tool windows (not forms) are decorated by this routine; nullptr: none.
void SetToolWindowDecorator(void (*decorator)(std::uint32_t hwnd, WindowSnapshot& snapshot));
// A menu's Shortcut as written in the form file (^N, +{F5}, %{BKSP}) as its
// popup shows it (Ctrl+N, Shift+F5, Alt+Bksp); "" for none.
std::string ShortcutText(std::string_view keys);
std::intptr_t OnDecorationClick(std::uint32_t hwnd, std::uintptr_t wParam, std::intptr_t lParam);
}  // namespace designer
