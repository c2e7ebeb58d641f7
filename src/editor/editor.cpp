// The editor window: its window procedure, the edit control's notifications and
// the updating of the menu before a popup opens.
#include "editor/editor.h"
#include "platform/drop.h"

#include <cstring>

#include "platform/clipboard.h"
#include "script/state.h"
#include "undo/journal.h"

HWND EditorWindow = 0;
HWND EditControl = 0;
WORD ScriptModified = 0;
char ScriptPath[ScriptPathSize] = {};
char ScriptFileTitle[ScriptFileTitleSize] = {};

namespace {

constexpr DWORD EditControlStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                   ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
// One tab stop every 16 dialog units.
constexpr int EditTabStop = 16;

// WM_CREATE: the journal's menu hook, the edit control as child 1, its limit, font and tab stops, the file
// dialog, the caption.
LRESULT OnCreate(HWND hwnd, LPARAM lParam) {
  const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
  const HINSTANCE instance = create != nullptr ? create->hInstance : GetWindowInstance(hwnd);
  EditorWindow = hwnd;
  SetJournalMenuHook(&ShowUndoScriptMenuText);
  EditControl = CreateWindow("edit", "", EditControlStyle, 0, 0, 0, 0, hwnd,
                             static_cast<HMENU>(EditControlId), instance, nullptr);
  if (EditControl != 0) {
    SendMessage(EditControl, EM_LIMITTEXT, static_cast<WPARAM>(ScriptTextLimit), 0);
    // Stock fonts are known to the platform by their stock number; set without redrawing.
    SendMessage(EditControl, WM_SETFONT, static_cast<WPARAM>(SYSTEM_FIXED_FONT), 0);
    static const int tabStops[1] = {EditTabStop};
    SendMessage(EditControl, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabStops));
  }
  PrepareFileDialog(hwnd);
  ScriptPath[0] = '\0';
  ScriptFileTitle[0] = '\0';
  SetEditorCaption();
  return 0;
}

// WM_SIZE: the edit control fills the client area.
LRESULT OnSize(LPARAM lParam) {
  if (EditControl != 0) MoveWindow(EditControl, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
  return 0;
}

// A notification of the edit control: changes mark the script, running out of space is shown.
LRESULT OnEditNotification(WORD notification) {
  switch (notification) {
    case EN_UPDATE: ScriptModified = 1; break;
    case EN_ERRSPACE:
    case EN_MAXTEXT:
      MessageBox(0, EditOutOfSpaceMessage, ApplicationTitle, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
      break;
    default: break;
  }
  return 0;
}

UINT EnabledIf(bool condition) { return MF_BYCOMMAND | (condition ? MF_ENABLED : MF_GRAYED); }

// WM_INITMENUPOPUP: Execute Script needs text; Undo, Paste, Cut, Copy and Delete follow the control.
LRESULT OnInitMenuPopup(LPARAM lParam) {
  const WORD position = LOWORD(static_cast<std::uintptr_t>(lParam));
  const WORD systemMenu = HIWORD(static_cast<std::uintptr_t>(lParam));
  if (systemMenu != 0 || EditControl == 0) return 0;
  const HMENU menu = GetMenu(EditorWindow);
  if (menu == 0) return 0;
  if (position == 0) {
    EnableMenuItem(menu, CmdExecuteScript, EnabledIf(GetWindowTextLength(EditControl) != 0));
  } else if (position == 1) {
    EnableMenuItem(menu, CmdUndo, EnabledIf(SendMessage(EditControl, EM_CANUNDO, 0, 0) != 0));
    EnableMenuItem(menu, CmdPaste, EnabledIf(IsClipboardFormatAvailable(CF_TEXT) != 0));
    const auto selection = static_cast<std::uintptr_t>(SendMessage(EditControl, EM_GETSEL, 0, 0));
    const bool hasSelection = LOWORD(selection) != HIWORD(selection);
    EnableMenuItem(menu, CmdCut, EnabledIf(hasSelection));
    EnableMenuItem(menu, CmdCopy, EnabledIf(hasSelection));
    EnableMenuItem(menu, CmdDelete, EnabledIf(hasSelection));
  }
  return 0;
}

}  // namespace

// The caption: the application title, " - ", then the file's title or "(Untitled)".
void SetEditorCaption() {
  if (EditorWindow == 0) return;
  std::string caption = ApplicationTitle;
  caption += " - ";
  caption += ScriptFileTitle[0] != '\0' ? ScriptFileTitle : UntitledText;
  SetWindowText(EditorWindow, caption.c_str());
}

// Undo Script and Redo Script take turns in item 103; the journal says which.
void ShowUndoScriptMenuText(const char* text) {
  const HMENU menu = GetMenu(EditorWindow);
  if (menu == 0) return;
  ModifyMenu(menu, CmdUndoScript, MF_BYCOMMAND | MF_STRING | MF_ENABLED, CmdUndoScript, text);
  DrawMenuBar(EditorWindow);
}

// QMKWNDPROC: the editor window's messages.
LRESULT QMKWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(hwnd, lParam);
    case WM_SIZE: return OnSize(lParam);
    case WM_SETFOCUS:
      if (EditControl != 0) SetFocus(EditControl);
      return 0;
    case WM_CLOSE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case WM_COMMAND: {
      const HWND control = CommandControl(lParam);
      if (control != 0 && LOWORD(wParam) == EditControlId)
        return OnEditNotification(CommandNotification(lParam));
      return RunMenuCommand(LOWORD(wParam));
    }
    case WM_INITMENUPOPUP: return OnInitMenuPopup(lParam);
    case WM_DROPFILES: OpenDroppedScript(wParam); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
