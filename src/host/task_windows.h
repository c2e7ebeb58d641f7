// Disabling and re-enabling the task's top-level windows around a modal dialog.
#pragma once

#include "platform/platform.h"

// Disables every enabled top-level window of the current task, walking the
// top-level list that anyWindow belongs to (nothing when it is 0), and keeps
// the list for the matching EnableTaskWindows.
void DisableTaskWindows(HWND anyWindow);
// Enables the windows of the last list again and gives the focus to focus
// (the edit control that the dialog interrupted).
void EnableTaskWindows(HWND focus);
