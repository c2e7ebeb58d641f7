// The edit control's window procedure: a thin switch handing each message to
// a small handler over the control's EditModel.
//
// The text of a control is handed out in place by LockEditBuffer; EM_GETHANDLE
// gives no global block here (it answers 0), since the lock is the direct way.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/internal/core.h"
#include "platform/internal/edit_model.h"

namespace qm_platform {
namespace {

// Turns window messages into calls on a per-window EditControl, which pairs an EditModel with a
// flag for a mouse drag in progress. EditWndProc finds or makes the control, answers queries
// straight from the model and hands keys, characters, clipboard and mouse messages to handlers.
// Edits yield an EditResult, which AfterEdit turns into scrolling and notifications. Those reach
// the parent synchronously, so it may destroy the control meanwhile; code that needs the control
// after one checks the window or looks it up again. The buffer lock at the end works on the same
// table of controls.
struct EditControl {
  EditModel model;
  bool dragging = false;
};

std::map<HWND, std::unique_ptr<EditControl>>& Controls() {
  static std::map<HWND, std::unique_ptr<EditControl>> controls;
  return controls;
}

EditControl* Find(HWND hwnd) {
  auto it = Controls().find(hwnd);
  return it == Controls().end() ? nullptr : it->second.get();
}

// Makes the state on the first message a live window gets, so no handler depends on WM_CREATE
// having come first. Callers outside the window procedure use Find instead, which creates nothing.
EditControl* Get(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  if (EditControl* e = Find(hwnd)) return e;
  auto made = std::make_unique<EditControl>();
  EditControl* e = made.get();
  Controls().emplace(hwnd, std::move(made));
  return e;
}

DWORD Style(HWND hwnd) { return GetWindowStyle(hwnd); }
bool Multiline(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND hwnd) { return (Style(hwnd) & ES_READONLY) != 0; }

// SendMessage returns only after the parent has handled the code, so the control may be gone by
// then. A window without WS_CHILD notifies nobody.
void Notify(HWND hwnd, WORD code) {
  if ((Style(hwnd) & WS_CHILD) == 0) return;
  const HWND parent = GetParent(hwnd);
  if (parent == 0) return;
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd) & 0xFFFF),
              MakeCommandLParam(hwnd, code));
}

void ScrollIntoView(HWND hwnd) {
  EditControl* e = Find(hwnd);
  if (e == nullptr) return;
  RECT client;
  GetClientRect(hwnd, &client);
  // A client rectangle starts at 0,0, so right and bottom serve as the view's width and height.
  e->model.ScrollCaretIntoView(client.right, client.bottom);
}

// After a change: the view follows the caret, then the parent hears of it.
void AfterEdit(HWND hwnd, EditResult r) {
  // A truncated edit did change the text, so it sends EN_UPDATE, EN_CHANGE and then EN_MAXTEXT; a
  // refused one sends EN_MAXTEXT alone. Unchanged and Locked pass through silently.
  if (r == EditResult::Changed || r == EditResult::Truncated) {
    ScrollIntoView(hwnd);
    Notify(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) Notify(hwnd, EN_CHANGE);
  }
  if ((r == EditResult::Truncated || r == EditResult::Refused) && IsWindow(hwnd)) Notify(hwnd, EN_MAXTEXT);
}

// Runs an edit that may need memory. On bad_alloc the parent gets EN_ERRSPACE, and the Unchanged
// result keeps AfterEdit from reporting a change as well.
template <typename F>
EditResult Guarded(HWND hwnd, F&& edit) {
  try {
    return edit();
  } catch (const std::bad_alloc&) {
    Notify(hwnd, EN_ERRSPACE);
    return EditResult::Unchanged;
  }
}

// Saturates instead of wrapping: position 70000 is reported as 65535, not as 4464.
WORD Clamp16(std::size_t v) { return static_cast<WORD>(v > 0xFFFFu ? 0xFFFFu : v); }

// The 16-bit callers write -1 as 0xFFFF; ours as (WPARAM)-1.
bool IsMinusOne(WPARAM w) { return w == static_cast<WPARAM>(-1) || w == 0xFFFFu || w == 0xFFFFFFFFu; }

int RepeatCount(LPARAM lParam) {
  // The low 16 bits of lParam carry the repeat count; a message sent with 0 there still acts once.
  const int n = static_cast<int>(lParam & 0xFFFF);
  return n < 1 ? 1 : n;
}

// A start of -1 (0xFFFF) removes the selection and leaves the caret where it is.
LRESULT OnSetSel(HWND hwnd, EditControl& e, LPARAM lParam) {
  const WORD start = LOWORD(static_cast<std::uintptr_t>(lParam));
  const WORD end = HIWORD(static_cast<std::uintptr_t>(lParam));
  if (start == 0xFFFFu) {
    e.model.SetSel(e.model.Caret(), e.model.Caret());
  } else {
    // An end of 0xFFFF needs no case of its own: the model cuts it back to the text's length, so
    // start 0 with end 0xFFFF selects the whole of a text of up to 65535 characters.
    e.model.SetSel(start, end);
  }
  ScrollIntoView(hwnd);
  return TRUE;
}

// Both pointers are optional. The values stored through them are clamped to 16 bits just like the
// packed return value, so the two ways of asking agree.
LRESULT OnGetSel(EditControl& e, WPARAM wParam, LPARAM lParam) {
  const WORD s = Clamp16(e.model.SelStart()), t = Clamp16(e.model.SelEnd());
  if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = s;
  if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = t;
  return MAKELONG(s, t);
}

LRESULT OnGetLine(EditControl& e, WPARAM wParam, LPARAM lParam) {
  char* buffer = reinterpret_cast<char*>(lParam);
  if (buffer == nullptr) return 0;
  WORD max = 0;
  // On entry the buffer's first two bytes hold its capacity. They must be read before the text
  // overwrites them, and memcpy does so without asking for an aligned buffer.
  std::memcpy(&max, buffer, sizeof max);
  const std::size_t start = e.model.LineIndex(static_cast<std::size_t>(wParam));
  if (start == std::string::npos) return 0;
  const std::size_t n = std::min<std::size_t>(e.model.LineLengthAt(static_cast<std::size_t>(wParam)), max);
  // Copies neither a line break nor a terminating zero; the caller has to go by the returned
  // count. A capacity of 4 and a line of 9 characters give 4 characters.
  std::memcpy(buffer, e.model.Text().data() + start, n);
  return static_cast<LRESULT>(n);
}

LRESULT OnKeyDown(HWND hwnd, EditControl& e, WPARAM wParam, LPARAM lParam) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  RECT client;
  GetClientRect(hwnd, &client);
  // A view lower than one line still pages by one line, so the page keys keep moving the caret.
  const int page = std::max(1, client.bottom / CharHeight);
  const int count = RepeatCount(lParam);
  const int vk = static_cast<int>(wParam & 0xFF);
  EditKey key;
  switch (vk) {
    case VK_LEFT: key = EditKey::Left; break;
    case VK_RIGHT: key = EditKey::Right; break;
    case VK_UP: key = EditKey::Up; break;
    case VK_DOWN: key = EditKey::Down; break;
    case VK_HOME: key = EditKey::Home; break;
    case VK_END: key = EditKey::End; break;
    case VK_PRIOR: key = EditKey::PageUp; break;
    case VK_NEXT: key = EditKey::PageDown; break;
    case VK_DELETE:
      // Goes through the window's own messages, so cutting, copying and pasting by key follow the
      // same path as a WM_CUT, WM_COPY or WM_PASTE from outside.
      if (shift) return SendMessage(hwnd, WM_CUT, 0, 0);
      if (ReadOnly(hwnd)) return 0;
      for (int i = 0; i < count && IsWindow(hwnd); ++i) {
        // Looked up afresh on each repeat, because the notifications of the previous deletion may
        // have destroyed the control that e refers to.
        EditControl* c = Find(hwnd);
        if (c == nullptr) break;
        AfterEdit(hwnd, c->model.DeleteForward());
      }
      return 0;
    case VK_INSERT:
      if (shift) return SendMessage(hwnd, WM_PASTE, 0, 0);
      if (ctrl) return SendMessage(hwnd, WM_COPY, 0, 0);
      return 0;
    default: return 0;
  }
  // Moving the caret notifies nobody, so e stays valid through the whole loop, unlike in the
  // delete case above.
  for (int i = 0; i < count; ++i) e.model.MoveCaret(key, shift, ctrl, page);
  ScrollIntoView(hwnd);
  return 0;
}

LRESULT OnChar(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  unsigned char c = static_cast<unsigned char>(wParam & 0xFFu);
  const DWORD style = Style(hwnd);
  if ((style & ES_READONLY) != 0) return 0;
  const bool multiline = (style & ES_MULTILINE) != 0;
  // Of the control characters, backspace passes everywhere, carriage return and tab only in a
  // multi-line control. A line feed is dropped, since the model itself adds one to a carriage
  // return.
  if (c < 0x20 && c != '\b' && !(multiline && (c == '\r' || c == '\t'))) return 0;
  if (c == 0x7F) return 0;
  // Folds only the ASCII letters; bytes from 0x80 up go in as they come.
  if ((style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if ((style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  const int count = RepeatCount(lParam);
  for (int i = 0; i < count; ++i) {
    EditControl* e = Find(hwnd);
    if (e == nullptr || !IsWindow(hwnd)) break;
    const EditResult r =
        Guarded(hwnd, [&] { return c == '\b' ? e->model.Backspace() : e->model.TypeChar(c); });
    AfterEdit(hwnd, r);
    // Further repeats would meet the same limit or lock, and stopping here sends EN_MAXTEXT once
    // instead of once per repeat.
    if (r == EditResult::Refused || r == EditResult::Locked) break;
  }
  return 0;
}

LRESULT OnClipboard(HWND hwnd, EditControl& e, UINT message) {
  const bool copy = message == WM_COPY || message == WM_CUT;
  const bool remove = message == WM_CUT || message == WM_CLEAR;
  // Copying comes before the read-only test, so WM_CUT on a read-only control still copies but
  // removes nothing. With no selection the clipboard keeps its content.
  if (copy && e.model.HasSelection()) SetClipboardText(e.model.SelectedText());
  if (ReadOnly(hwnd)) return 0;
  if (remove) {
    AfterEdit(hwnd, e.model.DeleteSelection());
  } else if (message == WM_PASTE) {
    const std::optional<std::string> text = GetClipboardText();
    // The clipboard's text ends at its first zero byte, as a zero-terminated text does.
    // A single-line control takes the first line only.
    if (text) {
      std::string_view pasted = std::string_view(*text).substr(0, text->find('\0'));
      if (!Multiline(hwnd)) pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
      AfterEdit(hwnd, Guarded(hwnd, [&] { return e.model.ReplaceSel(pasted); }));
    }
  }
  return 0;
}

LRESULT OnMouse(HWND hwnd, EditControl& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // The signed 16-bit step matters for points left of or above the client area: 0xFFFB becomes -5,
  // not 65531.
  const int x = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  const int y = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  const std::size_t pos = e.model.PositionAtPoint(x, y);
  switch (message) {
    case WM_LBUTTONDOWN:
      // With this bit set the old anchor stays and the selection stretches to the point; without
      // it the press starts a new, empty selection there.
      if ((wParam & 0x0004) != 0) {
        e.model.SetSel(e.model.Anchor(), pos);
      } else {
        e.model.SetSel(pos, pos);
      }
      e.dragging = true;
      // SetFocus sends messages of its own, so e is not used after it; ScrollIntoView finds the
      // control again by its handle.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      break;
    // A move or a button coming up belongs to a press made in the control: one
    // that began elsewhere (a drag from outside) leaves the selection and the
    // view as they are.
    case WM_MOUSEMOVE:
      if (!e.dragging || (wParam & 0x0001) == 0) return 0;
      e.model.SetSel(e.model.Anchor(), pos);
      break;
    case WM_LBUTTONUP:
      if (!e.dragging) return 0;
      e.model.SetSel(e.model.Anchor(), pos);
      e.dragging = false;
      break;
    case WM_LBUTTONDBLCLK:
      e.model.SelectWordAt(pos);
      // Ends the drag, so that a small move with the button still down does not replace the
      // selected word.
      e.dragging = false;
      break;
    default: break;
  }
  ScrollIntoView(hwnd);
  return 0;
}

}  // namespace

// The reference e holds only until a message reaches other code, such as the parent. Each case
// therefore finishes its work on the model first and keeps what it must return in a local.
LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  EditControl* ep = Get(hwnd);
  if (ep == nullptr) return 0;
  EditControl& e = *ep;
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr) e.model.SetText(cs->lpszName);
      return 0;
    }
    case WM_SETTEXT: {
      const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      const EditResult r = Guarded(hwnd, [&] { return e.model.SetText(text); });
      // Covers both a locked model and a failed allocation; the old text remains and the parent
      // hears of no change.
      if (r != EditResult::Changed) return FALSE;
      // A multi-line control tells its parent nothing of a text set from outside.
      if (!Multiline(hwnd)) {
        Notify(hwnd, EN_UPDATE);
        if (IsWindow(hwnd)) Notify(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      // wParam counts the terminating zero: with 5, a text of 8 characters yields 4 and the zero,
      // and the answer is 4. The zero case was turned away above, so the subtraction cannot wrap.
      const std::size_t n = std::min(e.model.Length(), static_cast<std::size_t>(wParam - 1));
      std::memcpy(buffer, e.model.Text().data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.model.Length());
    case EM_GETSEL: return OnGetSel(e, wParam, lParam);
    case EM_SETSEL: return OnSetSel(hwnd, e, lParam);
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e.model.LineCount());
    case EM_LINEFROMCHAR: {
      const std::size_t pos = IsMinusOne(wParam)
                                  ? (e.model.HasSelection() ? e.model.SelStart() : e.model.Caret())
                                  : static_cast<std::size_t>(wParam);
      return static_cast<LRESULT>(e.model.LineFromChar(pos));
    }
    case EM_LINEINDEX: {
      const std::size_t line =
          IsMinusOne(wParam) ? e.model.LineFromChar(e.model.Caret()) : static_cast<std::size_t>(wParam);
      const std::size_t start = e.model.LineIndex(line);
      return start == std::string::npos ? -1 : static_cast<LRESULT>(start);
    }
    // For -1 the model gets npos and counts the unselected characters on the lines the selection
    // touches.
    case EM_LINELENGTH:
      return static_cast<LRESULT>(
          e.model.LineLength(IsMinusOne(wParam) ? std::string::npos : static_cast<std::size_t>(wParam)));
    case EM_GETLINE: return OnGetLine(e, wParam, lParam);
    case EM_REPLACESEL: {
      const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      AfterEdit(hwnd, Guarded(hwnd, [&] { return e.model.ReplaceSel(text); }));
      return 0;
    }
    case EM_LIMITTEXT:
      e.model.SetLimit(wParam > 0xFFFFu ? 0xFFFFu : static_cast<std::size_t>(wParam));
      return 0;
    case EM_GETMODIFY: return e.model.Modified() ? TRUE : FALSE;
    case EM_SETMODIFY: e.model.SetModified(wParam != 0); return 0;
    case EM_CANUNDO: return e.model.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
      const EditResult r = e.model.Undo();
      AfterEdit(hwnd, r);
      return r == EditResult::Changed ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER: e.model.EmptyUndo(); return 0;
    case EM_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(lParam);
      std::vector<int> list;
      // Reads at most 256 stops. A null pointer leaves the list empty, which brings back the
      // default stops.
      if (stops != nullptr) list.assign(stops, stops + std::min<WPARAM>(wParam, 256));
      e.model.SetTabStops(std::move(list));
      return TRUE;
    }
    case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(e.model.FirstVisibleLine());
    case EM_LINESCROLL: {
      const int lines = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      const long long target = static_cast<long long>(e.model.FirstVisibleLine()) + lines;
      e.model.SetFirstVisibleLine(static_cast<std::size_t>(target < 0 ? 0 : target));
      return TRUE;
    }
    case EM_GETRECT: {
      if (lParam != 0) GetClientRect(hwnd, reinterpret_cast<RECT*>(lParam));
      return 0;
    }
    case EM_GETHANDLE:
    case EM_FMTLINES: return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR: return OnClipboard(hwnd, e, message);
    case WM_KEYDOWN: return OnKeyDown(hwnd, e, wParam, lParam);
    case WM_CHAR: return OnChar(hwnd, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK: return OnMouse(hwnd, e, message, wParam, lParam);
    case WM_SETFOCUS: Notify(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus ends a drag. The flag is cleared before the parent is told, as the
      // control may not outlive the notification.
      e.dragging = false;
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_SIZE: ScrollIntoView(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

bool EditSnapshotInfo(HWND edit, WindowSnapshot* snapshot) {
  EditControl* e = Find(edit);
  if (e == nullptr) return false;
  snapshot->selStart = static_cast<std::uint32_t>(e->model.SelStart());
  snapshot->selEnd = static_cast<std::uint32_t>(e->model.SelEnd());
  snapshot->caret = static_cast<std::uint32_t>(e->model.Caret());
  snapshot->firstVisibleLine = static_cast<std::uint32_t>(e->model.FirstVisibleLine());
  snapshot->scrollX = e->model.ScrollX();
  // Enough stops for a front end to lay tabs out as the control does; past
  // the last it repeats the last interval, as the control does.
  snapshot->tabStops.clear();
  int x = 0;
  // Feeds each stop back in as the next starting point, so the 16 values rise from the first stop
  // after 0.
  for (int i = 0; i < 16; ++i) snapshot->tabStops.push_back(x = e->model.TabStopAfter(x));
  return true;
}

void ResetEditControls() { Controls().clear(); }

// Frees the model, so pointers from Find and any text view handed out by LockEditBuffer end here.
// An unknown window is no error.
void DropEditControl(HWND hwnd) { Controls().erase(hwnd); }

}  // namespace qm_platform

using namespace qm_platform;

// The pointer leads into the model's own string, with no copy made. While the lock is held the
// model's edits answer Locked, which keeps the string from moving. A window without control state
// gets an empty text and takes no lock.
EditBufferView LockEditBuffer(HWND edit) {
  EditControl* e = Find(edit);
  if (e == nullptr || GetWindowProc(edit) != EditWndProc) return EditBufferView{"", 0};
  e->model.Lock();
  return EditBufferView{e->model.Text().c_str(), e->model.Length()};
}

void UnlockEditBuffer(HWND edit) {
  if (EditControl* e = Find(edit)) e->model.Unlock();
}
