// The help viewer. No viewer exists here: opening help is recorded as an event
// "help" with the file and command, and a front end shows the language reference.
#pragma once

#include "platform/platform.h"

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;

BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);
