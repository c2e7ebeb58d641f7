// The display interface: how a front end (the browser page) sees the window
// tree and feeds input. Snapshots are taken on the host thread when it waits
// for input; input events may be posted from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

struct MenuItemSnapshot {
  std::uint32_t id = 0;
  std::string text;
  bool grayed = false;
  bool checked = false;
  bool separator = false;
  std::vector<MenuItemSnapshot> children;  // a popup's items
  bool operator==(const MenuItemSnapshot&) const = default;
};

// Something a higher layer draws inside a window that is not a window itself
// (the designer's controls on a form). Coordinates are the window's client
// coordinates in pixels.
struct DecorationSnapshot {
  std::uint32_t id = 0;  // the owner's handle for it; a click names it by this
  std::string kind;      // its class
  std::string name;
  std::string caption;  // its caption or text, when it has one
  RECT rect;            // for a line: its two end points (left, top) and (right, bottom)
  bool selected = false;
  bool visible = true;
  int depth = 0;                // container nesting (0: straight on the window)
  std::uint32_t container = 0;  // the id of the decoration it is inside (0: straight on the window)
  int check = -1;  // a check box's or option button's state: 0, 1, or 2 for a gray box (-1: not one)
  std::string backColor, foreColor;  // "#rrggbb" as its file gives them ("" for the usual)
  std::string picture;   // a picture it shows at its rectangle's top left, as a data: URL ("" for none)
  bool stretch = false;  // the picture fills the rectangle
  // How its text is drawn: its font ("" when its class has none), the caption's
  // alignment (0 left, 1 right, 2 centred) and wrapping, and whether "&" marks an access key.
  std::string fontName;
  double fontSize = 0;  // points
  bool fontBold = false, fontItalic = false, fontUnderline = false, fontStrikethru = false;
  int alignment = 0;
  bool wordWrap = false, mnemonic = true;
  // Its frame: BorderStyle (-1 when its class has none), 3-D or flat, a label's
  // transparent back, and the gray look of a control that is not enabled.
  int borderStyle = -1;
  bool threeD = false, transparent = false, enabled = true;
  bool operator==(const DecorationSnapshot&) const = default;
};

struct WindowSnapshot {
  HWND hwnd = 0;
  std::string className;
  std::string text;
  DWORD style = 0;
  int id = 0;
  RECT rect;  // screen coordinates
  bool visible = false, enabled = false, focused = false, minimized = false, maximized = false;
  // Edit controls: selection and the first visible line.
  std::uint32_t selStart = 0, selEnd = 0, firstVisibleLine = 0;
  std::uint32_t caret = 0;    // the selection's moving end
  int scrollX = 0;            // pixels scrolled to the left
  int check = -1;             // check boxes and option buttons: BST_* (-1: not one)
  std::vector<int> tabStops;  // edit controls: the first tab stops, in pixels from the text's left
  // List boxes and combo boxes: their rows, the selected one (-1: none), the
  // first one shown, the height of a row in pixels, and whether a combo box's list is open.
  std::vector<std::string> items;
  int currentItem = -1;
  int topItem = 0;
  int itemHeight = 0;
  bool dropped = false;
  std::vector<MenuItemSnapshot> menu;  // the menu bar of a top-level window
  unsigned menuInits = 0;              // WM_INITMENUPOPUPs its owner has had from the queue
  std::string
      icon;  // filled by the decorator: the picture it shows minimized, as a data: URL ("" for the usual)
  std::vector<WindowSnapshot> children;
  std::vector<DecorationSnapshot> decorations;  // in drawing order, filled by the decorator
  std::string backColor;  // filled by the decorator: its client area's colour, "#rrggbb" ("" for the usual)
  // Alike in every field: a front end that wrote a window's tree once need not write it again.
  bool operator==(const WindowSnapshot&) const = default;
};

struct DisplaySnapshot {
  std::uint64_t serial = 0;
  std::string clipboard;                 // the clipboard's text, so a front end can keep its own in step
  std::vector<WindowSnapshot> topLevel;  // z-order, topmost first
};

enum class InputKind {
  KeyDown,
  KeyUp,
  Char,
  MouseDown,
  MouseUp,
  MouseMove,
  MouseDoubleClick,
  MenuOpen,
  MenuChoose,
  Move,
  Size,
  Close,
  DecorationClick,
  SysCommand,
  ClipboardText,
  Scroll,
  ToolCommand,
  DropFile,
  DesktopSize  // the front end's room for the screen: width by height
};

// What a window receives for a DecorationClick: wParam the decoration's id (0:
// the window's own area), lParam 1 when the click adds to or takes from a
// selection (Ctrl held), 0 when it picks the decoration alone.
inline constexpr UINT WM_DECORATIONCLICK = WM_USER + 0x0300;

struct InputEvent {
  InputKind kind = InputKind::KeyDown;
  int virtualKey = 0;            // keys
  std::uint32_t keyData = 0;     // lParam of the key message (repeat count, bits 29 and 31)
  int character = 0;             // Char
  HWND hwnd = 0;                 // mouse, menu, move, size, close, tool command: the target window
  int x = 0, y = 0;              // mouse: client coordinates; Move: new position
  int width = 0, height = 0;     // Size
  int menuPosition = 0;          // MenuOpen: position of the popup in the menu bar
  int lines = 0;                 // Scroll: lines to scroll an edit control or a list box by (negative: up)
  std::uint32_t commandId = 0;   // MenuChoose
  std::uint32_t decoration = 0;  // DecorationClick: the decoration's id
  bool add = false;              // DecorationClick: toggle it in the selection
  std::string text;          // ClipboardText: what the front end's clipboard holds, for a paste that follows;
                             // ToolCommand: the command's own text, for the tool that registered for them;
                             // DropFile: the dropped file's bytes
  std::string fileName;      // DropFile: the file's name, without a folder
  bool fileComplete = true;  // DropFile: false when only the name came (the file was too large)
  std::uint32_t sysCommand =
      0;  // SysCommand: SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE, or 0 to activate only
};

// Host thread: a higher layer registers the routine that fills a window's
// decorations as snapshots are taken (nullptr: none). The platform knows
// nothing of what they are.
using SnapshotDecorator = void (*)(HWND hwnd, WindowSnapshot& snapshot);
void SetSnapshotDecorator(SnapshotDecorator decorator);

// Host thread: the routine that takes a front end's ToolCommand events (the
// designer's tool windows edit through them); nullptr: they are dropped.
using ToolCommandHandler = void (*)(const std::string& command);
void SetToolCommandHandler(ToolCommandHandler handler);

// Called by a front end: attaching one makes message boxes and dialogs wait for
// real input instead of the responder.
void AttachFrontEnd();
void DetachFrontEnd();
// Thread-safe: queues an input event and updates the async key state.
void PostInputEvent(const InputEvent& event);
// Thread-safe: how many input events wait for the host thread (a front end
// stops reading its peer while too many do, so a flood cannot grow the queue).
std::size_t PendingInputCount();
// Thread-safe: the last snapshot the host thread published.
std::shared_ptr<const DisplaySnapshot> LatestSnapshot();
// Host thread: publish a snapshot now (GetMessage does it before it waits).
void PublishSnapshot();
// A front end's routine called (on the host thread, after each publish) so it
// need not poll for new snapshots; it must only hand the news to its own
// thread. nullptr: none.
void SetSnapshotListener(std::function<void()> listener);
// Thread-safe: wakes a GetMessage that is waiting (used when shutting down).
void WakeHostThread();
