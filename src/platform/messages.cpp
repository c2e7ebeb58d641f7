// The message queue, the key state and the front end's door into the host thread.
//
// Posted messages wait in one queue on the host thread. A front end's input
// events arrive from any thread into a locked queue with the key state as it
// was after each event; the host thread turns one event at a time into
// messages when it looks for the next message, so the focus that receives a key
// is the focus when the key is taken, as a person would expect.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "common/text.h"
#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/drop.h"
#include "platform/events.h"
#include "platform/hook.h"
#include "platform/internal/core.h"
#include "platform/listbox.h"
#include "platform/responder.h"

namespace qm_platform {
namespace {

using KeyArray = std::array<std::uint8_t, 256>;

struct Queued {
  MSG msg;
  bool hasKeys = false;
  KeyArray keys{};
};

struct QueueState {
  std::deque<Queued> posted;
  bool quitPending = false;
  int quitCode = 0;
  DWORD time = 0;
  KeyArray sync{};  // the key state of the message being handled
};

QueueState& Queue() {
  static QueueState state;
  return state;
}

struct PendingInput {
  InputEvent event;
  KeyArray keys{};
};

// Everything another thread may touch.
struct Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<PendingInput> input;
  KeyArray async{};
  // The down bit of each key in async, readable without the lock: the script
  // engine asks for it on every statement. Written only under the lock,
  // together with async.
  std::array<std::atomic<bool>, 256> asyncDown{};
  bool wakeRequested = false;
  std::atomic<bool> frontEnd{false};
  std::shared_ptr<const DisplaySnapshot> snapshot = std::make_shared<DisplaySnapshot>();
  std::uint64_t serial = 0;
  std::function<void()> listener;  // told of each publish (a front end's thread waits on it)
};

Shared& Door() {
  static Shared shared;
  return shared;
}

constexpr std::uint8_t KeyDownBit = 0x80;
constexpr std::uint8_t KeyToggleBit = 0x01;

std::size_t KeyIndex(int vk) { return static_cast<std::size_t>(static_cast<unsigned>(vk) & 0xFFu); }

void ApplyKey(KeyArray& keys, int vk, bool down);

// ApplyKey on the shared async state, keeping its lock-free down bit in step.
// The caller holds the lock.
void ApplyAsyncKey(Shared& d, int vk, bool down) {
  ApplyKey(d.async, vk, down);
  const std::size_t i = KeyIndex(vk);
  d.asyncDown[i].store((d.async[i] & KeyDownBit) != 0, std::memory_order_release);
}

void ApplyKey(KeyArray& keys, int vk, bool down) {
  std::uint8_t& k = keys[KeyIndex(vk)];
  if (down && (k & KeyDownBit) == 0) k ^= KeyToggleBit;
  k = static_cast<std::uint8_t>(down ? (k | KeyDownBit) : (k & ~KeyDownBit));
  // The left and right variants count as the key itself.
  if (vk == 0xA0 || vk == 0xA1) ApplyKey(keys, VK_SHIFT, down);
  if (vk == 0xA2 || vk == 0xA3) ApplyKey(keys, VK_CONTROL, down);
  if (vk == 0xA4 || vk == 0xA5) ApplyKey(keys, VK_MENU, down);
}

bool Down(const KeyArray& keys, int vk) { return (keys[KeyIndex(vk)] & KeyDownBit) != 0; }

WORD Word16(int v) { return static_cast<WORD>(static_cast<std::uint32_t>(v) & 0xFFFFu); }

bool IsKeyMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

// Input to a window whose top-level window is disabled (a modal box is up) goes nowhere.
bool TakesInput(HWND h) {
  if (!IsWindow(h)) return false;
  for (HWND c = h; c != 0;) {
    WindowRecord* w = FindWindowRecord(c);
    if (w == nullptr || !w->enabled) return false;
    if ((w->style & WS_CHILD) == 0) break;
    c = w->parent;
  }
  return true;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const KeyArray* keys) {
  QueueState& q = Queue();
  Queued item;
  item.msg = MSG{hwnd, message, wParam, lParam, ++q.time};
  if (keys != nullptr) {
    item.hasKeys = true;
    item.keys = *keys;
  }
  q.posted.push_back(item);
}

WPARAM MouseKeys(const KeyArray& keys) {
  WPARAM mk = 0;
  if (Down(keys, VK_LBUTTON)) mk |= 0x0001;
  if (Down(keys, VK_SHIFT)) mk |= 0x0004;
  if (Down(keys, VK_CONTROL)) mk |= 0x0008;
  return mk;
}

// The position of the menu bar's popup that holds a command, or -1.
int PopupHolding(HMENU bar, UINT id) {
  const int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; ++i) {
    const HMENU popup = GetSubMenu(bar, i);
    if (popup != 0 && GetMenuState(popup, id, MF_BYCOMMAND) != 0xFFFFFFFFu) return i;
  }
  return -1;
}

ToolCommandHandler g_toolHandler = nullptr;  // host thread only

// Turns one input event into the messages it causes (or does it, for moves and sizes).
void Convert(const PendingInput& in) {
  const InputEvent& e = in.event;
  const KeyArray& keys = in.keys;
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      HWND target = GetFocus();
      if (target == 0) target = GetActiveWindow();
      const bool alt = Down(keys, VK_MENU) || e.virtualKey == VK_MENU || e.virtualKey == VK_F10;
      const bool down = e.kind == InputKind::KeyDown;
      LPARAM data = static_cast<LPARAM>(e.keyData);
      if ((data & KF_REPEAT_MASK) == 0) data |= 1;
      if (alt) data |= KF_ALTDOWN_BIT;
      if (!down) data |= KF_UP_BIT | (1L << 30);
      const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
      Post(target, message, static_cast<WPARAM>(e.virtualKey & 0xFF), data, &keys);
      break;
    }
    case InputKind::Char: {
      HWND target = GetFocus();
      if (target == 0) target = GetActiveWindow();
      Post(target, WM_CHAR, static_cast<WPARAM>(e.character & 0xFF), 1, &keys);
      break;
    }
    case InputKind::MouseDown:
    case InputKind::MouseUp:
    case InputKind::MouseMove:
    case InputKind::MouseDoubleClick: {
      if (!TakesInput(e.hwnd)) break;
      if (e.kind == InputKind::MouseDown || e.kind == InputKind::MouseDoubleClick) {
        const HWND top = TopLevelOf(e.hwnd);
        if (top != 0 && GetActiveWindow() != top) SetActiveWindow(top);
      }
      const UINT message = e.kind == InputKind::MouseDown   ? WM_LBUTTONDOWN
                           : e.kind == InputKind::MouseUp   ? WM_LBUTTONUP
                           : e.kind == InputKind::MouseMove ? WM_MOUSEMOVE
                                                            : WM_LBUTTONDBLCLK;
      Post(e.hwnd, message, MouseKeys(keys), MAKELPARAM(Word16(e.x), Word16(e.y)), &keys);
      break;
    }
    case InputKind::MenuOpen: {
      if (!TakesInput(e.hwnd)) break;
      const HMENU menu = GetMenu(e.hwnd);
      const HMENU popup = menu != 0 ? GetSubMenu(menu, e.menuPosition) : 0;
      if (menu != 0) Post(e.hwnd, WM_INITMENU, menu, 0, &keys);
      if (popup != 0) {
        Post(e.hwnd, WM_INITMENUPOPUP, popup, MAKELPARAM(Word16(e.menuPosition), 0), &keys);
      } else if (WindowRecord* w = FindWindowRecord(e.hwnd)) {
        // No owner brings its items up to date (a form's menus at design time):
        // what the window shows is what the popup holds.
        ++w->menuInits;
      }
      break;
    }
    case InputKind::MenuChoose: {
      if (!TakesInput(e.hwnd)) break;
      const HMENU menu = GetMenu(e.hwnd);
      // A person opens the popup before choosing from it, so its owner gets to
      // bring the items' states up to date first.
      const int position = PopupHolding(menu, e.commandId);
      if (position >= 0) {
        SendMessage(e.hwnd, WM_INITMENU, menu, 0);
        SendMessage(e.hwnd, WM_INITMENUPOPUP, GetSubMenu(menu, position), MAKELPARAM(Word16(position), 0));
        if (!TakesInput(e.hwnd)) break;
      }
      const UINT state = menu != 0 ? GetMenuState(menu, e.commandId, MF_BYCOMMAND) : 0xFFFFFFFFu;
      if (state == 0xFFFFFFFFu || (state & (MF_GRAYED | MF_DISABLED)) != 0) break;
      Post(e.hwnd, WM_COMMAND, e.commandId & 0xFFFFu, 0, &keys);
      break;
    }
    case InputKind::Move: {
      RECT r;
      // An icon stays where the desktop lines icons up; moving it must not
      // become the size the window is restored to.
      if (IsIconic(e.hwnd)) break;
      if (GetWindowRect(e.hwnd, &r)) MoveWindow(e.hwnd, e.x, e.y, r.right - r.left, r.bottom - r.top, TRUE);
      break;
    }
    case InputKind::DesktopSize: SetScreenSize(e.width, e.height); break;
    case InputKind::Size: {
      RECT r;
      if (GetWindowRect(e.hwnd, &r)) MoveWindow(e.hwnd, r.left, r.top, e.width, e.height, TRUE);
      break;
    }
    case InputKind::Close:
      if (TakesInput(e.hwnd)) Post(e.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, &keys);
      break;
    case InputKind::Scroll:
      // The wheel and the scroll bar's arrows and track, on an edit control;
      // the wheel on a list box moves its top row (the selection stays).
      if (!TakesInput(e.hwnd) || e.lines == 0) break;
      if (common::EqualsAsciiNoCase(GetClassNameString(e.hwnd), "listbox")) {
        const LRESULT top = SendMessage(e.hwnd, LB_GETTOPINDEX, 0, 0);
        const LRESULT count = SendMessage(e.hwnd, LB_GETCOUNT, 0, 0);
        if (top >= 0 && count > 0)
          Post(e.hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(std::clamp<LRESULT>(top + e.lines, 0, count - 1)),
               0, &keys);
      } else {
        Post(e.hwnd, EM_LINESCROLL, 0, MAKELPARAM(Word16(e.lines), 0), &keys);
      }
      break;
    case InputKind::ClipboardText: SetClipboardText(e.text); break;
    case InputKind::DropFile:
      // A window that a box or dialog holds takes no drop, as it takes no click.
      if (TakesInput(e.hwnd))
        Post(e.hwnd, WM_DROPFILES, RememberDrop(e.fileName, e.text, e.fileComplete), 0, &keys);
      break;
    case InputKind::SysCommand:
      // The caption's buttons, the control menu and a double-click on an icon.
      if (TakesInput(e.hwnd) && TopLevelOf(e.hwnd) == e.hwnd) {
        const HWND top = e.hwnd;
        // An icon is activated by its restore, which then gives it the focus too.
        if (GetActiveWindow() != top && !IsIconic(top) && e.sysCommand != SC_MINIMIZE) SetActiveWindow(top);
        if (e.sysCommand != 0) Post(top, WM_SYSCOMMAND, e.sysCommand, 0, &keys);
      }
      break;
    case InputKind::ToolCommand:
      // From a tool window or a form: one that a box or dialog holds takes none.
      if (g_toolHandler != nullptr && TakesInput(e.hwnd)) g_toolHandler(e.text);
      break;
    case InputKind::DecorationClick: {
      // Like a click: a window behind a modal dialog takes none, and the click
      // activates the window it falls in.
      if (!TakesInput(e.hwnd)) break;
      const HWND top = TopLevelOf(e.hwnd);
      if (top != 0 && GetActiveWindow() != top) SetActiveWindow(top);
      Post(e.hwnd, WM_DECORATIONCLICK, static_cast<WPARAM>(e.decoration), e.add ? 1 : 0, &keys);
      break;
    }
  }
}

bool TakeInput() {
  Shared& d = Door();
  std::optional<PendingInput> in;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.input.empty()) return false;
    in = d.input.front();
    d.input.pop_front();
  }
  Convert(*in);
  return true;
}

bool Matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd != 0 && !IsWithin(m.hwnd, hwnd)) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

enum class Look { Remove, NoRemove };

// One step of looking for a message: a queued one that passes the hooks.
// Returns the message, or nothing when the queue (and the input) is empty.
std::optional<MSG> NextMessage(HWND hwnd, UINT filterMin, UINT filterMax, Look look) {
  QueueState& q = Queue();
  for (;;) {
    auto it = q.posted.begin();
    for (; it != q.posted.end(); ++it) {
      if (Matches(it->msg, hwnd, filterMin, filterMax)) break;
    }
    if (it != q.posted.end()) {
      const Queued item = *it;
      if (look == Look::Remove) q.posted.erase(it);
      // The key state becomes that of the message taken (a look changes nothing).
      if (item.hasKeys && look == Look::Remove) q.sync = item.keys;
      if (IsKeyMessage(item.msg.message)) {
        if (look == Look::NoRemove) {
          RunKeyboardHooks(HC_NOREMOVE, item.msg.wParam, item.msg.lParam);
        } else if (RunKeyboardHooks(HC_ACTION, item.msg.wParam, item.msg.lParam)) {
          continue;  // a hook swallowed the key
        }
      }
      return item.msg;
    }
    if (TakeInput()) continue;
    // The quit is taken whatever the filter: every loop must see it.
    if (q.quitPending) {
      MSG quit{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, ++q.time};
      if (look == Look::Remove) q.quitPending = false;
      return quit;
    }
    return std::nullopt;
  }
}

int TranslateChar(int vk, const KeyArray& keys, bool* control) {
  const bool shift = Down(keys, VK_SHIFT);
  const bool ctrl = Down(keys, VK_CONTROL);
  const bool caps = (keys[KeyIndex(VK_CAPITAL)] & KeyToggleBit) != 0;
  *control = false;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) {
      *control = true;
      return vk - 'A' + 1;
    }
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  if (vk == VK_RETURN) return ctrl ? 10 : 13;
  if (vk == VK_BACK) return ctrl ? 127 : 8;
  if (vk == VK_TAB) return ctrl ? 0 : 9;
  if (vk == VK_ESCAPE) return 27;
  if (ctrl) return 0;
  if (vk == VK_SPACE) return ' ';
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);
  switch (vk) {
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
  }
}

}  // namespace

void SetSyncKeyState(const std::array<std::uint8_t, 256>& state) { Queue().sync = state; }

std::array<std::uint8_t, 256> AsyncKeyStateCopy() {
  std::lock_guard<std::mutex> lock(Door().mutex);
  return Door().async;
}

void ResetKeyState() {
  Queue().sync = KeyArray{};
  std::lock_guard<std::mutex> lock(Door().mutex);
  Door().async = KeyArray{};
  for (std::atomic<bool>& down : Door().asyncDown) down.store(false, std::memory_order_release);
}

bool FrontEndAttached() { return Door().frontEnd.load(); }

void ResetDisplay() {
  Shared& d = Door();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.input.clear();
  d.wakeRequested = false;
  d.frontEnd = false;
  QueueState& q = Queue();
  q.posted.clear();
  q.quitPending = false;
  q.quitCode = 0;
}

}  // namespace qm_platform

using namespace qm_platform;

LPARAM MakeCommandLParam(HWND control, WORD notification) {
  static_assert(sizeof(LPARAM) >= 8, "the control handle and the code share one 64-bit lParam");
  const std::uint64_t packed = (static_cast<std::uint64_t>(notification) << 32) | control;
  return static_cast<LPARAM>(packed);
}

HWND CommandControl(LPARAM lParam) {
  return static_cast<HWND>(static_cast<std::uint64_t>(lParam) & 0xFFFFFFFFu);
}

WORD CommandNotification(LPARAM lParam) {
  return static_cast<WORD>((static_cast<std::uint64_t>(lParam) >> 32) & 0xFFFFu);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != 0 && !IsWindow(hwnd)) return FALSE;
  Post(hwnd, message, wParam, lParam, nullptr);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Queue().quitPending = true;
  Queue().quitCode = exitCode;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG local;
  MSG& out = msg != nullptr ? *msg : local;
  for (;;) {
    if (std::optional<MSG> m = NextMessage(hwnd, filterMin, filterMax, Look::Remove)) {
      out = *m;
      return out.message == WM_QUIT ? FALSE : TRUE;
    }
    Shared& d = Door();
    if (!d.frontEnd.load()) {
      // Nothing could ever arrive: the queue has ended.
      out = MSG{};
      return FALSE;
    }
    PublishSnapshot();
    std::unique_lock<std::mutex> lock(d.mutex);
    d.wake.wait(lock, [&d] { return !d.input.empty() || d.wakeRequested || !d.frontEnd.load(); });
    if (d.wakeRequested && d.input.empty()) {
      d.wakeRequested = false;
      out = MSG{};
      return FALSE;
    }
    // Input came with the wake: it is taken first, and the wake stays for the next wait.
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  std::optional<MSG> m =
      NextMessage(hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0 ? Look::Remove : Look::NoRemove);
  if (!m) return FALSE;
  if (msg != nullptr) *msg = *m;
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  QueueState& q = Queue();
  bool control = false;
  const int c = TranslateChar(static_cast<int>(msg->wParam & 0xFFu), q.sync, &control);
  if (c == 0) return FALSE;
  Queued item;
  item.msg = MSG{msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c),
                 msg->lParam, msg->time};
  item.hasKeys = true;
  item.keys = q.sync;
  // The character comes next, before anything queued after the key.
  q.posted.push_front(item);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0) return 0;
  const LRESULT r = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_INITMENUPOPUP) {
    if (WindowRecord* w = FindWindowRecord(msg->hwnd)) ++w->menuInits;
  }
  return r;
}

void PumpPendingMessages() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

short GetKeyState(int virtualKey) {
  const std::uint8_t k = Queue().sync[KeyIndex(virtualKey)];
  short v = (k & KeyDownBit) != 0 ? static_cast<short>(-128) : static_cast<short>(0);
  if ((k & KeyToggleBit) != 0) v = static_cast<short>(v | 1);
  return v;
}

short GetAsyncKeyState(int virtualKey) {
  return Door().asyncDown[KeyIndex(virtualKey)].load(std::memory_order_acquire) ? static_cast<short>(-32768)
                                                                                : static_cast<short>(0);
}

const std::atomic<bool>& AsyncKeyDownFlag(int virtualKey) { return Door().asyncDown[KeyIndex(virtualKey)]; }

void SetAsyncKeyDown(int virtualKey, bool down) {
  {
    std::lock_guard<std::mutex> lock(Door().mutex);
    ApplyAsyncKey(Door(), virtualKey, down);
  }
  ApplyKey(Queue().sync, virtualKey, down);
}

void AttachFrontEnd() { Door().frontEnd = true; }

void DetachFrontEnd() {
  Shared& d = Door();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.frontEnd = false;
  }
  d.wake.notify_all();
}

std::size_t PendingInputCount() {
  Shared& d = Door();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.input.size();
}

void PostInputEvent(const InputEvent& event) {
  Shared& d = Door();
  bool repeated = false;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    switch (event.kind) {
      case InputKind::KeyDown:
        // A key that is down already repeats: bit 30 says it was down before.
        if ((d.async[KeyIndex(event.virtualKey)] & KeyDownBit) != 0) repeated = true;
        ApplyAsyncKey(d, event.virtualKey, true);
        break;
      case InputKind::KeyUp: ApplyAsyncKey(d, event.virtualKey, false); break;
      case InputKind::MouseDown:
      case InputKind::MouseDoubleClick: ApplyAsyncKey(d, VK_LBUTTON, true); break;
      case InputKind::MouseUp: ApplyAsyncKey(d, VK_LBUTTON, false); break;
      default: break;
    }
    PendingInput in{event, d.async};
    if (repeated) in.event.keyData |= 1u << 30;
    d.input.push_back(in);
  }
  d.wake.notify_all();
}

std::shared_ptr<const DisplaySnapshot> LatestSnapshot() {
  std::lock_guard<std::mutex> lock(Door().mutex);
  return Door().snapshot;
}

namespace {

SnapshotDecorator g_decorator = nullptr;  // host thread only

WindowSnapshot SnapshotWindow(HWND h) {
  WindowSnapshot s;
  WindowRecord* w = FindWindowRecord(h);
  if (w == nullptr) return s;
  s.hwnd = h;
  s.className = w->className;
  s.text = GetWindowTextString(h);
  w = FindWindowRecord(h);
  if (w == nullptr) return s;
  s.style = GetWindowStyle(h);
  s.id = GetDlgCtrlID(h);
  GetWindowRect(h, &s.rect);
  s.visible = w->visible;
  s.enabled = w->enabled;
  s.focused = GetFocus() == h;
  s.minimized = w->minimized;
  s.maximized = w->maximized;
  EditSnapshotInfo(h, &s);
  ButtonSnapshotInfo(h, &s);
  if (!ListBoxSnapshotInfo(h, &s)) ComboBoxSnapshotInfo(h, &s);
  if ((w->style & WS_CHILD) == 0 && w->menu != 0) s.menu = SnapshotMenu(w->menu);
  s.menuInits = w->menuInits;
  if (g_decorator != nullptr) {
    g_decorator(h, s);
    w = FindWindowRecord(h);
    if (w == nullptr) return s;
  }
  const std::vector<HWND> children = w->children;
  for (HWND c : children) {
    if (IsWindow(c)) s.children.push_back(SnapshotWindow(c));
  }
  return s;
}

}  // namespace

void SetSnapshotDecorator(SnapshotDecorator decorator) { g_decorator = decorator; }

void SetToolCommandHandler(ToolCommandHandler handler) { qm_platform::g_toolHandler = handler; }

void PublishSnapshot() {
  auto snap = std::make_shared<DisplaySnapshot>();
  for (HWND h : TopLevelWindows()) {
    if (IsWindow(h)) snap->topLevel.push_back(SnapshotWindow(h));
  }
  snap->clipboard = GetClipboardText().value_or(std::string());
  Shared& d = Door();
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    snap->serial = ++d.serial;
    d.snapshot = std::move(snap);
    listener = d.listener;
  }
  if (listener) listener();
}

void SetSnapshotListener(std::function<void()> listener) {
  Shared& d = Door();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.listener = std::move(listener);
}

void WakeHostThread() {
  Shared& d = Door();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    d.wakeRequested = true;
  }
  d.wake.notify_all();
}

BOOL MessageBeep(UINT type) {
  (void)type;
  Event e;
  e.name = "beep";
  RecordEvent(std::move(e));
  return TRUE;
}

void PlatformReset() {
  ResetWindows();
  ResetEditControls();
  ResetListBoxes();
  ResetComboBoxes();
  ResetMenus();
  ResetGlobalMemory();
  ResetClipboard();
  ResetDisplay();
  ResetKeyState();
  ResetResponder();
  ResetKeyboardHooks();
  ResetDialogs();
  ClearRecordedEvents();
  SetEventListener(nullptr, nullptr);
  SetEventKeeping(true);
}
