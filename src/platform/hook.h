// The keyboard hook chain. Every key message passes the installed hooks before
// it is translated and delivered; a hook that returns non-zero swallows it.
#pragma once

#include "platform/platform.h"

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
using FARPROC = void (*)();

inline constexpr int WH_KEYBOARD = 2;
inline constexpr int HC_ACTION = 0;
inline constexpr int HC_NOREMOVE = 3;

// Key data bits (lParam of key messages and keyboard hooks).
inline constexpr LPARAM KF_REPEAT_MASK = 0xFFFF;  // repeat count in bits 0..15
inline constexpr LPARAM KF_ALTDOWN_BIT = 1L << 29;
inline constexpr LPARAM KF_UP_BIT = 1L << 31;

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Called by the message layer for each key message before delivery.
// Returns true when a hook swallowed the key.
bool RunKeyboardHooks(int code, WPARAM virtualKey, LPARAM keyData);
// Removes every hook (part of the layer's reset).
void ResetKeyboardHooks();

// The library's table of exports: procedures looked up by name without regard to case.
void RegisterExport(const char* name, FARPROC proc);
FARPROC GetProcAddress(HINSTANCE module, const char* name);
