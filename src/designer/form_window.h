// The front end's view of the form windows: their controls as decorations of a
// snapshot, and a click on one of them (WM_DECORATIONCLICK).
#pragma once

#include <cstdint>

struct WindowSnapshot;

namespace designer {
void DecorateFormWindow(std::uint32_t hwnd, WindowSnapshot& snapshot);
// The designer's tool windows (not forms) are decorated by this routine; nullptr: none.
void SetToolWindowDecorator(void (*decorator)(std::uint32_t hwnd, WindowSnapshot& snapshot));
std::intptr_t OnDecorationClick(std::uint32_t hwnd, std::uintptr_t wParam, std::intptr_t lParam);
}  // namespace designer
