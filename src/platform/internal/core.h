// Internals of the windowing layer shared between its own source files (and the
// dialog manager beside them). Nothing outside src/platform includes this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/platform.h"

namespace qm_platform {

// The fixed-pitch font every edit control and snapshot measures with: one
// character cell is CharWidth by CharHeight pixels.
inline constexpr int CharWidth = 8;
inline constexpr int CharHeight = 16;
// The size of the one screen; a maximized window fills it. A front end sets
// it to what it has room for (SetScreenSize).
inline constexpr int DefaultScreenWidth = 1024, DefaultScreenHeight = 768;
inline int ScreenWidth = DefaultScreenWidth;
inline int ScreenHeight = DefaultScreenHeight;

struct WindowRecord {
  HWND hwnd = 0;
  std::string className;  // as registered (the class's own spelling)
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  RECT rect;        // children: in the parent's client coordinates; top-level: screen
  RECT restored;    // top-level: the normal rectangle while minimized or maximized
  HWND parent = 0;  // children only
  HWND owner = 0;   // top-level only
  int id = 0;       // children only
  HMENU menu = 0;   // top-level only
  HINSTANCE instance = 0;
  LPARAM userData = 0;
  HFONT font = 0;
  bool visible = false, enabled = true, minimized = false, maximized = false;
  bool destroying = false;
  // How many WM_INITMENUPOPUPs the queue has delivered to it: a front end that
  // asked for a popup draws it once its owner has brought the items up to date.
  unsigned menuInits = 0;
  std::vector<HWND> children;  // z-order, topmost first
};

// The record of a live window, or nullptr. The pointer is valid only until the
// next call that may create or destroy windows (any SendMessage).
WindowRecord* FindWindowRecord(HWND hwnd);

// Creates a window whose procedure is given directly instead of by a registered
// class (message box parts use it, so no class name of a caller is taken).
HWND CreateWindowWithProc(const char* className, WNDPROC proc, const char* windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                          const void* createParams);

// The top-level windows in z-order, topmost first.
std::vector<HWND> TopLevelWindows();
// The top-level window a window belongs to (itself when top-level); 0 for no window.
HWND TopLevelOf(HWND hwnd);
// True when `hwnd` is `ancestor` or one of its descendants by parent.
bool IsWithin(HWND hwnd, HWND ancestor);

// The edit control's parts the snapshot shows.
bool EditSnapshotInfo(HWND edit, WindowSnapshot* snapshot);
// A check box's or option button's state for the snapshot (others are left alone).
void ButtonSnapshotInfo(HWND button, WindowSnapshot* snapshot);
// The class procedure of the built-in edit control.
LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ResetEditControls();
void DropEditControl(HWND hwnd);
// The list box and the combo box: their class procedures, their rows for the snapshot, their reset.
LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool ListBoxSnapshotInfo(HWND hwnd, WindowSnapshot* snapshot);
bool ComboBoxSnapshotInfo(HWND hwnd, WindowSnapshot* snapshot);
void ResetListBoxes();
void ResetComboBoxes();

// Menus: the snapshot of a menu bar, and the reset.
std::vector<MenuItemSnapshot> SnapshotMenu(HMENU menu);
void ResetMenus();

// Key state and the front end.
void SetSyncKeyState(const std::array<std::uint8_t, 256>& state);
std::array<std::uint8_t, 256> AsyncKeyStateCopy();
void ResetKeyState();
void ResetDisplay();
bool FrontEndAttached();

void ResetGlobalMemory();
void ResetClipboard();
void ResetResponder();
void ResetWindows();

}  // namespace qm_platform
