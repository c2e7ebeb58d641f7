// The editor's shortcut keys, made by a keyboard hook on the edit control.
#include "editor/editor.h"
#include "host/library.h"
#include "platform/hook.h"

namespace {

constexpr DWORD KeyReleaseBit = 0x80000000u;
constexpr DWORD AltDownBit = 0x20000000u;

bool CtrlIsDown() { return GetKeyState(VK_CONTROL) < 0; }

void SendCommand(UINT command) {
  if (EditorWindow != 0) SendMessage(EditorWindow, WM_COMMAND, command, 0);
}

void SendToEdit(UINT message) { SendMessage(EditControl, message, 0, 0); }

// A key with Ctrl: the letters of the menu and Ctrl+Y act; four caret keys go on; the rest is swallowed.
enum class CtrlKeyResult { Swallowed, GoOn };
CtrlKeyResult HandleCtrlKey(WPARAM key) {
  switch (key) {
    case 'A': SendCommand(CmdSaveAs); return CtrlKeyResult::Swallowed;
    case 'C': SendToEdit(WM_COPY); return CtrlKeyResult::Swallowed;
    case 'N': SendCommand(CmdNew); return CtrlKeyResult::Swallowed;
    case 'O': SendCommand(CmdOpen); return CtrlKeyResult::Swallowed;
    case 'S': SendCommand(CmdSave); return CtrlKeyResult::Swallowed;
    case 'V': SendToEdit(WM_PASTE); return CtrlKeyResult::Swallowed;
    case 'X': SendToEdit(WM_CUT); return CtrlKeyResult::Swallowed;
    case 'Y': CutCurrentLine(); return CtrlKeyResult::Swallowed;
    case 'Z': SendToEdit(WM_UNDO); return CtrlKeyResult::Swallowed;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT: return CtrlKeyResult::GoOn;
    default: return CtrlKeyResult::Swallowed;
  }
}

constexpr WPARAM VkF24 = 0x87;

}  // namespace

// Delete forward: the selection, else the character at the caret (a line break as a whole).
void DeleteForward() {
  if (EditControl == 0) return;
  const auto selection = static_cast<std::uintptr_t>(SendMessage(EditControl, EM_GETSEL, 0, 0));
  const WORD start = LOWORD(selection);
  const WORD end = HIWORD(selection);
  if (start != end) {
    SendToEdit(WM_CLEAR);
    return;
  }
  const WORD caret = start;
  WORD until = static_cast<WORD>(caret + 1u);
  const EditBufferView view = LockEditBuffer(EditControl);
  if (view.text != nullptr && caret < view.length && view.text[caret] == '\r')
    until = static_cast<WORD>(caret + 2u);
  UnlockEditBuffer(EditControl);
  SendMessage(EditControl, EM_SETSEL, 0, MAKELPARAM(caret, until));
  SendToEdit(WM_CLEAR);
}

// Ctrl+Y: the caret's line with its line break goes to the clipboard.
void CutCurrentLine() {
  if (EditControl == 0) return;
  const LRESULT line = SendMessage(EditControl, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0);
  const LRESULT lineStart = SendMessage(EditControl, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  const LRESULT lineCount = SendMessage(EditControl, EM_GETLINECOUNT, 0, 0);
  LRESULT lineEnd = 0;
  if (lineCount - line == 1) {
    lineEnd = GetWindowTextLength(EditControl);
  } else {
    lineEnd = SendMessage(EditControl, EM_LINEINDEX, static_cast<WPARAM>(line + 1), 0);
  }
  SendMessage(EditControl, EM_SETSEL, 0,
              MAKELPARAM(static_cast<WORD>(lineStart & 0xFFFF), static_cast<WORD>(lineEnd & 0xFFFF)));
  SendToEdit(WM_CUT);
}

// EDITKEYHOOK: key presses aimed at the edit control become commands; the others pass on.
LRESULT EDITKEYHOOK(int code, WPARAM virtualKey, LPARAM keyData) {
  const auto data = static_cast<DWORD>(static_cast<std::uintptr_t>(keyData) & 0xFFFFFFFFu);
  // 1. Only key presses taken from the queue, and only while the edit control has the focus.
  if (code < 0 || code == HC_NOREMOVE || (data & KeyReleaseBit) != 0 || EditControl == 0 ||
      GetFocus() != EditControl) {
    return CallNextHookEx(KeyboardHook, code, virtualKey, keyData);
  }
  // 2. With Ctrl.
  if (CtrlIsDown() && HandleCtrlKey(virtualKey) == CtrlKeyResult::Swallowed) return 1;
  // 3. Without Ctrl, and the four caret keys.
  switch (virtualKey) {
    case VK_DELETE: DeleteForward(); return 1;
    case VK_F1: SendCommand(CmdHelp); return 1;
    case VK_F5: SendCommand(CmdExecuteScript); return 1;
    case VK_F4:
      if ((data & AltDownBit) != 0 && EditorWindow != 0) SendMessage(EditorWindow, WM_CLOSE, 0, 0);
      return 1;
    case VK_INSERT: return 1;
    default:
      if (virtualKey >= static_cast<WPARAM>(VK_F2) && virtualKey <= VkF24) return 1;
      return CallNextHookEx(KeyboardHook, code, virtualKey, keyData);
  }
}
