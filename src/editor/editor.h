// The editor window and its commands.
#pragma once

#include "platform/platform.h"

extern HWND EditorWindow;
extern HWND EditControl;

inline constexpr int EditControlId = 1;
inline constexpr int ScriptTextLimit = 32000;
inline constexpr const char* EditorClassName = "QuilmarkClass";

// Menu commands.
inline constexpr UINT CmdNew = 1;
inline constexpr UINT CmdOpen = 2;
inline constexpr UINT CmdSave = 3;
inline constexpr UINT CmdSaveAs = 4;
inline constexpr UINT CmdExit = 6;
inline constexpr UINT CmdUndo = 10;
inline constexpr UINT CmdCut = 11;
inline constexpr UINT CmdCopy = 12;
inline constexpr UINT CmdPaste = 13;
inline constexpr UINT CmdDelete = 14;
inline constexpr UINT CmdSelectAll = 15;
inline constexpr UINT CmdHelp = 20;
inline constexpr UINT CmdAbout = 22;
inline constexpr UINT CmdExecuteScript = 101;
inline constexpr UINT CmdGoToLine = 102;
inline constexpr UINT CmdUndoScript = 103;

LRESULT QMKWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
int PromptSaveChanges(UINT buttons);
void DisableTaskWindows();
void EnableTaskWindows();
