// The combo box as a drop-down list: it shows its selected item and a button;
// a click opens the list of all items below it, a click on a row chooses it.
// The window's text is always the selected item's text, so whoever reads the
// control's text reads the choice.
#include "platform/combobox.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>

#include "platform/internal/core.h"
#include "platform/internal/list_model.h"

namespace qm_platform {
namespace {

// State for one window. There is no separate list window here: an open list is only dropped being
// true, with list.top as the first row shown below the box.
struct ComboBox {
  ListModel list;
  bool dropped = false;
};

std::map<HWND, std::unique_ptr<ComboBox>>& Combos() {
  static std::map<HWND, std::unique_ptr<ComboBox>> combos;
  return combos;
}

// State is created on the first message that needs it, so there is no WM_CREATE case. A handle
// that is no longer a window gets nullptr and leaves no entry behind. The pointer is good only
// until WM_NCDESTROY or ResetComboBoxes removes the entry.
ComboBox* Get(HWND hwnd) {
  auto it = Combos().find(hwnd);
  if (it != Combos().end()) return it->second.get();
  if (!IsWindow(hwnd)) return nullptr;
  return Combos().emplace(hwnd, std::make_unique<ComboBox>()).first->second.get();
}

std::string_view TextOf(LPARAM lParam) {
  return lParam != 0 ? std::string_view(reinterpret_cast<const char*>(lParam)) : std::string_view();
}

// An empty list still counts as one row: 0 items give 1, 3 give 3, 20 give 8.
int DropRows(const ComboBox& c) { return std::clamp(c.list.Count(), 1, ComboDropRows); }

// SendMessage returns only after the parent has handled the notification, and its handler may
// destroy this box. Callers therefore notify last, or check IsWindow before touching the state
// again.
void Notify(HWND hwnd, WORD code) {
  if ((GetWindowStyle(hwnd) & WS_CHILD) == 0) return;
  const HWND parent = GetParent(hwnd);
  if (parent == 0) return;
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd) & 0xFFFF),
              MakeCommandLParam(hwnd, code));
}

// The window's text follows the selection.
void ShowCurrent(HWND hwnd, const ComboBox& c) {
  const std::string text =
      c.list.Valid(c.list.current) ? c.list.items[static_cast<std::size_t>(c.list.current)] : std::string();
  // Goes straight to the default procedure, which stores the text without passing through
  // ComboBoxWndProc again.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SetDropped(HWND hwnd, ComboBox* c, bool dropped) {
  // No change means no notification, so losing the focus with the list closed sends no
  // CBN_CLOSEUP.
  if (c->dropped == dropped) return;
  c->dropped = dropped;
  if (dropped) c->list.ScrollToCurrent(DropRows(*c));
  Notify(hwnd, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// Selects a row as the user does; the parent hears of a change.
void Choose(HWND hwnd, ComboBox* c, int row) {
  if (c->list.Count() == 0) return;
  // The empty list has returned already, since std::clamp needs a lower bound no greater than the
  // upper. With 5 items, Down on row 4 asks for 5, is clamped to 4 and ends below as no change.
  row = std::clamp(row, 0, c->list.Count() - 1);
  if (row == c->list.current) return;
  c->list.current = row;
  c->list.ScrollToCurrent(DropRows(*c));
  // Selection and text are both updated before the notification, so a parent that reads either in
  // its handler gets the new choice.
  ShowCurrent(hwnd, *c);
  Notify(hwnd, CBN_SELCHANGE);
}

LRESULT OnKeyDown(HWND hwnd, ComboBox* c, UINT message, int key) {
  const int at = c->list.current;
  if (message == WM_SYSKEYDOWN) {
    if (key == VK_DOWN || key == VK_UP) {
      SetDropped(hwnd, c, !c->dropped);
      return 0;
    }
    return DefWindowProc(hwnd, message, static_cast<WPARAM>(key), 0);
  }
  switch (key) {
    // With nothing selected (-1), Up and Down both choose row 0.
    case VK_UP: Choose(hwnd, c, at < 0 ? 0 : at - 1); break;
    case VK_DOWN: Choose(hwnd, c, at + 1); break;
    case VK_HOME: Choose(hwnd, c, 0); break;
    case VK_END: Choose(hwnd, c, c->list.Count() - 1); break;
    case VK_F4: SetDropped(hwnd, c, !c->dropped); break;
    default: break;
  }
  return 0;
}

// A click on the box opens or closes the list; one on a row of the open list,
// which lies below the box, chooses that row and closes the list.
LRESULT OnMouseDown(HWND hwnd, ComboBox* c, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Moving the focus runs other windows' handlers, which may destroy this box and free c.
  if (!IsWindow(hwnd)) return 0;
  // The cast to short keeps the sign: a high word of 0xFFFF is -1, a point above the client area.
  const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  RECT client;
  GetClientRect(hwnd, &client);
  if (y < client.bottom || !c->dropped) {
    SetDropped(hwnd, c, !c->dropped);
    return 0;
  }
  const int offset = (y - client.bottom) / ListItemHeight;
  if (offset >= DropRows(*c)) return 0;
  // The offset counts from the first visible row: with top 3, a click on the third row shown
  // (offset 2) means row 5.
  const int row = c->list.top + offset;
  if (!c->list.Valid(row)) return 0;
  // The parent hears CBN_CLOSEUP before CBN_SELCHANGE, and may destroy the box during the first.
  SetDropped(hwnd, c, false);
  if (IsWindow(hwnd)) Choose(hwnd, c, row);
  return 0;
}

}  // namespace

LRESULT ComboBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled ahead of Get, which could otherwise create new state for a window that is going away.
  if (message == WM_NCDESTROY) {
    Combos().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  ComboBox* c = Get(hwnd);
  if (c == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  try {
    switch (message) {
      case CB_ADDSTRING: {
        const int at = c->list.Add(TextOf(lParam), (GetWindowStyle(hwnd) & CBS_SORT) != 0);
        return at;
      }
      case CB_GETCOUNT: return c->list.Count();
      case CB_GETCURSEL: return c->list.current >= 0 ? c->list.current : CB_ERR;
      case CB_GETLBTEXT: return static_cast<LRESULT>(CopyItemAnswer(c->list, wParam, lParam, CB_ERR));
      case CB_GETLBTEXTLEN: {
        const int index = IndexFromWParam(wParam);
        return c->list.Valid(index)
                   ? static_cast<LRESULT>(c->list.items[static_cast<std::size_t>(index)].size())
                   : CB_ERR;
      }
      case CB_RESETCONTENT:
        c->list.Reset();
        ShowCurrent(hwnd, *c);
        return CB_OKAY;
      case CB_SETCURSEL: {
        const int index = IndexFromWParam(wParam);
        // Any invalid index clears the selection and answers CB_ERR, even when -1 was asked for.
        // The parent gets no CBN_SELCHANGE, which only Choose sends.
        c->list.current = c->list.Valid(index) ? index : -1;
        c->list.ScrollToCurrent(DropRows(*c));
        ShowCurrent(hwnd, *c);
        return c->list.current >= 0 ? c->list.current : CB_ERR;
      }
      case CB_SHOWDROPDOWN: SetDropped(hwnd, c, wParam != 0); return TRUE;
      case CB_GETDROPPEDSTATE: return c->dropped ? TRUE : FALSE;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: return OnKeyDown(hwnd, c, message, static_cast<int>(wParam & 0xFF));
      case WM_CHAR: {
        const char ch = static_cast<char>(wParam & 0xFF);
        // Compared as unsigned, so characters above 127 are not taken for control codes where char
        // is signed.
        if (static_cast<unsigned char>(ch) > ' ') {
          const int row = c->list.FindByLetter(ch);
          if (row >= 0) Choose(hwnd, c, row);
        }
        return 0;
      }
      case WM_LBUTTONDOWN: return OnMouseDown(hwnd, c, lParam);
      case WM_LBUTTONDBLCLK: return 0;  // its two clicks came as presses already
      case WM_KILLFOCUS: SetDropped(hwnd, c, false); return DefWindowProc(hwnd, message, wParam, lParam);
      default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a return value, so the exception does not leave the window
    // procedure.
    return CB_ERRSPACE;
  }
}

bool ComboBoxSnapshotInfo(HWND hwnd, WindowSnapshot* snapshot) {
  // Looks up with find, not Get, so taking a snapshot never creates state for a window that is no
  // combo box.
  auto it = Combos().find(hwnd);
  if (it == Combos().end()) return false;
  const ComboBox& c = *it->second;
  snapshot->items = c.list.items;
  snapshot->currentItem = c.list.current;
  snapshot->topItem = c.list.top;
  snapshot->itemHeight = ListItemHeight;
  snapshot->dropped = c.dropped;
  return true;
}

// A box that outlives this starts again, empty and closed, at its next message.
void ResetComboBoxes() { Combos().clear(); }

}  // namespace qm_platform
