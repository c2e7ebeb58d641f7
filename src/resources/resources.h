// The library's resources: the menu, the dialogs and the icon, as data.
#pragma once

#include "platform/platform.h"

inline constexpr int IconResourceId = 101;
inline constexpr const char* MenuResourceName = "QUILMARK";
inline constexpr int GoToLineDialogId = 105;
inline constexpr const char* AboutDialogName = "About";
// The Go To Line dialog's line number field.
inline constexpr int GoToLineFieldId = 1000;
// The Find and Replace dialogs and their fields.
inline constexpr int FindDialogId = 107;
inline constexpr int ReplaceDialogId = 108;
inline constexpr int FindWhatFieldId = 1100;
inline constexpr int ReplaceWithFieldId = 1101;
inline constexpr int MatchCaseBoxId = 1102;
inline constexpr int ReplaceButtonId = 1103;
inline constexpr int ReplaceAllButtonId = 1104;

// The commands of the menu, which the editor window handles.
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
inline constexpr UINT CmdFind = 16;
inline constexpr UINT CmdFindNext = 17;
inline constexpr UINT CmdReplace = 18;
inline constexpr UINT CmdHelp = 20;
inline constexpr UINT CmdAbout = 22;
inline constexpr UINT CmdExecuteScript = 101;
inline constexpr UINT CmdGoToLine = 102;
inline constexpr UINT CmdUndoScript = 103;

// Registers every resource with the platform (idempotent).
void RegisterResources();
// The parts, each kept with its own data.
void RegisterMenuResources();
void RegisterEditorDialogResources();
void RegisterInputBoxDialogResource();
