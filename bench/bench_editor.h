// The editor as a benchmark needs it: a window with menu item 103 (Undo
// Script) and an edit control holding the script, after a fresh platform,
// designer and run state. No editor window procedure runs.
#pragma once

#include <string>

#include "designer/designer.h"
#include "editor/editor.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "script/state.h"
#include "undo/journal.h"

namespace benchsupport {

inline LRESULT StandInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline void SetUpStandInEditor(const std::string& script) {
  PlatformReset();
  ResponderClear();
  designer::ResetDesigner();
  ResetScriptState();
  WNDCLASS wc;
  wc.lpfnWndProc = StandInProc;
  wc.lpszClassName = "QmBenchEditor";
  (void)RegisterClass(&wc);
  const HMENU bar = CreateMenu();
  const HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING | MF_GRAYED, CmdUndoScript, "&Undo Script");
  AppendMenu(bar, MF_POPUP, popup, "&Script");
  SetJournalMenuHook(&ShowUndoScriptMenuText);
  EditorWindow =
      CreateWindow("QmBenchEditor", "Quilmark", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, 0, bar, 0, nullptr);
  EditControl = CreateWindow("edit", "", WS_CHILD | ES_MULTILINE, 0, 0, 480, 360, EditorWindow,
                             static_cast<HMENU>(EditControlId), 0, nullptr);
  SendMessage(EditControl, EM_LIMITTEXT, static_cast<WPARAM>(ScriptTextLimit), 0);
  SetWindowText(EditControl, script.c_str());
}

}  // namespace benchsupport
