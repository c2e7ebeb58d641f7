// The editor's menu commands: the file commands with their save prompt, the edit
// commands, the dialogs, Help, Execute Script and Undo Script.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "editor/editor.h"
#include "host/host_services.h"
#include "host/library.h"
#include "host/task_windows.h"
#include "platform/drop.h"
#include "platform/help.h"
#include "resources/resources.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "undo/journal.h"

OPENFILENAME ScriptFileDialog;

namespace {

// Pairs of description and pattern, ended by an empty text.
constexpr char ScriptFileFilter[] = "Quilmark Files (*.QMK)\0*.qmk\0All Files (*.*)\0*.*\0";
constexpr const char* ScriptDefaultExtension = "qmk";

// The file's title for a message, or "(Untitled)".
const char* TitleForMessage() { return ScriptFileTitle[0] != '\0' ? ScriptFileTitle : UntitledText; }

std::string FormatWithTitle(const char* format) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, TitleForMessage());
  return text;
}

void ForgetScriptFile() {
  ScriptPath[0] = '\0';
  ScriptFileTitle[0] = '\0';
}

// The text in the edit control is now what its file holds.
void MarkSaved() {
  ScriptModified = 0;
  if (EditControl != 0) SendMessage(EditControl, EM_SETMODIFY, 0, 0);
}

void SendToEdit(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  if (EditControl != 0) SendMessage(EditControl, message, wParam, lParam);
}

// Runs a dialog of the editor with the host's windows disabled around it.
template <typename Resource>
void RunEditorDialog(Resource resource, DLGPROC procedure) {
  DisableTaskWindows(EditorWindow);
  DialogBoxParam(LibraryInstance, resource, EditorWindow, procedure, 0);
  EnableTaskWindows(EditControl);
}

}  // namespace

// The one file dialog description: owner, filters, the script's buffers, the default extension.
void PrepareFileDialog(HWND owner) {
  ScriptFileDialog = OPENFILENAME{};
  ScriptFileDialog.lStructSize = sizeof(OPENFILENAME);
  ScriptFileDialog.hwndOwner = owner;
  ScriptFileDialog.hInstance = 0;
  ScriptFileDialog.lpstrFilter = ScriptFileFilter;
  ScriptFileDialog.lpstrCustomFilter = nullptr;
  ScriptFileDialog.nMaxCustFilter = 0;
  ScriptFileDialog.nFilterIndex = 1;
  ScriptFileDialog.lpstrFile = ScriptPath;
  ScriptFileDialog.nMaxFile = ScriptPathSize;
  ScriptFileDialog.lpstrFileTitle = ScriptFileTitle;
  ScriptFileDialog.nMaxFileTitle = ScriptFileTitleSize;
  ScriptFileDialog.lpstrInitialDir = nullptr;
  ScriptFileDialog.lpstrTitle = nullptr;
  ScriptFileDialog.Flags = 0;
  ScriptFileDialog.lpstrDefExt = ScriptDefaultExtension;
}

// File messages: the format with the file's title, exclamation icon.
void ShowFileMessage(const char* format) {
  const std::string text = FormatWithTitle(format);
  MessageBox(0, text.c_str(), ApplicationTitle, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

// PromptSaveChanges: ask to save; Yes saves at once and a failed save counts as Cancel.
int PromptSaveChanges(UINT buttons) {
  const std::string text = FormatWithTitle(SavePromptMessage);
  const int answer = MessageBox(0, text.c_str(), ApplicationTitle, buttons | MB_ICONQUESTION | MB_TASKMODAL);
  if (answer != IDYES) return answer;
  return SaveScript() == 0 ? IDCANCEL : IDYES;
}

// New: after the prompt, an empty untitled script.
void NewScript() {
  if (ScriptModified != 0 && PromptSaveChanges(MB_YESNOCANCEL) == IDCANCEL) return;
  if (EditControl != 0) SetWindowText(EditControl, "");
  ForgetScriptFile();
  SetEditorCaption();
  ScriptModified = 0;
}

// Open: after the prompt, the chosen file replaces the text; a failed read leaves the script untitled.
void OpenScript() {
  if (ScriptModified != 0 && PromptSaveChanges(MB_YESNOCANCEL) == IDCANCEL) return;
  ScriptFileDialog.Flags = OFN_CREATEPROMPT | OFN_HIDEREADONLY;
  if (GetOpenFileName(&ScriptFileDialog)) {
    if (ReadScriptFile() != 0) {
      ScriptModified = 0;
    } else {
      ShowFileMessage(ReadFailedMessage);
      ForgetScriptFile();
    }
  }
  SetEditorCaption();
}

bool IsScriptFileName(std::string_view name) {
  constexpr std::string_view extension = ".qmk";
  return name.size() > extension.size() &&
         common::EqualsAsciiNoCase(name.substr(name.size() - extension.size()), extension);
}

int OpenScriptPath(const char* path) {
  if (path == nullptr) return 0;
  const std::size_t length = std::strlen(path);
  const char* slash = std::strrchr(path, '/');
  const char* title = slash != nullptr ? slash + 1 : path;
  if (length + 1 > static_cast<std::size_t>(ScriptPathSize) ||
      std::strlen(title) + 1 > static_cast<std::size_t>(ScriptFileTitleSize))
    return 0;
  std::memcpy(ScriptPath, path, length + 1);
  std::memcpy(ScriptFileTitle, title, std::strlen(title) + 1);
  const int read = ReadScriptFile();
  if (read != 0)
    ScriptModified = 0;
  else
    ForgetScriptFile();
  SetEditorCaption();
  return read;
}

void OpenDroppedScript(WPARAM drop) {
  std::string name, bytes;
  bool complete = false;
  if (!DragQueryFile(drop, &name, &bytes, &complete)) return;
  DragFinish(drop);
  if (!IsScriptFileName(name) || name.size() + 1 > static_cast<std::size_t>(ScriptFileTitleSize)) return;
  if (ScriptModified != 0 && PromptSaveChanges(MB_YESNOCANCEL) == IDCANCEL) return;
  if (!complete || bytes.size() >= static_cast<std::size_t>(ScriptFileLimit)) {
    // As Open says of a file it cannot take, and the script stays as it was.
    char text[ScriptFileTitleSize + 64];
    std::snprintf(text, sizeof text, ReadFailedMessage, name.c_str());
    MessageBox(0, text, ApplicationTitle, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return;
  }
  if (EditControl != 0) SetWindowText(EditControl, bytes.c_str());
  ForgetScriptFile();
  std::memcpy(ScriptFileTitle, name.c_str(), name.size() + 1);
  ScriptModified = 0;
  SetEditorCaption();
}

// Save: write to the script's file (Save As without one); 1 when written.
int SaveScript() {
  if (ScriptPath[0] == '\0') return SaveScriptAs();
  if (WriteScriptFile() == 0) {
    ShowFileMessage(WriteFailedMessage);
    return 0;
  }
  MarkSaved();
  return 1;
}

// Save As: choose a file, take its name, write it; 1 when written.
int SaveScriptAs() {
  ScriptFileDialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (!GetSaveFileName(&ScriptFileDialog)) return 0;
  SetEditorCaption();
  if (WriteScriptFile() == 0) {
    ShowFileMessage(WriteFailedMessage);
    return 0;
  }
  MarkSaved();
  return 1;
}

// Execute Script: refused while the host runs a program.
void ExecuteScriptCommand() {
  if (HostGetMode() == HostModeRunning) {
    MessageBox(0, ProgramRunningMessage, ApplicationTitle, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return;
  }
  ExecuteScript(EditControl, EditorWindow);
}

// A menu command by its number; only Save and Save As report a result.
LRESULT RunMenuCommand(UINT command) {
  switch (command) {
    case CmdNew: NewScript(); return 0;
    case CmdOpen: OpenScript(); return 0;
    case CmdSave: return SaveScript();
    case CmdSaveAs: return SaveScriptAs();
    case CmdExit:
      if (EditorWindow != 0) SendMessage(EditorWindow, WM_CLOSE, 0, 0);
      return 0;
    case CmdUndo: SendToEdit(WM_UNDO); return 0;
    case CmdCut: SendToEdit(WM_CUT); return 0;
    case CmdCopy: SendToEdit(WM_COPY); return 0;
    case CmdPaste: SendToEdit(WM_PASTE); return 0;
    case CmdDelete: SendToEdit(WM_CLEAR); return 0;
    case CmdSelectAll: SendToEdit(EM_SETSEL, 0, MAKELPARAM(0, 32767)); return 0;
    case CmdHelp: WinHelp(EditorWindow, HelpFileName, HELP_INDEX, 0); return 0;
    case CmdAbout: RunEditorDialog(AboutDialogName, ABOUTWNDPROC); return 0;
    case CmdExecuteScript: ExecuteScriptCommand(); return 0;
    case CmdGoToLine: RunEditorDialog(GoToLineDialogId, GOTOLINEWNDPROC); return 0;
    case CmdFind: RunEditorDialog(FindDialogId, FINDWNDPROC); return 0;
    case CmdFindNext:
      if (FindState.what[0] == '\0')
        RunEditorDialog(FindDialogId, FINDWNDPROC);
      else
        (void)FindNextMatch();
      return 0;
    case CmdReplace: RunEditorDialog(ReplaceDialogId, REPLACEWNDPROC); return 0;
    case CmdUndoScript: ReplayJournal(); return 0;
    default: return 0;
  }
}
