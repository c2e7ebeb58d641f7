// Files dropped on a window by the front end (a file dragged onto the page).
// The window receives WM_DROPFILES with the drop in wParam; it takes the file
// with DragQueryFile and gives the drop back with DragFinish, as the classic
// shell's drops go. Here a drop carries the file's bytes, not a path: the file
// lives on the person's machine, not the host's.
#pragma once

#include <string>

#include "platform/platform.h"

inline constexpr UINT WM_DROPFILES = 0x0233;

// The dropped file's name (no folder) and bytes; `complete` is false when the
// front end refused to send a file this large, so only its name came. False
// when the drop is not (or no longer) one.
bool DragQueryFile(WPARAM drop, std::string* name, std::string* bytes, bool* complete);
void DragFinish(WPARAM drop);

// Platform side: keeps a dropped file until its window finishes with it.
WPARAM RememberDrop(std::string name, std::string bytes, bool complete);
