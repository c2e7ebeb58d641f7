// The designer's own main window: a strip across the top of the desktop with
// the designer's menu (open, save and close the forms; start and end run
// mode; exit), as the 1990s designer had above its forms.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

inline constexpr const char* DesignerClassName = "QuilmarkDesigner";

// Menu commands of the designer's window.
inline constexpr UINT DesignerCmdOpen = 2001;
inline constexpr UINT DesignerCmdSave = 2002;
inline constexpr UINT DesignerCmdSaveAll = 2003;
inline constexpr UINT DesignerCmdClose = 2004;
inline constexpr UINT DesignerCmdExit = 2005;
inline constexpr UINT DesignerCmdStart = 2011;
inline constexpr UINT DesignerCmdEnd = 2012;
// Window: the designer's tool windows, shown and brought forward.
inline constexpr UINT DesignerCmdProperties = 2021;
inline constexpr UINT DesignerCmdProject = 2022;
inline constexpr UINT DesignerCmdToolbox = 2023;
inline constexpr UINT DesignerCmdEditor = 2025;  // the script editor, brought forward
// Window: the desktop's colour, chosen in a small dialog.
inline constexpr UINT DesignerCmdDesktop = 2024;
// Edit: the designer's own edits of the current form's selection, as its keys make them.
inline constexpr UINT DesignerCmdUndo = 2041;
inline constexpr UINT DesignerCmdCut = 2042;
inline constexpr UINT DesignerCmdCopy = 2043;
inline constexpr UINT DesignerCmdPaste = 2044;
inline constexpr UINT DesignerCmdDelete = 2045;
inline constexpr UINT DesignerCmdAlignToGrid = 2046;
// Options: the grid's settings, in the Environment Options dialog.
inline constexpr UINT DesignerCmdEnvironment = 2031;
// Window: one item per open form, in order of their captions.
inline constexpr UINT DesignerCmdFirstForm = 2100;
inline constexpr int DesignerWindowMenuPosition = 4;

// Host thread: registers the class and makes the window (once); `onExit` runs
// when the user chooses Exit or closes the window. Returns the window, 0 when
// it could not be made.
HWND CreateDesignerWindow(void (*onExit)());
// The window made by CreateDesignerWindow, or 0.
HWND DesignerWindow();
// Destroys the window and forgets its class (before the platform is reset).
void DestroyDesignerWindow();

// The desktop's colour as "#rrggbb": the one chosen last, kept in quilmark.ini
// under "Desktop", or the classic teal when none is kept or what is kept is
// no colour. The page draws the desktop in it.
inline constexpr const char* DefaultDesktopColor = "#008080";
std::string DesktopColor();
// Makes `colour` ("#rrggbb" or "rrggbb", hexadecimal digits) the desktop's and
// keeps it in quilmark.ini; false, and nothing changed, when it is no colour.
bool SetDesktopColor(std::string_view colour);

// Whether a control moved, sized or drawn on a form lands on the grid (Alt
// still places it freely), and the grid's spacing: kept in quilmark.ini under
// "AlignToGrid" and "GridWidth", set in Options > Environment.
bool AlignToGrid();
// Whether a run's renames are carried into the code that names the controls
// and forms: kept in quilmark.ini under "RenameCode", set in Options > Environment.
bool RenameInCode();
inline constexpr int GridWidthChoices[] = {60, 120, 240};

// The designer's caption for the project and its mode.
std::string DesignerCaption();

// Asks about every form changed since it was loaded or saved: Yes saves it
// (a failed save is shown, and nothing is left), No leaves it, Cancel keeps
// everything open. True when the forms may be left.
bool ConfirmLeavingForms(HWND owner);
