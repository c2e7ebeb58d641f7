// Quilmark's own small message-based windowing layer.
//
// The add-in was written against a classic 16-bit message-based GUI. This layer
// gives its code the calls it expects, under their familiar names and meanings,
// on a machine that has no such system. It is written from scratch: window
// classes and windows with window procedures, a message queue and nested modal
// loops, a multi-line edit control, menus built from templates, message boxes,
// key state, the beep and movable memory blocks. Dialogs, hooks, profile files,
// the file dialogs, the clipboard and help live in their own headers beside this
// one.
//
// Everything runs on one thread, the host thread. The only entry points that
// another thread may call are in display.h (posting input events, the async key
// state, reading snapshots).
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Basic types. Handles are small opaque integers, never pointers, so a stale
// handle is detected instead of dereferenced.
using BOOL = int;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HWND = std::uint32_t;
using HMENU = std::uint32_t;
using HINSTANCE = std::uint32_t;
using HGLOBAL = std::uint32_t;
using HHOOK = std::uint32_t;
using HTASK = std::uint32_t;
using HICON = std::uint32_t;
using HCURSOR = std::uint32_t;
using HBRUSH = std::uint32_t;
using HFONT = std::uint32_t;
using ATOM = std::uint16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
}
constexpr LPARAM MAKELONG(WORD lo, WORD hi) { return MAKELPARAM(lo, hi); }

struct RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RECT&) const = default;
};
struct POINT {
  int x = 0, y = 0;
};
struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};

// ---------------------------------------------------------------------------
// Messages (the classic numbers).
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND wParam
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// ---------------------------------------------------------------------------
// Edit control messages and notifications (16-bit numbering: WM_USER + n).
inline constexpr UINT EM_GETSEL = WM_USER + 0;  // -> MAKELONG(start, end)
inline constexpr UINT EM_SETSEL = WM_USER + 1;  // 1025; lParam = MAKELONG(start, end)
inline constexpr UINT EM_GETRECT = WM_USER + 2;
inline constexpr UINT EM_SCROLL = WM_USER + 5;
inline constexpr UINT EM_LINESCROLL = WM_USER + 6;
inline constexpr UINT EM_GETMODIFY = WM_USER + 8;
inline constexpr UINT EM_SETMODIFY = WM_USER + 9;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_LINEINDEX = WM_USER + 11;   // wParam line (-1: caret's line)
inline constexpr UINT EM_GETHANDLE = WM_USER + 13;   // -> HGLOBAL of the text buffer
inline constexpr UINT EM_LINELENGTH = WM_USER + 17;  // wParam char index (-1: caret's line)
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;  // lParam const char*
inline constexpr UINT EM_GETLINE = WM_USER + 20;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;  // wParam max chars (0: 65535)
inline constexpr UINT EM_CANUNDO = WM_USER + 22;
inline constexpr UINT EM_UNDO = WM_USER + 23;
inline constexpr UINT EM_FMTLINES = WM_USER + 24;
inline constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;  // 1049; wParam char index (-1: caret's line)
inline constexpr UINT EM_SETTABSTOPS = WM_USER + 27;   // wParam count, lParam const int*
inline constexpr UINT EM_EMPTYUNDOBUFFER = WM_USER + 29;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;
inline constexpr WORD EN_HSCROLL = 0x0601;
inline constexpr WORD EN_VSCROLL = 0x0602;

// WM_COMMAND in the 16-bit convention: wParam = id, lParam = MAKELONG(control hwnd, notification).
// Our handles are 32-bit, so the control handle and the code travel in a side
// field: use these helpers rather than unpacking lParam by hand.
LPARAM MakeCommandLParam(HWND control, WORD notification);
HWND CommandControl(LPARAM lParam);
WORD CommandNotification(LPARAM lParam);

// ---------------------------------------------------------------------------
// Styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x8000);

inline constexpr int COLOR_WINDOW = 5;
inline constexpr std::uintptr_t IDC_ARROW = 32512;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int SYSTEM_FONT = 13;

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// GetWindow
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// ---------------------------------------------------------------------------
// Window classes and windows.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = 0;
  HICON hIcon = 0;
  HCURSOR hCursor = 0;
  HBRUSH hbrBackground = 0;
  const char* lpszMenuName = nullptr;  // resource name of the class menu, or nullptr
  const char* lpszClassName = nullptr;
};

// WM_CREATE's lParam points at this record.
struct CREATESTRUCT {
  const void* lpCreateParams = nullptr;
  HINSTANCE hInstance = 0;
  HMENU hMenu = 0;
  HWND hwndParent = 0;
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
};

ATOM RegisterClass(const WNDCLASS* wc);  // 0 on failure (duplicate name, no name, no procedure)
BOOL UnregisterClass(const char* className, HINSTANCE instance);
// hMenu: for a child window, its child number (id); for a top-level window, its menu (0: the class menu).
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, const void* createParams);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetParent(HWND hwnd);
HWND FindWindow(const char* className, const char* windowName);  // either may be nullptr
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
int GetWindowText(HWND hwnd, char* buffer, int maxCount);  // copies at most maxCount-1 and a zero
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
std::string GetWindowTextString(HWND hwnd);  // convenience for our own layers and tests
int GetClassName(HWND hwnd, char* buffer, int maxCount);
std::string GetClassNameString(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// The screen becomes width by height pixels (kept between 320 by 200 and 8192
// by 8192): maximized windows fill it, icons line its bottom, and every other
// top-level window keeps 40 pixels of its caption on it.
void SetScreenSize(int width, int height);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);  // returns the previous focus
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);
// The normal (restored) rectangle of a top-level window, kept while it is minimized or maximized.
BOOL GetRestoredRect(HWND hwnd, RECT* rect);
DWORD GetWindowStyle(HWND hwnd);
HINSTANCE GetWindowInstance(HWND hwnd);
WNDPROC GetWindowProc(HWND hwnd);
// Every window belongs to the one task, the host's.
HTASK GetWindowTask(HWND hwnd);
HTASK GetCurrentTask();
// Per-window user data for our own layers (the classic extra window bytes).
LPARAM GetWindowUserData(HWND hwnd);
void SetWindowUserData(HWND hwnd, LPARAM data);

// ---------------------------------------------------------------------------
// Messages and the queue.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Blocks until a message is available (input from a front end, or a posted
// message). Returns FALSE for WM_QUIT. With no front end attached and an empty
// queue, it returns FALSE instead of blocking forever (nothing could ever arrive).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);  // key down -> WM_CHAR
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs get/translate/dispatch until `done` returns true or the queue ends; the
// loop nests (message boxes and dialogs run one inside a script run). It is the
// modal loop of modal.h, with the caller's own test of being done.
void RunModalLoop(bool (*done)(void* ctx), void* ctx);
// Processes every message already queued, then returns (for tests and the runner).
void PumpPendingMessages();

// ---------------------------------------------------------------------------
// Menus.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_END = 0x0080;

// A menu template in data: a tree of items. Popups hold their children.
struct MenuTemplateItem {
  UINT flags = 0;         // MF_POPUP, MF_GRAYED, MF_SEPARATOR, MF_END (last item of a level)
  UINT id = 0;            // command number (0 for popups and separators)
  const char* text = "";  // with & for the mnemonic and \t before the shortcut
};
// Registers a menu resource under a name (matched without regard to case) and
// under a number. The template is a flat, pre-order list: a popup is followed
// by its items, the last item of each level carries MF_END.
void RegisterMenuResource(const char* name, int number, const MenuTemplateItem* items, std::size_t count);
HMENU LoadMenu(HINSTANCE instance, const char* name);  // 0 when no such resource
HMENU LoadMenuById(HINSTANCE instance, int number);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text);
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a popup
// Replaces an item (by command or position) with a new text, id and state.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, const char* newText);
// Returns the previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED), or 0xFFFFFFFF when not found.
UINT EnableMenuItem(HMENU menu, UINT idOrPosition, UINT flags);
UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags);  // 0xFFFFFFFF when not found
int GetMenuString(HMENU menu, UINT idOrPosition, char* buffer, int maxCount, UINT flags);
std::string GetMenuItemText(HMENU menu, UINT idOrPosition, UINT flags);
BOOL DrawMenuBar(HWND hwnd);

// ---------------------------------------------------------------------------
// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a message box. Style bits outside the known fields are kept (the style
// word is recorded as given). With a front end it runs a nested modal loop until
// a button is pressed; without one the responder answers (responder.h).
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

// ---------------------------------------------------------------------------
// Keyboard state.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;  // Page Up
inline constexpr int VK_NEXT = 0x22;   // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_F16 = 0x7F;
// Letters and digits are their ASCII upper-case codes ('A'..'Z', '0'..'9').

// The state when the message being handled was queued: high bit set while down.
short GetKeyState(int virtualKey);
// The state at this moment (fed by input events, possibly from another thread).
short GetAsyncKeyState(int virtualKey);
// The flag behind GetAsyncKeyState's down bit for one key, for a caller that
// polls it very often (the script engine, on every statement). It lives as
// long as the program.
const std::atomic<bool>& AsyncKeyDownFlag(int virtualKey);
// For tests: holds a key down or lets it go, in both the async state and the
// state of the message being handled (as if it had been pressed before it).
void SetAsyncKeyDown(int virtualKey, bool down);

// ---------------------------------------------------------------------------
// Beep and movable memory.
BOOL MessageBeep(UINT type);

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);                 // 0 on failure, never a crash
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);  // 0 on failure; the old block stays
void* GlobalLock(HGLOBAL mem);                                // nullptr for an invalid handle
BOOL GlobalUnlock(HGLOBAL mem);
DWORD GlobalSize(HGLOBAL mem);    // 0 for an invalid handle
HGLOBAL GlobalFree(HGLOBAL mem);  // 0 on success, the handle on failure
// Tests may cap the total of all blocks to make allocations fail (0: no cap).
void SetGlobalMemoryLimit(std::size_t bytes);
std::size_t GlobalMemoryInUse();

// ---------------------------------------------------------------------------
// The edit control (class "edit").
// Direct access to a multi-line edit control's text buffer, in place. While a
// lock is held the text does not move or change; a script run holds it from its
// start to its end.
struct EditBufferView {
  const char* text = nullptr;  // the buffer, zero-terminated
  std::size_t length = 0;
};
EditBufferView LockEditBuffer(HWND edit);
void UnlockEditBuffer(HWND edit);

// ---------------------------------------------------------------------------
// Whole-layer life cycle, for the front ends and tests: destroys every window,
// class, menu, hook, memory block and queued message, and clears the event record.
// Nothing is told: no window procedure runs. The registered menu and dialog
// resources stay (they are the program's data); the key state, the clipboard,
// the responder's queues and the event listener are cleared, and a front end is
// detached.
void PlatformReset();
