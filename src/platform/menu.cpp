// Menus: menu bars and popups built from templates or by hand, found by
// command number through every popup below, and the event record of every
// change to a menu that a window shows.
//
// PlatformReset drops every menu but keeps the registered menu resources: they
// are the program's data, registered once at start-up like its dialogs.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/events.h"
#include "platform/internal/core.h"

namespace qm_platform {
namespace {

// Holds menus in a table from handle to record, where a popup item refers to its submenu by handle
// rather than by pointer. Registered templates are kept apart from that table, and each load
// builds a fresh tree of menus from one. Calls that change or query an item find it through one
// lookup, by position in the given menu or by command number through its popups. A change to an
// item's text, number or enabled state is recorded as an event only if a top-level window's menu
// bar leads to that menu.
struct MenuItem {
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
  UINT id = 0;
  HMENU popup = 0;
  std::string text;
};

struct MenuRecord {
  std::vector<MenuItem> items;
  bool isPopup = false;
};

// The items' text pointers point into `texts`, so a resource may be moved, which keeps the
// vector's storage, but a copy would still point into the original's strings.
struct MenuResource {
  std::string name;
  int number = 0;
  std::vector<MenuTemplateItem> items;
  std::vector<std::string> texts;  // the template's texts, owned
};

// Handles count up from 1, as 0 means no menu. ResetMenus leaves `next` alone, so a handle kept
// from before a reset does not name one of the menus made right after it.
struct MenuState {
  std::map<HMENU, MenuRecord> menus;
  HMENU next = 1;
};

MenuState& Menus() {
  static MenuState state;
  return state;
}

std::vector<MenuResource>& Resources() {
  static std::vector<MenuResource> resources;
  return resources;
}

constexpr UINT StateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
constexpr UINT NotFound = 0xFFFFFFFFu;

MenuRecord* Find(HMENU menu) {
  auto it = Menus().menus.find(menu);
  return it == Menus().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
  MenuState& m = Menus();
  const HMENU h = m.next++;
  MenuRecord record;
  record.isPopup = popup;
  m.menus.emplace(h, std::move(record));
  return h;
}

// depth guards against a popup that contains itself.
MenuItem* Locate(HMENU menu, UINT idOrPosition, UINT flags, int depth = 0) {
  MenuRecord* m = Find(menu);
  if (m == nullptr || depth > 16) return nullptr;
  // By position only the given menu is looked at, never the popups below it.
  if ((flags & MF_BYPOSITION) != 0) return idOrPosition < m->items.size() ? &m->items[idOrPosition] : nullptr;
  // The menu's own commands are tried before those of its popups, so a number used at both levels
  // finds the nearer item. Popups and separators are never found by number.
  for (MenuItem& item : m->items) {
    if ((item.flags & MF_POPUP) == 0 && (item.flags & MF_SEPARATOR) == 0 && item.id == idOrPosition)
      return &item;
  }
  for (MenuItem& item : m->items) {
    if ((item.flags & MF_POPUP) == 0) continue;
    const HMENU popup = item.popup;
    if (MenuItem* found = Locate(popup, idOrPosition, flags, depth + 1)) return found;
  }
  return nullptr;
}

// Walks down from `root`, which counts as containing itself. The depth limit ends the walk when
// popups form a loop.
bool Contains(HMENU root, HMENU menu, int depth = 0) {
  if (root == menu) return true;
  MenuRecord* m = Find(root);
  if (m == nullptr || depth > 16) return false;
  for (const MenuItem& item : m->items) {
    if ((item.flags & MF_POPUP) != 0 && Contains(item.popup, menu, depth + 1)) return true;
  }
  return false;
}

// Whether the menu hangs on some window (so a change to it is seen).
bool Shown(HMENU menu) {
  // Only top-level windows need checking, since SetMenu refuses child windows.
  for (HWND h : TopLevelWindows()) {
    WindowRecord* w = FindWindowRecord(h);
    if (w != nullptr && w->menu != 0 && Contains(w->menu, menu)) return true;
  }
  return false;
}

// Takes the item as it is after the change. Grayed and disabled both count as not enabled.
void RecordChange(HMENU menu, const MenuItem& item) {
  if (!Shown(menu)) return;
  Event e;
  e.name = "menu";
  e.Add("id", static_cast<std::int64_t>(item.id));
  e.Add("text", item.text);
  e.Add("enabled", (item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
  RecordEvent(std::move(e));
}

// Builds one level of a flat pre-order template, up to the item marked MF_END.
void BuildLevel(HMENU menu, const std::vector<MenuTemplateItem>& items, std::size_t& index, int depth) {
  while (index < items.size()) {
    // The index is shared by all levels, so after a popup's items are read the outer level goes on
    // behind them. For File (popup), Open, Exit (end), Help (popup, end), About (end), the inner
    // call for File reads entries 1 and 2, and the outer level resumes at 3.
    const MenuTemplateItem& t = items[index++];
    const char* text = t.text != nullptr ? t.text : "";
    const UINT state = t.flags & (StateBits | MF_SEPARATOR);
    if ((t.flags & MF_POPUP) != 0 && depth < 16) {
      const HMENU popup = NewMenu(true);
      BuildLevel(popup, items, index, depth + 1);
      AppendMenu(menu, MF_POPUP | state, popup, text);
    } else {
      AppendMenu(menu, state, t.id, text);
    }
    // On a popup, MF_END closes the level the popup stands in, and is tested only after its own
    // items have been read. In the example above, Help ends the bar once About is taken.
    if ((t.flags & MF_END) != 0) return;
  }
}

HMENU Build(const MenuResource& r) {
  const HMENU menu = NewMenu(false);
  std::size_t index = 0;
  BuildLevel(menu, r.items, index, 0);
  return menu;
}

// Appends one level to `out` and lets each popup fill its own children. A handle with no menu adds
// nothing, so a popup destroyed meanwhile shows as an item without children.
void Snapshot(HMENU menu, std::vector<MenuItemSnapshot>& out, int depth) {
  MenuRecord* m = Find(menu);
  if (m == nullptr || depth > 16) return;
  const std::vector<MenuItem> items = m->items;
  for (const MenuItem& item : items) {
    MenuItemSnapshot s;
    // A popup has no command number, so it is reported as 0.
    s.id = (item.flags & MF_POPUP) != 0 ? 0 : item.id;
    s.text = item.text;
    s.grayed = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    s.checked = (item.flags & MF_CHECKED) != 0;
    s.separator = (item.flags & MF_SEPARATOR) != 0;
    if ((item.flags & MF_POPUP) != 0) Snapshot(item.popup, s.children, depth + 1);
    out.push_back(std::move(s));
  }
}

}  // namespace

std::vector<MenuItemSnapshot> SnapshotMenu(HMENU menu) {
  std::vector<MenuItemSnapshot> out;
  Snapshot(menu, out, 0);
  return out;
}

void ResetMenus() { Menus().menus.clear(); }

}  // namespace qm_platform

using namespace qm_platform;

void RegisterMenuResource(const char* name, int number, const MenuTemplateItem* items, std::size_t count) {
  MenuResource r;
  r.name = name != nullptr ? name : "";
  r.number = number;
  if (items != nullptr) {
    // Reserving first keeps the strings from moving while they are added. A short string may hold
    // its characters inside itself, so a move would leave a pointer from c_str() dangling.
    r.texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      r.texts.emplace_back(items[i].text != nullptr ? items[i].text : "");
    for (std::size_t i = 0; i < count; ++i) {
      MenuTemplateItem t = items[i];
      t.text = r.texts[i].c_str();
      r.items.push_back(t);
    }
  }
  auto& resources = Resources();
  // A second registration under the same name or number replaces the first.
  resources.erase(std::remove_if(resources.begin(), resources.end(),
                                 [&](const MenuResource& old) {
                                   // An empty name or a number of 0 means the resource has none,
                                   // so two unnamed resources do not replace each other.
                                   return (!r.name.empty() && common::EqualsAsciiNoCase(old.name, r.name)) ||
                                          (r.number != 0 && old.number == r.number);
                                 }),
                  resources.end());
  // The move hands over the storage of `texts`, so the pointers in the items stay valid.
  resources.push_back(std::move(r));
}

// Names are tried first, ignoring case, so a resource registered under the name "#12" wins over
// the one numbered 12. Each successful call builds a new menu with its own handle, so changes to
// one do not show in another.
HMENU LoadMenu(HINSTANCE instance, const char* name) {
  (void)instance;
  if (name == nullptr) return 0;
  for (const MenuResource& r : Resources()) {
    if (!r.name.empty() && common::EqualsAsciiNoCase(r.name, name)) return Build(r);
  }
  // "#12" names the resource numbered 12.
  if (name[0] == '#') {
    int number = 0;
    // "#12" goes 1, then 1 * 10 + 2 = 12. Reading stops at the first character that is not a
    // digit, and the bound keeps the number from overflowing. With no digits it stays 0, which
    // LoadMenuById refuses.
    for (const char* p = name + 1; *p >= '0' && *p <= '9' && number < 100000; ++p)
      number = number * 10 + (*p - '0');
    return LoadMenuById(instance, number);
  }
  return 0;
}

HMENU LoadMenuById(HINSTANCE instance, int number) {
  (void)instance;
  if (number == 0) return 0;
  for (const MenuResource& r : Resources()) {
    if (r.number == number) return Build(r);
  }
  return 0;
}

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text) {
  MenuRecord* m = Find(menu);
  if (m == nullptr) return FALSE;
  MenuItem item;
  item.flags = flags & (StateBits | MF_POPUP | MF_SEPARATOR);
  if ((flags & MF_POPUP) != 0) {
    // The popup must already exist and may not be the menu itself. A refused item leaves the menu
    // as it was.
    if (Find(idOrPopup) == nullptr || idOrPopup == menu) return FALSE;
    item.popup = idOrPopup;
  } else {
    item.id = idOrPopup;
  }
  if ((flags & MF_SEPARATOR) == 0 && text != nullptr) item.text = text;
  m->items.push_back(std::move(item));
  return TRUE;
}

// Destroys the popups below as well, so a popup's handle ends with the menu it hangs in.
BOOL DestroyMenu(HMENU menu) {
  MenuRecord* m = Find(menu);
  if (m == nullptr) return FALSE;
  // The items are copied because erasing the menu frees them. Erasing before going down also ends
  // the recursion if popups form a loop, as a menu already gone is not found again.
  const std::vector<MenuItem> items = m->items;
  Menus().menus.erase(menu);
  for (const MenuItem& item : items) {
    if ((item.flags & MF_POPUP) != 0) DestroyMenu(item.popup);
  }
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || (w->style & WS_CHILD) != 0) return 0;
  // Destroying a menu does not clear it from its window, so a handle that no longer names a menu
  // reads as none.
  return Find(w->menu) != nullptr ? w->menu : 0;
}

// A menu of 0 takes the bar away. The menu it replaces is not destroyed and stays with the caller.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  WindowRecord* w = FindWindowRecord(hwnd);
  if (w == nullptr || (w->style & WS_CHILD) != 0) return FALSE;
  if (menu != 0 && Find(menu) == nullptr) return FALSE;
  w->menu = menu;
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuRecord* m = Find(menu);
  if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return 0;
  const MenuItem& item = m->items[static_cast<std::size_t>(position)];
  return (item.flags & MF_POPUP) != 0 ? item.popup : 0;
}

int GetMenuItemCount(HMENU menu) {
  MenuRecord* m = Find(menu);
  return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuRecord* m = Find(menu);
  if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return NotFound;
  const MenuItem& item = m->items[static_cast<std::size_t>(position)];
  // A popup gives the same answer as a bad position, since it has no command number.
  return (item.flags & MF_POPUP) != 0 ? NotFound : item.id;
}

// Replaces the whole item: state bits not passed in `flags` are cleared, a check mark included.
// Despite its name, `position` is a command number unless MF_BYPOSITION is set.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, const char* newText) {
  MenuItem* item = Locate(menu, position, flags);
  if (item == nullptr) return FALSE;
  // The new item is built aside, so a failure below leaves the old one untouched.
  MenuItem changed;
  changed.flags = flags & (StateBits | MF_POPUP | MF_SEPARATOR);
  if ((flags & MF_POPUP) != 0) {
    if (Find(newId) == nullptr) return FALSE;
    changed.popup = newId;
  } else {
    changed.id = newId;
  }
  if ((flags & MF_SEPARATOR) == 0 && newText != nullptr) changed.text = newText;
  // Only text, enabled state and number count here, so a new check mark alone records no event.
  const bool differs =
      changed.text != item->text ||
      (changed.flags & (MF_GRAYED | MF_DISABLED)) != (item->flags & (MF_GRAYED | MF_DISABLED)) ||
      changed.id != item->id;
  // A popup replaced by something else goes with its items.
  const HMENU oldPopup = (item->flags & MF_POPUP) != 0 && item->popup != changed.popup ? item->popup : 0;
  *item = changed;
  // The event uses a copy, because destroying the old popup could also free the menu that holds
  // `item`.
  const MenuItem record = *item;
  if (oldPopup != 0) DestroyMenu(oldPopup);
  if (differs) RecordChange(menu, record);
  return TRUE;
}

// `flags` carries both the way to look up the item and its new state. The check mark is kept, the
// former grayed and disabled bits are returned, and setting the same state again records nothing.
UINT EnableMenuItem(HMENU menu, UINT idOrPosition, UINT flags) {
  MenuItem* item = Locate(menu, idOrPosition, flags);
  if (item == nullptr) return NotFound;
  const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  const UINT wanted = flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | wanted;
  if (previous != wanted) RecordChange(menu, *item);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags) {
  MenuItem* item = Locate(menu, idOrPosition, flags);
  if (item == nullptr) return NotFound;
  UINT state = item->flags & (StateBits | MF_SEPARATOR | MF_POPUP);
  if ((item->flags & MF_POPUP) != 0) {
    const int count = GetMenuItemCount(item->popup);
    // A popup's item count goes into the second byte: 3 items add 3 << 8 = 0x300. A popup that no
    // longer exists counts -1 and is clamped to 0.
    state |= static_cast<UINT>(std::clamp(count, 0, 255)) << 8;
  }
  return state;
}

int GetMenuString(HMENU menu, UINT idOrPosition, char* buffer, int maxCount, UINT flags) {
  MenuItem* item = Locate(menu, idOrPosition, flags);
  if (item == nullptr) {
    if (buffer != nullptr && maxCount > 0) buffer[0] = '\0';
    return 0;
  }
  // Without a buffer the answer is the full length, so a caller can ask for the size first.
  if (buffer == nullptr || maxCount <= 0) return static_cast<int>(item->text.size());
  // One byte is kept for the final zero: "Options" with maxCount 5 copies "Opti" and returns 4.
  const std::size_t n = std::min(item->text.size(), static_cast<std::size_t>(maxCount - 1));
  std::memcpy(buffer, item->text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string GetMenuItemText(HMENU menu, UINT idOrPosition, UINT flags) {
  MenuItem* item = Locate(menu, idOrPosition, flags);
  return item != nullptr ? item->text : std::string();
}

// Nothing is drawn or recorded here; the answer only tells whether the window exists.
BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }
