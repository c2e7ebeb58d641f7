// The list box: rows of text, one of them selected, shown from a top row.
// Its window procedure is a thin switch over a ListModel; keys and clicks move
// the selection and, with LBS_NOTIFY, tell the parent through WM_COMMAND.
#include "platform/listbox.h"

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

// Keeps one ListModel per window, made when the window's first message needs it and dropped at
// WM_NCDESTROY. List messages go straight to the model, while keys, letters and clicks on rows all
// pass through one selecting step that clamps, scrolls and then notifies. The parent is told by a
// synchronous send, so its handler may destroy the window before the call returns; after such a
// call the model may be used only once the window is known to exist.
constexpr int ScrollBarWidth = 16;

std::map<HWND, std::unique_ptr<ListModel>>& Lists() {
  static std::map<HWND, std::unique_ptr<ListModel>> lists;
  return lists;
}

// Creates the model on demand, but only for a live window, so a stale handle leaves no entry
// behind. The pointer holds while other windows come and go, until this window's entry is erased.
ListModel* Get(HWND hwnd) {
  auto it = Lists().find(hwnd);
  if (it != Lists().end()) return it->second.get();
  if (!IsWindow(hwnd)) return nullptr;
  return Lists().emplace(hwnd, std::make_unique<ListModel>()).first->second.get();
}

std::string_view TextOf(LPARAM lParam) {
  return lParam != 0 ? std::string_view(reinterpret_cast<const char*>(lParam)) : std::string_view();
}

int VisibleRows(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Only whole rows count: a client area 100 pixels high gives 100 / 16 = 6. The floor of 1 keeps
  // paging and scrolling working in a very low window.
  return std::max(1, client.bottom / ListItemHeight);
}

void Notify(HWND hwnd, WORD code) {
  // Only a child window has a control number to report, so the style is checked along with
  // LBS_NOTIFY.
  if ((GetWindowStyle(hwnd) & LBS_NOTIFY) == 0 || (GetWindowStyle(hwnd) & WS_CHILD) == 0) return;
  const HWND parent = GetParent(hwnd);
  if (parent == 0) return;
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd) & 0xFFFF),
              MakeCommandLParam(hwnd, code));
}

// Selects a row as the user does, brought into view; the parent hears of a change.
void Choose(HWND hwnd, ListModel* list, int row) {
  // An empty list has to leave here, since the clamp below would get an upper bound of -1.
  if (list->Count() == 0) return;
  row = std::clamp(row, 0, list->Count() - 1);
  const bool changed = row != list->current;
  list->current = row;
  list->ScrollToCurrent(VisibleRows(hwnd));
  // Notifying comes last because the parent's handler may end the window and free `list`.
  if (changed) Notify(hwnd, LBN_SELCHANGE);
}

LRESULT OnKeyDown(HWND hwnd, ListModel* list, int key) {
  // A page is one row less than is visible, so one row stays in sight as a landmark: 6 visible
  // rows move the selection by 5.
  const int page = std::max(1, VisibleRows(hwnd) - 1);
  const int at = list->current;
  switch (key) {
    case VK_UP: Choose(hwnd, list, at < 0 ? 0 : at - 1); break;
    // With no selection, -1 + 1 selects the first row. Steps past either end are left for Choose
    // to clamp.
    case VK_DOWN: Choose(hwnd, list, at + 1); break;
    case VK_HOME: Choose(hwnd, list, 0); break;
    case VK_END: Choose(hwnd, list, list->Count() - 1); break;
    case VK_PRIOR: Choose(hwnd, list, at < 0 ? 0 : at - page); break;
    case VK_NEXT: Choose(hwnd, list, at < 0 ? 0 : at + page); break;
    default: break;
  }
  return 0;
}

LRESULT OnChar(HWND hwnd, ListModel* list, WPARAM wParam) {
  const char c = static_cast<char>(wParam & 0xFF);
  // Control characters and the space select nothing. The unsigned comparison lets bytes above 127
  // through where char is signed.
  if (static_cast<unsigned char>(c) <= ' ') return 0;
  const int row = list->FindByLetter(c);
  if (row >= 0) Choose(hwnd, list, row);
  return 0;
}

// A click on a row selects it; one on the scroll bar moves the rows by one
// (its arrows) or by a page (above or below the middle).
LRESULT OnMouse(HWND hwnd, ListModel* list, UINT message, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!IsWindow(hwnd)) return 0;  // the focus's change may have ended it, and its rows with it
  // The coordinates are signed 16-bit values: 0xFFFF means -1, a point left of or above the client
  // area.
  const int x = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  const int y = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  RECT client;
  GetClientRect(hwnd, &client);
  const int rows = VisibleRows(hwnd);
  // The scroll bar lies to the right of the client area, so a click on it has an x at or beyond
  // client.right.
  if (x >= client.right && (GetWindowStyle(hwnd) & WS_VSCROLL) != 0) {
    if (y < ScrollBarWidth) {
      list->top -= 1;
    } else if (y >= client.bottom - ScrollBarWidth) {
      list->top += 1;
    } else {
      list->top += y < client.bottom / 2 ? -rows : rows;
    }
    list->ClampTop(rows);
    return 0;
  }
  // Division rounds toward zero, so without this test y = -5 would count as the top row.
  if (y < 0) return 0;
  // With top 3 and y 40 the row is 3 + 40 / 16 = 5.
  const int row = list->top + y / ListItemHeight;
  if (!list->Valid(row)) return 0;
  Choose(hwnd, list, row);
  // A double click that changes the row sends LBN_SELCHANGE first, and that handler may have ended
  // the window.
  if (message == WM_LBUTTONDBLCLK && IsWindow(hwnd)) Notify(hwnd, LBN_DBLCLK);
  return 0;
}

}  // namespace

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // This comes before Get, which could otherwise make a new model for the window being destroyed.
  if (message == WM_NCDESTROY) {
    Lists().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  ListModel* list = Get(hwnd);
  if (list == nullptr) return DefWindowProc(hwnd, message, wParam, lParam);
  const bool sorted = (GetWindowStyle(hwnd) & LBS_SORT) != 0;
  try {
    switch (message) {
      case LB_ADDSTRING: return list->Add(TextOf(lParam), sorted);
      // The row goes exactly where asked, even with LBS_SORT; only LB_ADDSTRING looks for the
      // sorted place.
      case LB_INSERTSTRING: {
        const int at = list->Insert(IndexFromWParam(wParam), TextOf(lParam));
        return at >= 0 ? at : LB_ERR;
      }
      case LB_DELETESTRING: return list->Delete(IndexFromWParam(wParam)) ? list->Count() : LB_ERR;
      case LB_RESETCONTENT: list->Reset(); return 0;
      case LB_SETCURSEL: {
        const int index = IndexFromWParam(wParam);
        // An index of -1 clears the selection on purpose and still answers LB_ERR, as any other
        // invalid index does. Unlike a user's choice, this message never notifies the parent.
        if (!list->Valid(index)) {
          list->current = -1;
          return LB_ERR;
        }
        list->current = index;
        list->ScrollToCurrent(VisibleRows(hwnd));
        return index;
      }
      case LB_GETCURSEL: return list->current >= 0 ? list->current : LB_ERR;
      case LB_GETTEXT: return static_cast<LRESULT>(CopyItemAnswer(*list, wParam, lParam, LB_ERR));
      case LB_GETTEXTLEN: {
        const int index = IndexFromWParam(wParam);
        return list->Valid(index) ? static_cast<LRESULT>(list->items[static_cast<std::size_t>(index)].size())
                                  : LB_ERR;
      }
      case LB_GETCOUNT: return list->Count();
      case LB_GETTOPINDEX: return list->top;
      case LB_SETTOPINDEX: {
        const int index = IndexFromWParam(wParam);
        if (!list->Valid(index)) return LB_ERR;
        list->top = index;
        // With 10 rows and 6 visible, asking for row 8 gives top 4, so the last page stays full.
        list->ClampTop(VisibleRows(hwnd));
        return 0;
      }
      case LB_FINDSTRING: {
        const int at = list->Find(IndexFromWParam(wParam), TextOf(lParam));
        return at >= 0 ? at : LB_ERR;
      }
      case WM_KEYDOWN: return OnKeyDown(hwnd, list, static_cast<int>(wParam & 0xFF));
      case WM_CHAR: return OnChar(hwnd, list, wParam);
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: return OnMouse(hwnd, list, message, lParam);
      default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
  } catch (const std::bad_alloc&) {
    return LB_ERRSPACE;
  }
}

bool ListBoxSnapshotInfo(HWND hwnd, WindowSnapshot* snapshot) {
  // Looks the window up without Get, so taking a snapshot never creates a model. A window that has
  // none yet gives false.
  auto it = Lists().find(hwnd);
  if (it == Lists().end()) return false;
  snapshot->items = it->second->items;
  snapshot->currentItem = it->second->current;
  snapshot->topItem = it->second->top;
  snapshot->itemHeight = ListItemHeight;
  return true;
}

// A window that outlives this starts again with an empty list at its next message.
void ResetListBoxes() { Lists().clear(); }

}  // namespace qm_platform
