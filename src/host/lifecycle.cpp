// Start-up and shutdown of the add-in: the editor's class and window, the
// keyboard hook, the window's placement in quilmark.ini, and the exports.
#include "host/lifecycle.h"

#include <cstdio>

#include "editor/editor.h"
#include "editor/recovery.h"
#include "platform/profile.h"
#include "resources/resources.h"
#include "script/eval/builtins.h"
#include "script/state.h"
#include "undo/journal.h"

namespace {

constexpr UINT EditorClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;  // 11
static_assert(EditorClassStyle == 11);
constexpr HBRUSH WindowBackgroundBrush = COLOR_WINDOW + 1;  // 6
static_assert(WindowBackgroundBrush == 6);
constexpr const char* EditorMenuName = "Quilmark";
constexpr const char* HookExportName = "editKeyHook";

struct PlacementKey {
  const char* key;
  int defaultValue;
};
constexpr PlacementKey WindowXKey{"WindowX", 100};
constexpr PlacementKey WindowYKey{"WindowY", 100};
constexpr PlacementKey WindowWidthKey{"WindowWidth", 400};
constexpr PlacementKey WindowHeightKey{"WindowHeight", 400};

int ReadPlacement(const PlacementKey& key) {
  // The profile hands back a signed value in an unsigned word; C++20 converts it back exactly.
  return static_cast<int>(GetPrivateProfileInt(ProfileSection, key.key, key.defaultValue, ProfileFileName));
}

// The desktop the window must stay reachable on, and the smallest window that
// can still be used (its caption, its menu and a few lines of text).
constexpr int DesktopWidth = 1024, DesktopHeight = 768;
constexpr int MinimumWidth = 120, MinimumHeight = 80;
constexpr int ReachableCaption = 40;  // pixels of the caption that must be on the desktop

// A rectangle saved off the desktop or too small to use comes back as the
// default one; the next save then writes the default over it.
bool UsablePlacement(int x, int y, int width, int height) {
  if (width < MinimumWidth || height < MinimumHeight) return false;
  if (width > 4 * DesktopWidth || height > 4 * DesktopHeight) return false;
  const long right = static_cast<long>(x) + width;
  if (right < ReachableCaption || x > DesktopWidth - ReachableCaption) return false;
  return y >= 0 && y <= DesktopHeight - ReachableCaption;
}

void WritePlacement(const PlacementKey& key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileString(ProfileSection, key.key, text, ProfileFileName);
}

}  // namespace

// Start-up: register the editor's class once, then create the window where it was left.
int LibMain(HINSTANCE instance, WORD, WORD, const char*) {
  // 1. Already started.
  if (LibraryInstance != 0) return 1;
  RegisterResources();
  RegisterExports();
  // 2. The window class.
  WNDCLASS wc{};
  wc.style = EditorClassStyle;
  wc.lpfnWndProc = QMKWNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(IconResourceId);
  wc.hCursor = static_cast<HCURSOR>(IDC_ARROW);
  wc.hbrBackground = WindowBackgroundBrush;
  wc.lpszMenuName = EditorMenuName;
  wc.lpszClassName = EditorClassName;
  // 3. Without the class the library does not load.
  if (RegisterClass(&wc) == 0) return 0;
  // 4. The instance.
  LibraryInstance = instance;
  // 5. The placement.
  int x = ReadPlacement(WindowXKey);
  int y = ReadPlacement(WindowYKey);
  int width = ReadPlacement(WindowWidthKey);
  int height = ReadPlacement(WindowHeightKey);
  if (!UsablePlacement(x, y, width, height)) {
    x = WindowXKey.defaultValue;
    y = WindowYKey.defaultValue;
    width = WindowWidthKey.defaultValue;
    height = WindowHeightKey.defaultValue;
  }
  // 6. The editor window; its procedure makes the edit control and the caption.
  EditorWindow = CreateWindow(EditorClassName, ApplicationTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                              width, height, 0, 0, instance, nullptr);
  // A script kept at an unload that could not save it is offered back.
  if (EditorWindow != 0) OfferRecoveredScript();
  // 7. Loaded, also when the window could not be made: the host goes on without an editor.
  return 1;
}

// VBINITCC: install the keyboard hook found by name among the exports.
int VBINITCC(WORD, BOOL) {
  HookProcedure = GetProcAddress(LibraryInstance, HookExportName);
  // Without the procedure no hook is asked for; the editor then works from its menu only.
  KeyboardHook =
      HookProcedure != nullptr
          ? SetWindowsHookEx(WH_KEYBOARD, reinterpret_cast<HOOKPROC>(HookProcedure), LibraryInstance, 0)
          : 0;
  return 1;
}

// VBTERMCC: offer to save, remove the hook, release the journal, write the placement.
void VBTERMCC() {
  // 1. A modified script: Yes saves, No discards; the unload goes on either way.
  // When Yes did not save it, its text is kept in a recovery file.
  if (EditControl != 0 && SendMessage(EditControl, EM_GETMODIFY, 0, 0) != 0) {
    if (PromptSaveChanges(MB_YESNO) == IDCANCEL) KeepUnsavedScript();
  }
  // 2. The hook.
  if (KeyboardHook != 0) UnhookWindowsHookEx(KeyboardHook);
  KeyboardHook = 0;
  HookProcedure = nullptr;
  // 3. The journal.
  ReleaseJournal();
  if (EditorWindow == 0) return;
  // 4. The normal state first, so a minimized or maximized window stores its restored rectangle.
  ShowWindow(EditorWindow, SW_SHOWNORMAL);
  // 5. The placement.
  RECT rect{};
  if (!GetWindowRect(EditorWindow, &rect)) return;
  WritePlacement(WindowXKey, rect.left);
  WritePlacement(WindowYKey, rect.top);
  WritePlacement(WindowWidthKey, rect.right - rect.left);
  WritePlacement(WindowHeightKey, rect.bottom - rect.top);
}

// WEP: nothing of the library's own runs at unload.
int WEP(int) { return 1; }

// The table of exports, found by name without regard to case.
void RegisterExports() {
  RegisterExport("VBINITCC", reinterpret_cast<FARPROC>(&VBINITCC));
  RegisterExport("VBTERMCC", reinterpret_cast<FARPROC>(&VBTERMCC));
  RegisterExport("QMKWNDPROC", reinterpret_cast<FARPROC>(&QMKWNDPROC));
  RegisterExport("EDITKEYHOOK", reinterpret_cast<FARPROC>(&EDITKEYHOOK));
  RegisterExport("ABOUTWNDPROC", reinterpret_cast<FARPROC>(&ABOUTWNDPROC));
  RegisterExport("GOTOLINEWNDPROC", reinterpret_cast<FARPROC>(&GOTOLINEWNDPROC));
  RegisterExport("INPUTBOXWNDPROC", reinterpret_cast<FARPROC>(&INPUTBOXWNDPROC));
  RegisterExport("WEP", reinterpret_cast<FARPROC>(&WEP));
}

// Forgets the start-up, so the add-in can be loaded again after the platform was reset.
void ResetLibraryState() {
  LibraryInstance = 0;
  HookProcedure = nullptr;
  KeyboardHook = 0;
  EditorWindow = 0;
  EditControl = 0;
  ScriptModified = 0;
  ScriptPath[0] = '\0';
  ScriptFileTitle[0] = '\0';
}
