// Window classes, the window table, z-order, show states, focus and activation.
//
// Handles are counted up from 1 and never given out twice, so a handle kept
// past its window's end finds nothing: IsWindow says FALSE and messages to it
// return 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/text.h"
#include "platform/internal/core.h"

namespace qm_platform {
namespace {

// Keeps the windows as records in one process-wide table and runs them by calling their procedures
// directly through SendMessage. CreateWindow finds the class and hands over to
// CreateWindowWithProc, which enters the record in the table before it sends WM_CREATE, then
// reports place and size and shows the window. DestroyWindow deals with owned windows, focus and
// activation, then DestroyTree sends the last messages and drops the records. ShowWindow, SetFocus
// and SetActiveWindow call one another, partly by way of WM_ACTIVATE in DefWindowProc. A procedure
// may destroy windows during a message, so a record pointer has to be looked up again after one is
// sent.
struct ClassRecord {
  std::string name;
  WNDCLASS wc;
  std::string menuName;
  bool hasMenuName = false;
};

// The records are held by pointer, so a WindowRecord* stays good while other windows are added to
// the map; it ends when its own entry is erased. The lists hold bare handles and must be kept in
// step with the map.
struct WindowTable {
  // By handle: every message, every call, looks its window up here.
  std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
  // How many live top-level windows each window owns, so that destroying one
  // that owns none need not look through every other.
  std::unordered_map<HWND, std::size_t> ownedCount;
  std::vector<HWND> topLevel;  // z-order, topmost first
  // Counts every change of the z-order lists, so that FindWindow may answer a
  // class it was just asked about again without looking through them.
  std::uint64_t zOrderChanges = 0;
  // FindWindow's last answer for a class alone. The starting stamp is the largest 64-bit value,
  // which the counter, starting at 0, does not match, so the first call searches. A 0 in found is
  // remembered too: no such window until the z-order changes.
  struct {
    std::string className;
    std::uint64_t at = ~std::uint64_t{0};
    HWND found = 0;
  } lastFind;
  // RegisterClass keeps the names unique without regard to case. FindClass hands out pointers into
  // this vector, so they are good only until a class is added or removed.
  std::vector<ClassRecord> classes;
  // ResetWindows leaves this counter alone, so a handle from before a reset does not come to name
  // a new window.
  HWND next = 1;
  HWND focus = 0;
  HWND active = 0;
  bool builtinsRegistered = false;
};

WindowTable& Table() {
  static WindowTable table;
  return table;
}

// Does its work once per reset: the flag returns early until ResetWindows clears it together with
// the class list. The built-in names live in ClassRecord::name, so the pointer in the WNDCLASS
// stays null.
void RegisterBuiltins() {
  WindowTable& t = Table();
  if (t.builtinsRegistered) return;
  t.builtinsRegistered = true;
  ClassRecord edit;
  edit.name = "edit";
  edit.wc.lpfnWndProc = EditWndProc;
  edit.wc.style = CS_DBLCLKS;
  edit.wc.lpszClassName = nullptr;
  t.classes.push_back(std::move(edit));
  struct Builtin {
    const char* name;
    WNDPROC proc;
  };
  for (const Builtin& b : {Builtin{"listbox", ListBoxWndProc}, Builtin{"combobox", ComboBoxWndProc}}) {
    ClassRecord c;
    c.name = b.name;
    c.wc.lpfnWndProc = b.proc;
    c.wc.style = CS_DBLCLKS;
    c.wc.lpszClassName = nullptr;
    t.classes.push_back(std::move(c));
  }
}

// Registers the built-in classes first, so they are found even when nothing has been registered
// yet, and so RegisterClass sees them as duplicates.
ClassRecord* FindClass(std::string_view name) {
  RegisterBuiltins();
  for (ClassRecord& c : Table().classes) {
    if (common::EqualsAsciiNoCase(c.name, name)) return &c;
  }
  return nullptr;
}

// Going through an unsigned type keeps the low 16 bits of a negative coordinate: -5 becomes
// 0xFFFB, which a reader can sign-extend back to -5.
WORD Word16(int v) { return static_cast<WORD>(static_cast<std::uint32_t>(v) & 0xFFFFu); }

// The one test for child or top-level. It decides which list holds the window, whether its
// rectangle is relative to a parent, and whether it can have a menu or an owner.
bool IsChildRecord(const WindowRecord& w) { return (w.style & WS_CHILD) != 0 && w.parent != 0; }

constexpr int ScrollBarSize = 16;

// The width of the non-client area on each side. A top-level window with thick frame, caption and
// vertical scroll bar but no menu has left 4, top 4 + 18 = 22, right 4 + 16 = 20 and bottom 4, so
// 400 by 300 leaves a client area of 376 by 274.
RECT Insets(const WindowRecord& w) {
  RECT in;
  int frame = 0;
  // The first match wins: a captioned window with a thick frame gets 4, not 1. The caption is
  // compared with the whole mask because it is made of more than one style bit.
  if ((w.style & WS_THICKFRAME) != 0) {
    frame = 4;
  } else if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_BORDER) != 0) {
    frame = 1;
  } else if ((w.style & WS_DLGFRAME) != 0) {
    frame = 3;
  }
  in.left = in.right = in.bottom = in.top = frame;
  // Scroll bars take their width from the client area.
  if ((w.style & WS_VSCROLL) != 0) in.right += ScrollBarSize;
  if ((w.style & WS_HSCROLL) != 0) in.bottom += ScrollBarSize;
  if (!IsChildRecord(w)) {
    if ((w.style & WS_CAPTION) == WS_CAPTION) in.top += 18;
    if (w.menu != 0) in.top += 18;
  }
  return in;
}

}  // namespace

// Climbs parents only, not owners, so an owned dialog is its own top-level window. The result is 0
// when the handle or a parent on the way up is gone.
HWND TopLevelOf(HWND h) {
  WindowRecord* w = FindWindowRecord(h);
  while (w != nullptr && IsChildRecord(*w)) {
    h = w->parent;
    w = FindWindowRecord(h);
  }
  return w != nullptr ? h : 0;
}

// A window counts as within itself. The climb ends at the top-level window, so an owned window is
// not within its owner.
bool IsWithin(HWND h, HWND ancestor) {
  WindowRecord* w = FindWindowRecord(h);
  while (w != nullptr) {
    if (h == ancestor) return true;
    if (!IsChildRecord(*w)) return false;
    h = w->parent;
    w = FindWindowRecord(h);
  }
  return false;
}

namespace {

// The list a window sits in: its parent's children, or the top-level z-order.
std::vector<HWND>* SiblingList(HWND h) {
  WindowRecord* w = FindWindowRecord(h);
  if (w == nullptr) return nullptr;
  if (IsChildRecord(*w)) {
    WindowRecord* p = FindWindowRecord(w->parent);
    // A child whose parent's record is already gone has no list; callers take null as nothing to
    // move or remove.
    return p != nullptr ? &p->children : nullptr;
  }
  return &Table().topLevel;
}

// The front of a list is the top. When the window is there already the change count is left alone,
// which also keeps FindWindow's remembered answer good.
void MoveToTop(HWND h) {
  std::vector<HWND>* list = SiblingList(h);
  if (list == nullptr) return;
  // A window made active just after it was made stands at the top already:
  // nothing moves (loading a project makes and activates thousands).
  if (!list->empty() && list->front() == h) return;
  auto it = std::find(list->begin(), list->end(), h);
  if (it == list->end()) return;
  list->erase(it);
  list->insert(list->begin(), h);
  ++Table().zOrderChanges;
}

// Place and client size are both read before the first message, so WM_SIZE carries the size from
// before WM_MOVE was handled. If that handler destroys the window, the second SendMessage finds no
// record and does nothing.
void SendSizeAndMove(HWND h, WPARAM sizeKind) {
  RECT client;
  GetClientRect(h, &client);
  WindowRecord* w = FindWindowRecord(h);
  if (w == nullptr) return;
  const int x = w->rect.left, y = w->rect.top;
  SendMessage(h, WM_MOVE, 0, MAKELPARAM(Word16(x), Word16(y)));
  SendMessage(h, WM_SIZE, sizeKind, MAKELPARAM(Word16(client.right), Word16(client.bottom)));
}

// The next window to take the activation when the active one goes away.
HWND NextToActivate(HWND leaving) {
  WindowRecord* w = FindWindowRecord(leaving);
  // An owned window hands the activation back to its owner wherever that stands in the z-order.
  // Only when the owner cannot take it is the topmost visible, enabled and not minimized window
  // chosen.
  if (w != nullptr && w->owner != 0) {
    WindowRecord* o = FindWindowRecord(w->owner);
    if (o != nullptr && o->visible && o->enabled && !o->destroying) return w->owner;
  }
  for (HWND h : Table().topLevel) {
    if (h == leaving) continue;
    WindowRecord* c = FindWindowRecord(h);
    if (c != nullptr && c->visible && c->enabled && !c->destroying && !c->minimized) return h;
  }
  return 0;
}

// A parent hears WM_DESTROY before its children and WM_NCDESTROY after them. The record exists
// through both messages, so the procedure can still read its text and user data. The caller has
// set the destroying flag beforehand.
void DestroyTree(HWND h) {
  if (FindWindowRecord(h) == nullptr) return;
  SendMessage(h, WM_DESTROY, 0, 0);
  WindowRecord* w = FindWindowRecord(h);
  if (w == nullptr) return;
  // A copy, because each destroyed child erases itself from the parent's own list during the loop.
  const std::vector<HWND> children = w->children;
  for (HWND c : children) {
    WindowRecord* cw = FindWindowRecord(c);
    // A child already marked is left to the call that began destroying it; entering it twice would
    // repeat its messages.
    if (cw != nullptr && !cw->destroying) {
      cw->destroying = true;
      DestroyTree(c);
    }
  }
  SendMessage(h, WM_NCDESTROY, 0, 0);
  w = FindWindowRecord(h);
  if (w == nullptr) return;
  WindowTable& t = Table();
  if (std::vector<HWND>* list = SiblingList(h)) {
    // A window sits once in its list, most often near one end: the top (the
    // last made or activated) or the bottom (the first made, as when all go in
    // the order they came). Looking from both ends at once finds either soon.
    for (std::size_t lo = 0, hi = list->size(); lo < hi; ++lo) {
      if ((*list)[lo] == h) {
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(lo));
        break;
      }
      // hi is one past the last entry not yet looked at, so it is lowered before use. With three
      // entries the order is 0, 2, 1.
      if ((*list)[--hi] == h) {
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(hi));
        break;
      }
    }
  }
  // Must follow the removal from the list, or FindWindow could go on returning the dead handle
  // from its remembered answer.
  ++t.zOrderChanges;
  if (!IsChildRecord(*w) && w->menu != 0) DestroyMenu(w->menu);
  // An entry is erased when its count reaches zero, so DestroyWindow can take the mere presence of
  // a key as owning at least one window.
  if (!IsChildRecord(*w) && w->owner != 0) {
    auto owned = t.ownedCount.find(w->owner);
    if (owned != t.ownedCount.end() && --owned->second == 0) t.ownedCount.erase(owned);
  }
  DropEditControl(h);
  if (t.focus == h) t.focus = 0;
  if (t.active == h) t.active = 0;
  // Frees the record, so w must not be used after this; every step that needs it comes before.
  t.windows.erase(h);
}

}  // namespace

// The pointer is borrowed from the table and dies with the window. Callers that send a message in
// between look the handle up again.
WindowRecord* FindWindowRecord(HWND hwnd) {
  if (hwnd == 0) return nullptr;
  auto& windows = Table().windows;
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.get();
}

// Returns a copy, so a caller can loop over it while windows are closed or raised; handles in it
// may be dead by the time they are reached.
std::vector<HWND> TopLevelWindows() { return Table().topLevel; }

// The class need not be registered here, since the procedure is passed in. Returns 0 for a null
// name or procedure, for a parent that does not exist, when WM_CREATE answers -1, and when the
// window is destroyed by its own messages before this returns.
HWND CreateWindowWithProc(const char* className, WNDPROC proc, const char* windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                          const void* createParams) {
  WindowTable& t = Table();
  if (proc == nullptr || className == nullptr) return 0;
  const bool child = (style & WS_CHILD) != 0;
  if (child && FindWindowRecord(parent) == nullptr) return 0;
  if (parent != 0 && FindWindowRecord(parent) == nullptr) return 0;

  auto record = std::make_unique<WindowRecord>();
  const ClassRecord* cls = FindClass(className);
  // A registered class gives its own spelling: a window asked for as "EDIT" reports "edit".
  record->className = cls != nullptr ? cls->name : std::string(className);
  record->proc = proc;
  record->text = windowName != nullptr ? windowName : "";
  // These three bits are kept as flags in the record, which ShowWindow changes, and GetWindowStyle
  // puts them back. Left in the style they would go stale.
  record->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  record->enabled = (style & WS_DISABLED) == 0;
  record->instance = instance;
  // A default x replaces y as well, and a default width replaces the height, whatever the caller
  // passed for them.
  if (x == CW_USEDEFAULT) {
    x = 40;
    y = 40;
  }
  if (width == CW_USEDEFAULT) {
    width = 400;
    height = 300;
  }
  record->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  record->restored = record->rect;
  HWND h = t.next++;
  record->hwnd = h;
  if (child) {
    record->parent = parent;
    // For a child the menu argument carries its id, cut to 16 bits: 0x10065 gives 101.
    record->id = static_cast<int>(menuOrId & 0xFFFFu);
  } else {
    // The owner is raised to a top-level window: given a button inside a dialog, the dialog
    // becomes the owner.
    record->owner = parent != 0 ? TopLevelOf(parent) : 0;
    record->menu = menuOrId;
    if (record->owner != 0) ++t.ownedCount[record->owner];
  }
  // The record has to be in the table before WM_CREATE, since SendMessage and every call the
  // procedure makes on its handle look it up there. From here record is empty and the handle is
  // used instead.
  t.windows.emplace(h, std::move(record));
  if (child) {
    // Children are appended and so stand in creation order, while a new top-level window goes in
    // at the front.
    FindWindowRecord(parent)->children.push_back(h);
  } else {
    t.topLevel.insert(t.topLevel.begin(), h);
    ++t.zOrderChanges;
    if (menuOrId == 0 && cls != nullptr && cls->hasMenuName) {
      const HMENU menu = LoadMenu(instance, cls->menuName.c_str());
      if (WindowRecord* w = FindWindowRecord(h)) w->menu = menu;
    }
  }

  CREATESTRUCT cs;
  cs.lpCreateParams = createParams;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  // A refusal goes through DestroyWindow, so the procedure still gets WM_DESTROY and WM_NCDESTROY.
  // The CREATESTRUCT is on the stack, so its address is good only during this message.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (FindWindowRecord(h) == nullptr) return 0;
  // Sent while the window is still hidden, so the procedure can lay out its contents before the
  // first showing.
  SendSizeAndMove(h, SIZE_RESTORED);
  // Minimize wins over maximize, and both show the window even without WS_VISIBLE. A window
  // created minimized does not take the activation.
  if ((style & WS_MINIMIZE) != 0) {
    ShowWindow(h, SW_SHOWMINNOACTIVE);
  } else if ((style & WS_MAXIMIZE) != 0) {
    ShowWindow(h, SW_SHOWMAXIMIZED);
  } else if ((style & WS_VISIBLE) != 0) {
    ShowWindow(h, SW_SHOW);
  }
  return FindWindowRecord(h) != nullptr ? h : 0;
}

void ResetWindows() {
  // The reset is silent: no window procedure runs, since the layers they
  // belong to are being reset as well.
  ScreenWidth = DefaultScreenWidth;
  ScreenHeight = DefaultScreenHeight;
  WindowTable& t = Table();
  t.windows.clear();
  t.ownedCount.clear();
  t.topLevel.clear();
  // Counting on, instead of starting again at 0, keeps FindWindow's remembered answer from
  // matching after the reset.
  ++t.zOrderChanges;
  t.classes.clear();
  // Has to be cleared along with the classes, or RegisterBuiltins would return at once and leave
  // the list empty.
  t.builtinsRegistered = false;
  t.focus = 0;
  t.active = 0;
  RegisterBuiltins();
}

}  // namespace qm_platform

using namespace qm_platform;

// Returns 0 for missing names or procedure and for a name already taken in any case, the built-in
// ones included. Both names are copied and the caller's pointers dropped, so the caller's strings
// need not outlive the call.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      wc->lpszClassName[0] == '\0')
    return 0;
  if (FindClass(wc->lpszClassName) != nullptr) return 0;
  ClassRecord c;
  c.name = wc->lpszClassName;
  c.wc = *wc;
  c.wc.lpszClassName = nullptr;
  if (wc->lpszMenuName != nullptr) {
    c.menuName = wc->lpszMenuName;
    c.hasMenuName = true;
  }
  c.wc.lpszMenuName = nullptr;
  auto& classes = Table().classes;
  classes.push_back(std::move(c));
  // The mask keeps the result between 0xC000 and 0xFFFF, so it is never 0, the failure value. The
  // first class after the three built-in ones gives 0xC004.
  return static_cast<ATOM>(0xC000u + (classes.size() & 0x3FFFu));
}

BOOL UnregisterClass(const char* className, HINSTANCE instance) {
  (void)instance;
  if (className == nullptr) return FALSE;
  auto& classes = Table().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (!common::EqualsAsciiNoCase(it->name, className)) continue;
    if (common::EqualsAsciiNoCase(it->name, "edit") || common::EqualsAsciiNoCase(it->name, "listbox") ||
        common::EqualsAsciiNoCase(it->name, "combobox"))
      return FALSE;  // built in
    for (const auto& [h, w] : Table().windows) {
      if (common::EqualsAsciiNoCase(w->className, className)) return FALSE;  // still in use
    }
    classes.erase(it);
    return TRUE;
  }
  return FALSE;
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, const void* createParams) {
  if (className == nullptr) return 0;
  const ClassRecord* cls = FindClass(className);
  if (cls == nullptr) return 0;
  return CreateWindowWithProc(className, cls->wc.lpfnWndProc, windowName, style, x, y, width, height, parent,
                              menuOrId, instance, createParams);
}

// The destroying flag makes a second call from inside the window's own messages return FALSE
// instead of starting over.
BOOL DestroyWindow(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || w->destroying) return FALSE;
  w->destroying = true;
  WindowTable& t = Table();
  // Windows it owns go first.
  if (!IsChildRecord(*w) && t.ownedCount.count(hwnd) != 0) {
    // The handles are gathered first because each DestroyWindow below changes topLevel.
    std::vector<HWND> owned;
    for (HWND h : t.topLevel) {
      WindowRecord* o = FindWindowRecord(h);
      if (o != nullptr && o->owner == hwnd) owned.push_back(h);
    }
    for (HWND h : owned) DestroyWindow(h);
  }
  w = FindWindowRecord(hwnd);
  if (w == nullptr) return TRUE;
  const bool wasActive = t.active == hwnd;
  w->visible = false;
  if (t.focus != 0 && IsWithin(t.focus, hwnd)) {
    const HWND old = t.focus;
    // Cleared before the message, so a handler that asks GetFocus finds none, not the window that
    // is going.
    t.focus = 0;
    SendMessage(old, WM_KILLFOCUS, 0, 0);
  }
  // Chosen before DestroyTree, which erases the record holding the owner link. The chosen window
  // may itself close during those messages, hence the IsWindow test afterwards.
  const HWND next = wasActive ? NextToActivate(hwnd) : 0;
  DestroyTree(hwnd);
  if (wasActive && next != 0 && IsWindow(next)) SetActiveWindow(next);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr ? TRUE : FALSE; }

HWND GetWindow(HWND hwnd, UINT relation) {
  WindowTable& t = Table();
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) {
    // The desktop's first child is the topmost top-level window.
    if (hwnd == 0 && (relation == GW_HWNDFIRST || relation == GW_CHILD))
      return t.topLevel.empty() ? 0 : t.topLevel.front();
    return 0;
  }
  if (relation == GW_OWNER) return IsChildRecord(*w) ? 0 : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  const std::vector<HWND>* list = SiblingList(hwnd);
  if (list == nullptr || list->empty()) return 0;
  // Next goes down the z-order and previous goes up: in the list 5, 3, 1 the next of 5 is 3 and
  // its previous is 0.
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return list->front();
    case GW_HWNDLAST: return list->back();
    case GW_HWNDNEXT: return it == list->end() || it + 1 == list->end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == list->end() || it == list->begin() ? 0 : *(it - 1);
    default: return 0;
  }
}

HWND GetParent(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return 0;
  return IsChildRecord(*w) ? w->parent : w->owner;
}

HWND FindWindow(const char* className, const char* windowName) {
  WindowTable& t = Table();
  // A class alone is asked for over and over (the add-in finds the first form
  // window on every reference): the answer stands until the z-order changes,
  // since a window's class never does.
  const bool byClassAlone = className != nullptr && windowName == nullptr;
  if (byClassAlone && t.lastFind.at == t.zOrderChanges &&
      (std::strcmp(t.lastFind.className.c_str(), className) == 0 ||
       common::EqualsAsciiNoCase(t.lastFind.className, className)))
    return t.lastFind.found;
  HWND found = 0;
  for (HWND h : t.topLevel) {
    WindowRecord* w = FindWindowRecord(h);
    if (w == nullptr) continue;
    if (className != nullptr && !common::EqualsAsciiNoCase(w->className, className)) continue;
    if (windowName != nullptr && w->text != windowName) continue;
    found = h;
    break;
  }
  // An answer that depended on a title is not remembered, since a title can change without any
  // change in the z-order.
  if (byClassAlone) {
    t.lastFind.className = className;
    t.lastFind.at = t.zOrderChanges;
    t.lastFind.found = found;
  }
  return found;
}

// Looks at direct children only; if two share an id, the first in the list is returned.
HWND GetDlgItem(HWND parent, int id) {
  WindowRecord* p = FindWindowRecord(parent);
  if (p == nullptr) return 0;
  for (HWND c : p->children) {
    WindowRecord* w = FindWindowRecord(c);
    if (w != nullptr && w->id == id) return c;
  }
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr && IsChildRecord(*w) ? w->id : 0;
}

// Asks by message, so a procedure that keeps its own text can answer. The buffer is made empty
// first, so a dead handle leaves a valid string; maxCount includes the terminator.
int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? TRUE
                                                                                                      : FALSE;
}

// Length and text come from two separate messages, so the count is clamped to the first answer. A
// length of 5 asks for 6 characters with the terminator and keeps at most 5.
std::string GetWindowTextString(HWND hwnd) {
  const int length = GetWindowTextLength(hwnd);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowText(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(got, 0, length)));
  return text;
}

int GetClassName(HWND hwnd, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  buffer[0] = '\0';
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return 0;
  // One place is kept for the terminator: "combobox" into a buffer of 4 gives "com" and returns 3.
  const std::size_t n = std::min(w->className.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, w->className.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string GetClassNameString(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr ? w->className : std::string();
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  (void)repaint;
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return FALSE;
  const RECT r{x, y, x + std::max(0, width), y + std::max(0, height)};
  // An unchanged rectangle sends no messages, so a layout routine may repeat its calls freely.
  if (w->rect == r) return TRUE;
  const bool normal = !w->minimized && !w->maximized;
  if (normal || IsChildRecord(*w)) {
    w->rect = r;
    w->restored = r;
  } else {
    // A minimized or maximized window keeps its place; the move is for when it is restored.
    w->restored = r;
    return TRUE;
  }
  SendSizeAndMove(hwnd, SIZE_RESTORED);
  return TRUE;
}

// Icons line up along the bottom of the desktop, each in a slot of its own,
// high enough that the title under each stays on the desktop.
static RECT FreeIconSlot(HWND self) {
  constexpr int kSlot = 76, kIcon = 36, kTitle = 16;
  // Icons sit 56 pixels above the bottom edge and start 20 pixels into their slot, from (76 - 36)
  // / 2. A screen 800 wide has ten slots, the last starting at 684. When all are taken, the first
  // is shared.
  const int top = ScreenHeight - 4 - kTitle - kIcon;
  for (int x = 0; x + kSlot <= ScreenWidth; x += kSlot) {
    const RECT r{x + (kSlot - kIcon) / 2, top, x + (kSlot + kIcon) / 2, top + kIcon};
    bool taken = false;
    for (const auto& [h, other] : Table().windows) {
      if (h != self && other->minimized && other->rect.left == r.left && other->rect.top == r.top)
        taken = true;
    }
    if (!taken) return r;
  }
  return RECT{(kSlot - kIcon) / 2, top, (kSlot + kIcon) / 2, top + kIcon};
}

// A window's rectangle moved, not sized, so that 40 pixels of its caption stay
// on a screen of the current size.
static RECT Reachable(RECT r) {
  constexpr int kCaption = 40;
  const int width = r.right - r.left, height = r.bottom - r.top;
  // With a width of 400 on a screen 800 wide, x is held between -360 and 760, so 40 pixels stay in
  // view at either side. SetScreenSize keeps the screen at least 320 wide, so the upper bound
  // stays above the lower one.
  const int x = std::clamp(r.left, kCaption - width, std::max(0, ScreenWidth - kCaption));
  const int y = std::clamp(r.top, 0, std::max(0, ScreenHeight - kCaption));
  return RECT{x, y, x + width, y + height};
}

void SetScreenSize(int width, int height) {
  width = std::clamp(width, 320, 8192);
  height = std::clamp(height, 200, 8192);
  if (width == ScreenWidth && height == ScreenHeight) return;
  // Set before the loop, since Reachable and FreeIconSlot read the new size from here.
  ScreenWidth = width;
  ScreenHeight = height;
  // The windows are placed in turn; one's messages may close another, so each is looked up again.
  for (const HWND h : TopLevelWindows()) {
    WindowRecord* w = FindWindowRecord(h);
    if (w == nullptr) continue;
    // Done for minimized and maximized windows too, so that restoring one later does not put it
    // off the screen.
    w->restored = Reachable(w->restored);
    if (w->maximized) {
      w->rect = RECT{0, 0, ScreenWidth, ScreenHeight};
      SendSizeAndMove(h, SIZE_MAXIMIZED);
    } else if (w->minimized) {
      w->rect = FreeIconSlot(h);
      SendSizeAndMove(h, SIZE_MINIMIZED);
    } else {
      const RECT r = Reachable(w->rect);
      if (r.left != w->rect.left || r.top != w->rect.top)
        MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
  }
}

// Returns whether the window was visible before, not whether the call worked. State and rectangle
// change first, then come WM_SHOWWINDOW, the move and size messages, and last the activation, so
// handlers see the new state.
BOOL ShowWindow(HWND hwnd, int command) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return FALSE;
  const BOOL wasVisible = w->visible ? TRUE : FALSE;
  const bool top = !IsChildRecord(*w);
  WindowTable& t = Table();
  bool activate = false;
  WPARAM sizeKind = SIZE_RESTORED;
  bool sized = false;
  // Only top-level windows are minimized or maximized; a child is just shown.
  if (!top && command != SW_HIDE) command = SW_SHOWNA;
  switch (command) {
    case SW_HIDE: {
      if (!w->visible) return wasVisible;
      w->visible = false;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      if (t.focus != 0 && IsWithin(t.focus, hwnd)) SetFocus(0);
      if (t.active == hwnd) {
        const HWND next = NextToActivate(hwnd);
        if (next != 0) {
          SetActiveWindow(next);
        } else {
          t.active = 0;
        }
      }
      return wasVisible;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      // Both states return to the saved rectangle, so a window minimized while maximized comes
      // back at its normal size.
      if (w->minimized || w->maximized) {
        w->rect = w->restored;
        w->minimized = w->maximized = false;
        sized = true;
      }
      activate = top;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (!w->minimized) {
        // A maximized window's rectangle is the whole screen; saving it would lose the normal
        // place stored when it was maximized.
        if (!w->maximized) w->restored = w->rect;
        w->minimized = true;
        w->maximized = false;
        w->rect = FreeIconSlot(hwnd);
        sized = true;
        sizeKind = SIZE_MINIMIZED;
      }
      activate = top && command == SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMAXIMIZED:
      if (!w->maximized && top) {
        if (!w->minimized) w->restored = w->rect;
        w->maximized = true;
        w->minimized = false;
        w->rect = RECT{0, 0, ScreenWidth, ScreenHeight};
        sized = true;
        sizeKind = SIZE_MAXIMIZED;
      }
      activate = top;
      break;
    case SW_SHOW: activate = top; break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    default: break;
  }
  if (!w->visible) {
    w->visible = true;
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
  }
  if (sized) SendSizeAndMove(hwnd, sizeKind);
  // The messages above may have destroyed the window, and w may no longer be read.
  if (FindWindowRecord(hwnd) == nullptr) return wasVisible;
  // Only SW_MINIMIZE passes the activation on; if no other window can take it, it stays here.
  if (command == SW_MINIMIZE && t.active == hwnd) {
    const HWND next = NextToActivate(hwnd);
    if (next != 0) SetActiveWindow(next);
  }
  if (activate) SetActiveWindow(hwnd);
  return wasVisible;
}

// Each window up to the top-level one must be shown, so a child of a hidden form is not visible
// though its own flag is set. A minimized window still counts as visible.
BOOL IsWindowVisible(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  while (w != nullptr) {
    if (!w->visible) return FALSE;
    if (!IsChildRecord(*w)) return TRUE;
    w = FindWindowRecord(w->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr && w->maximized ? TRUE : FALSE;
}

// Returns whether the window was disabled before. The focus is taken out of a window being
// disabled, its children included, before WM_ENABLE is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return FALSE;
  const BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  const bool want = enable != FALSE;
  if (w->enabled == want) return wasDisabled;
  w->enabled = want;
  WindowTable& t = Table();
  if (!want && t.focus != 0 && IsWithin(t.focus, hwnd)) SetFocus(0);
  SendMessage(hwnd, WM_ENABLE, want ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr && w->enabled ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  WindowTable& t = Table();
  if (hwnd != 0 && FindWindowRecord(hwnd) == nullptr) return 0;
  const HWND old = t.focus;
  if (hwnd == old) return old;
  if (old != 0 && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
  // Set before the activation below: WM_ACTIVATE in DefWindowProc then finds the focus already
  // inside the window and does not move it from the control to the top-level window.
  t.focus = hwnd;
  if (hwnd != 0) {
    const HWND top = TopLevelOf(hwnd);
    if (top != 0 && t.active != top) SetActiveWindow(top);
    // A handler of the messages above may have moved the focus or closed the window; WM_SETFOCUS
    // goes only to a window that still has it.
    if (t.focus == hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, old, 0);
  }
  return old;
}

HWND GetFocus() {
  WindowTable& t = Table();
  if (t.focus != 0 && !IsWindow(t.focus)) t.focus = 0;
  return t.focus;
}

// Takes a child's handle as its top-level window. An active window is still raised, but gets no
// messages.
HWND SetActiveWindow(HWND hwnd) {
  WindowTable& t = Table();
  const HWND top = TopLevelOf(hwnd);
  if (top == 0) return 0;
  const HWND previous = t.active;
  MoveToTop(top);
  if (previous == top) return previous;
  // Changed before either message, so a SetFocus made from WM_ACTIVATE finds this window active
  // and does not call back here. If the first handler activates another window, the second message
  // is skipped.
  t.active = top;
  if (previous != 0 && IsWindow(previous)) SendMessage(previous, WM_ACTIVATE, 0, static_cast<LPARAM>(top));
  if (t.active == top && IsWindow(top)) SendMessage(top, WM_ACTIVATE, 1, static_cast<LPARAM>(previous));
  return previous;
}

HWND GetActiveWindow() {
  WindowTable& t = Table();
  if (t.active != 0 && !IsWindow(t.active)) t.active = 0;
  return t.active;
}

// A child is only raised among its siblings; a top-level window is activated as well.
BOOL BringWindowToTop(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return FALSE;
  if (IsChildRecord(*w)) {
    MoveToTop(hwnd);
  } else {
    SetActiveWindow(hwnd);
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  RECT r = w->rect;
  if (IsChildRecord(*w)) {
    RECT parent;
    GetWindowRect(w->parent, &parent);
    const WindowRecord* p = FindWindowRecord(w->parent);
    const RECT in = p != nullptr ? Insets(*p) : RECT{};
    // A child's rectangle is relative to its parent's client area. For a parent at 100, 50 with a
    // thick frame and caption the offsets are 104 and 72, so a child at 10, 10 lies at 114, 82 on
    // the screen.
    const int dx = parent.left + in.left, dy = parent.top + in.top;
    r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  }
  *rect = r;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  const RECT in = Insets(*w);
  const int width = w->rect.right - w->rect.left - in.left - in.right;
  const int height = w->rect.bottom - w->rect.top - in.top - in.bottom;
  *rect = RECT{0, 0, std::max(0, width), std::max(0, height)};
  return TRUE;
}

BOOL GetRestoredRect(HWND hwnd, RECT* rect) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = w->minimized || w->maximized ? w->restored : w->rect;
  return TRUE;
}

DWORD GetWindowStyle(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return 0;
  DWORD s = w->style;
  if (w->visible) s |= WS_VISIBLE;
  if (!w->enabled) s |= WS_DISABLED;
  if (w->minimized) s |= WS_MINIMIZE;
  if (w->maximized) s |= WS_MAXIMIZE;
  return s;
}

HINSTANCE GetWindowInstance(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr ? w->instance : 0;
}

WNDPROC GetWindowProc(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr ? w->proc : nullptr;
}

HTASK GetWindowTask(HWND hwnd) { return IsWindow(hwnd) ? GetCurrentTask() : 0; }

HTASK GetCurrentTask() { return 1; }

LPARAM GetWindowUserData(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  return w != nullptr ? w->userData : 0;
}

void SetWindowUserData(HWND hwnd, LPARAM data) {
  if (WindowRecord* w = FindWindowRecord(hwnd)) w->userData = data;
}

// A direct call that returns when the procedure does, so messages nest. The record is not touched
// after the call, because the procedure may have destroyed it; a dead handle gives 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: w->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      // Turning away a size of 0 also keeps the subtraction below from wrapping round to a huge
      // count.
      if (buffer == nullptr || wParam == 0) return 0;
      const std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(wParam - 1));
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT: w->font = static_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return static_cast<LRESULT>(w->font);
    // A procedure can keep its window open by handling WM_CLOSE itself, which is why SC_CLOSE and
    // Alt+F4 come through here and do not destroy directly.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of the command, so 0xF063 is handled as
      // 0xF060.
      switch (wParam & 0xFFF0u) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE:
          if ((w->style & WS_MINIMIZEBOX) != 0) ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          if ((w->style & WS_MAXIMIZEBOX) != 0) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    // Bit 29 of lParam says that Alt is held down.
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, whichever of its windows has the focus.
      if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1L << 29)) != 0) {
        const HWND top = TopLevelOf(hwnd);
        if (top != 0) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_ACTIVATE: {
      // Activation gives the window the focus unless the focus is already inside it.
      const HWND focus = GetFocus();
      // A minimized window is activated without getting the focus.
      if (LOWORD(wParam) != 0 && !w->minimized && (focus == 0 || !IsWithin(focus, hwnd))) SetFocus(hwnd);
      return 0;
    }
    default: return 0;
  }
}
