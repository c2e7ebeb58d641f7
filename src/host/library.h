// The library's own globals: its instance handle, which its dialogs and hook
// are created with, its keyboard hook, and its profile file. Set at start-up
// (LibMain, VBINITCC); 0 while the library is not loaded.
#pragma once

#include "platform/hook.h"
#include "platform/platform.h"

extern HINSTANCE LibraryInstance;
// The address of the export EDITKEYHOOK, as looked up by name.
extern FARPROC HookProcedure;
// The installed keyboard hook; the hook passes keys on through it.
extern HHOOK KeyboardHook;

inline constexpr const char* ProfileFileName = "quilmark.ini";
inline constexpr const char* ProfileSection = "Quilmark";
