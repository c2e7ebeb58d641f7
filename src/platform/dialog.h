// Dialogs built from templates in dialog units, run modally with a dialog procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;

inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
inline constexpr DWORD BS_CHECKBOX = 0x02;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03;
inline constexpr DWORD BS_RADIOBUTTON = 0x04;
inline constexpr DWORD BS_3STATE = 0x05;
inline constexpr DWORD BS_AUTO3STATE = 0x06;
inline constexpr DWORD BS_GROUPBOX = 0x07;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;

// A button's notification in WM_COMMAND, and the message that clicks a button.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr UINT BM_CLICK = 0x00F5;
// A check box's or option button's state: BM_GETCHECK returns it, BM_SETCHECK
// sets it (wParam); a push button has none and answers 0.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
inline constexpr UINT BST_INDETERMINATE = 2;

// Window classes of dialog controls: "button", "static", "edit".
struct DialogItemTemplate {
  int id = 0;
  std::string className;             // "button", "static", "edit"
  std::string text;                  // for an icon: the icon resource's number as text
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;                   // WS_* | BS_*/SS_*/ES_* bits
};

struct DialogTemplate {
  int resourceId = 0;                // number of the resource (0 if named only)
  std::string name;                  // resource name (may be empty)
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  std::string caption;
  std::string fontName = "MS Sans Serif";
  int fontPoints = 8;
  std::vector<DialogItemTemplate> items;
};

// Dialog resources are registered under their number and/or name (names match without regard to case).
void RegisterDialogResource(const DialogTemplate& tmpl);
const DialogTemplate* FindDialogResource(int id);
const DialogTemplate* FindDialogResource(const char* name);

// Runs the dialog modally in a nested loop; disables the owner while it runs.
// Returns the value given to EndDialog, or -1 when the template does not exist.
int DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam);
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM initParam);
// The same with a template given directly (the file dialogs build theirs at run time).
int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                           LPARAM initParam);
// A modeless dialog: created and initialised, but no loop runs; the caller's
// loop hands its messages to IsDialogMessage and destroys it with DestroyWindow.
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                               LPARAM initParam);
BOOL EndDialog(HWND dialog, int result);
// Handles the dialog's own keys (Tab and Shift+Tab between tab stops, Enter for
// the default button, Esc for Cancel) and dispatches every other message for the
// dialog or its controls. FALSE: the message is not the dialog's.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
UINT GetDlgItemText(HWND dialog, int id, char* buffer, int maxCount);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
// A check box's or option button's state by its id (BM_SETCHECK / BM_GETCHECK).
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the option button `check` and clears the others with ids first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// Dialog units to pixels by the dialog font's base units (average character
// width and height of "MS Sans Serif" 8 pt: 6 by 13 pixels here).
// Each value is converted on its own, rounded as MulDiv rounds: left = x * baseX / 4,
// top = y * baseY / 8, right = left + cx * baseX / 4, bottom = top + cy * baseY / 8.
RECT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y, int cx, int cy);

// Forgets every dialog that is running (part of the layer's reset; resources stay registered).
void ResetDialogs();
