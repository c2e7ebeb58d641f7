// The dialog manager: dialogs built from templates in dialog units, run
// modally in a nested message loop with their dialog procedure.
//
// A dialog is a top-level window of the class "#32770" whose window procedure
// hands each message to the dialog procedure first and does the default work
// when the procedure leaves it. Its controls are child windows created from
// the template in order; that order is also the Tab order. The keys that
// belong to the dialog as a whole (Tab, Enter, Esc) are taken out of the loop
// by IsDialogMessage before they reach a control, as the classic manager does.
//
// With no front end attached nobody could press a key, so the responder acts
// as the user once the dialog's loop finds the queue empty (responder.cpp).
#include "platform/dialog.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/events.h"
#include "platform/internal/core.h"
#include "platform/modal.h"

namespace {

constexpr const char* DialogClassName = "#32770";
constexpr const char* ButtonClassName = "button";
constexpr const char* StaticClassName = "static";

// Base units of the dialog font: the average character width and the height of
// "MS Sans Serif" at 8 points on the classic 96-dpi screen. Other sizes scale
// from it; the face is not looked at (it is the only one our dialogs use).
constexpr int BaseUnitX8pt = 6;
constexpr int BaseUnitY8pt = 13;

struct DialogRecord {
  HWND hwnd = 0;
  DLGPROC proc = nullptr;
  LPARAM initParam = 0;
  bool modal = false;
  bool ended = false;
  int result = 0;
  bool forced = false;
  int lastCommand = 0;  // the last command id the dialog received
  std::string typed;    // what the responder typed
  bool hasTyped = false;
  DialogTemplate tmpl;         // a copy: the caller's template may go away
  std::vector<HWND> controls;  // in template order: the Tab order
};

struct DialogState {
  std::map<HWND, std::shared_ptr<DialogRecord>> dialogs;
  std::shared_ptr<DialogRecord> pending;  // being created: joins the map at its first message
  std::vector<DialogTemplate> resources;
};

DialogState& State() {
  static DialogState state;
  return state;
}

// v * numerator / denominator, rounded half away from zero, clamped to int (MulDiv's rounding).
int ScaleRounded(std::int64_t v, std::int64_t numerator, std::int64_t denominator) {
  std::int64_t product = v * numerator;
  std::int64_t half = denominator / 2;
  std::int64_t q = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  if (q > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (q < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(q);
}

int ClampToInt(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

void BaseUnits(const DialogTemplate& tmpl, int* baseX, int* baseY) {
  int points = tmpl.fontPoints > 0 && tmpl.fontPoints <= 72 ? tmpl.fontPoints : 8;
  *baseX = ScaleRounded(BaseUnitX8pt, points, 8);
  *baseY = ScaleRounded(BaseUnitY8pt, points, 8);
  if (*baseX < 1) *baseX = 1;
  if (*baseY < 1) *baseY = 1;
}

// The screen position of a window's client area, from its frame: the borders
// are alike on the left, right and bottom, and the caption and menu add to the top.
POINT ClientOrigin(HWND hwnd) {
  RECT outer, inner;
  POINT p;
  if (!GetWindowRect(hwnd, &outer)) return p;
  p.x = outer.left;
  p.y = outer.top;
  if ((GetWindowStyle(hwnd) & WS_CHILD) != 0 || !GetClientRect(hwnd, &inner)) return p;
  std::int64_t extraX = (static_cast<std::int64_t>(outer.right) - outer.left) - (inner.right - inner.left);
  std::int64_t extraY = (static_cast<std::int64_t>(outer.bottom) - outer.top) - (inner.bottom - inner.top);
  if (extraX < 0 || extraY < 0) return p;
  std::int64_t border = extraX / 2;
  p.x = ClampToInt(outer.left + border);
  p.y = ClampToInt(outer.top + extraY - border);
  return p;
}

std::shared_ptr<DialogRecord> RecordOf(HWND hwnd) {
  auto& dialogs = State().dialogs;
  auto it = dialogs.find(hwnd);
  if (it == dialogs.end()) return nullptr;
  return it->second;
}

bool IsClass(HWND hwnd, const char* name) {
  return common::EqualsAsciiNoCase(GetClassNameString(hwnd), name);
}

bool IsPushButton(HWND hwnd) {
  if (!IsClass(hwnd, ButtonClassName)) return false;
  DWORD kind = GetWindowStyle(hwnd) & 0x0F;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

bool IsMultiLineEdit(HWND hwnd) {
  return IsClass(hwnd, "edit") && (GetWindowStyle(hwnd) & ES_MULTILINE) != 0;
}

// The dialog a window belongs to: itself, or the dialog among its ancestors.
HWND OwningDialog(HWND hwnd) {
  for (HWND w = hwnd; w != 0; w = GetParent(w)) {
    if (RecordOf(w)) return w;
    if ((GetWindowStyle(w) & WS_CHILD) == 0) break;
  }
  return 0;
}

// The id of the button that Enter presses: the default push button, else OK.
int DefaultButtonId(const DialogRecord& record) {
  for (HWND control : record.controls) {
    if (IsClass(control, ButtonClassName) && (GetWindowStyle(control) & 0x0F) == BS_DEFPUSHBUTTON) {
      return GetDlgCtrlID(control);
    }
  }
  return IDOK;
}

void SendCommand(HWND dialog, int id, WORD notification) {
  HWND control = GetDlgItem(dialog, id);
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)),
              MakeCommandLParam(control, notification));
}

// Gives a control the focus as the dialog manager does: an edit field gets its whole text selected.
void FocusControl(HWND control) {
  SetFocus(control);
  if (IsClass(control, "edit") && !IsMultiLineEdit(control)) {
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
}

bool CanTakeFocus(HWND control) {
  // By the style bits: the dialog itself is not shown yet while it is initialised.
  DWORD style = GetWindowStyle(control);
  return IsWindow(control) && (style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 &&
         (style & WS_DISABLED) == 0;
}

HWND FirstTabStop(const DialogRecord& record) {
  for (HWND control : record.controls) {
    if (CanTakeFocus(control)) return control;
  }
  return 0;
}

// The next (or previous) tab-stop control after `from`, wrapping around.
HWND NextTabStop(const DialogRecord& record, HWND from, bool backwards) {
  const auto& list = record.controls;
  if (list.empty()) return 0;
  std::size_t n = list.size();
  std::size_t at = n;  // not in the list: start from the ends
  for (std::size_t i = 0; i < n; ++i) {
    if (list[i] == from) at = i;
  }
  for (std::size_t step = 1; step <= n; ++step) {
    std::size_t i;
    if (at == n) {
      i = backwards ? n - step : step - 1;
    } else {
      i = backwards ? (at + n - step % n) % n : (at + step) % n;
    }
    if (CanTakeFocus(list[i])) return list[i];
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Window procedures of the dialog and its own control classes.

LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& state = State();
  std::shared_ptr<DialogRecord> record = RecordOf(hwnd);
  if (!record && state.pending) {
    record = state.pending;
    record->hwnd = hwnd;
    state.dialogs[hwnd] = record;
    state.pending.reset();
  }
  // Only button presses count as what ended the dialog, not an edit field's notifications.
  if (message == WM_COMMAND && record && CommandNotification(lParam) == BN_CLICKED) {
    record->lastCommand = LOWORD(wParam);
  }
  if (record && record->proc != nullptr && message != WM_CREATE && message != WM_NCDESTROY) {
    if (record->proc(hwnd, message, wParam, lParam) != FALSE) return TRUE;
  }
  switch (message) {
    case WM_CLOSE:
      // The close box means Cancel, as Esc does.
      SendCommand(hwnd, IDCANCEL, 0);
      return 0;
    case WM_NCDESTROY: state.dialogs.erase(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

struct ButtonState {
  HWND pressed = 0;
  std::map<HWND, UINT> checks;  // check boxes and option buttons that are not clear
};

ButtonState& Buttons() {
  static ButtonState state;
  return state;
}

DWORD ButtonKind(HWND hwnd) { return GetWindowStyle(hwnd) & 0x0F; }

bool HasCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_3STATE ||
         kind == BS_AUTO3STATE || kind == BS_AUTORADIOBUTTON;
}

bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

UINT CheckOf(HWND hwnd) {
  const auto& checks = Buttons().checks;
  auto it = checks.find(hwnd);
  return it == checks.end() ? BST_UNCHECKED : it->second;
}

void SetCheck(HWND hwnd, WPARAM value) {
  const DWORD kind = ButtonKind(hwnd);
  if (!HasCheck(kind)) return;
  // Only a three-state box holds the third state; any other value checks a box.
  UINT v = value == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
  if (value == BST_INDETERMINATE && (kind == BS_3STATE || kind == BS_AUTO3STATE)) v = BST_INDETERMINATE;
  if (v == BST_UNCHECKED)
    Buttons().checks.erase(hwnd);
  else
    Buttons().checks[hwnd] = v;
}

// The option buttons of `button`'s group, in order: its siblings from the one
// that starts the group (WS_GROUP, or the first) up to the next that starts one.
std::vector<HWND> RadioGroupOf(HWND button) {
  std::vector<HWND> siblings;
  HWND parent = GetParent(button);
  if (parent == 0) return {button};
  for (HWND h = GetWindow(parent, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) siblings.push_back(h);
  std::size_t at = siblings.size();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == button) at = i;
  if (at == siblings.size()) return {button};
  std::size_t first = at;
  while (first > 0 && (GetWindowStyle(siblings[first]) & WS_GROUP) == 0) --first;
  std::size_t end = at + 1;
  while (end < siblings.size() && (GetWindowStyle(siblings[end]) & WS_GROUP) == 0) ++end;
  std::vector<HWND> group;
  for (std::size_t i = first; i < end; ++i)
    if (IsClass(siblings[i], ButtonClassName) && IsRadio(ButtonKind(siblings[i])))
      group.push_back(siblings[i]);
  return group;
}

// An automatic check box or option button changes its own state before its
// parent hears of the click, so the parent reads the new one.
void ToggleAutomatic(HWND button) {
  switch (ButtonKind(button)) {
    case BS_AUTOCHECKBOX:
      SetCheck(button, CheckOf(button) == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
      break;
    case BS_AUTO3STATE: SetCheck(button, (CheckOf(button) + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      for (HWND other : RadioGroupOf(button))
        if (other != button && ButtonKind(other) == BS_AUTORADIOBUTTON) SetCheck(other, BST_UNCHECKED);
      SetCheck(button, BST_CHECKED);
      break;
    default: break;
  }
}

void ClickButton(HWND button) {
  HWND parent = GetParent(button);
  if (parent == 0 || !IsWindowEnabled(button)) return;
  ToggleAutomatic(button);
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(GetDlgCtrlID(button))),
              MakeCommandLParam(button, BN_CLICKED));
}

LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      Buttons().pressed = hwnd;
      SetFocus(hwnd);
      return 0;
    case WM_LBUTTONUP:
      if (Buttons().pressed == hwnd) {
        Buttons().pressed = 0;
        ClickButton(hwnd);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == static_cast<WPARAM>(VK_SPACE)) ClickButton(hwnd);
      return 0;
    case BM_CLICK: ClickButton(hwnd); return 0;
    case BM_GETCHECK: return static_cast<LRESULT>(CheckOf(hwnd));
    case BM_SETCHECK: SetCheck(hwnd, wParam); return 0;
    case WM_DESTROY:
      if (Buttons().pressed == hwnd) Buttons().pressed = 0;
      Buttons().checks.erase(hwnd);
      return DefWindowProc(hwnd, message, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Our classes are registered again after every reset of the layer; a second
// registration of a live class fails harmlessly.
void RegisterDialogClasses() {
  WNDCLASS dialogClass;
  dialogClass.lpfnWndProc = DialogWndProc;
  dialogClass.lpszClassName = DialogClassName;
  RegisterClass(&dialogClass);
  WNDCLASS buttonClass;
  buttonClass.lpfnWndProc = ButtonWndProc;
  buttonClass.lpszClassName = ButtonClassName;
  RegisterClass(&buttonClass);
  WNDCLASS staticClass;
  staticClass.lpfnWndProc = StaticWndProc;
  staticClass.lpszClassName = StaticClassName;
  RegisterClass(&staticClass);
}

// ---------------------------------------------------------------------------
// Creating a dialog from its template.

HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HINSTANCE instance, HWND owner, DLGPROC proc,
                              LPARAM initParam, bool modal, std::shared_ptr<DialogRecord>* recordOut) {
  RegisterDialogClasses();
  auto record = std::make_shared<DialogRecord>();
  record->proc = proc;
  record->initParam = initParam;
  record->modal = modal;
  record->tmpl = tmpl;

  // The template's position is relative to the owner's top left corner.
  RECT frame = DialogUnitsToPixels(tmpl, tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
  int width = ClampToInt(static_cast<std::int64_t>(frame.right) - frame.left);
  int height = ClampToInt(static_cast<std::int64_t>(frame.bottom) - frame.top);
  if (owner != 0) {
    POINT origin = ClientOrigin(owner);
    frame.left = ClampToInt(static_cast<std::int64_t>(frame.left) + origin.x);
    frame.top = ClampToInt(static_cast<std::int64_t>(frame.top) + origin.y);
  }
  DWORD style = tmpl.style & ~WS_VISIBLE & ~WS_CHILD;
  if ((style & WS_POPUP) == 0) style |= WS_POPUP;

  State().pending = record;
  HWND hwnd = CreateWindow(DialogClassName, tmpl.caption.c_str(), style, frame.left, frame.top, width, height,
                           owner, 0, instance, nullptr);
  State().pending.reset();
  if (hwnd == 0) return 0;
  if (!RecordOf(hwnd)) {
    record->hwnd = hwnd;
    State().dialogs[hwnd] = record;
  }
  // The template gives the size of the client area: the frame and caption come on top of it.
  RECT outer, inner;
  if (GetWindowRect(hwnd, &outer) && GetClientRect(hwnd, &inner)) {
    std::int64_t extraX = (static_cast<std::int64_t>(outer.right) - outer.left) - (inner.right - inner.left);
    std::int64_t extraY = (static_cast<std::int64_t>(outer.bottom) - outer.top) - (inner.bottom - inner.top);
    if (extraX > 0 || extraY > 0) {
      MoveWindow(hwnd, frame.left, frame.top, ClampToInt(width + extraX), ClampToInt(height + extraY), FALSE);
    }
  }

  for (const auto& item : tmpl.items) {
    RECT r = DialogUnitsToPixels(tmpl, item.x, item.y, item.cx, item.cy);
    DWORD itemStyle = (item.style | WS_CHILD | WS_VISIBLE) & ~WS_POPUP;
    HWND control = CreateWindow(item.className.c_str(), item.text.c_str(), itemStyle, r.left, r.top,
                                ClampToInt(static_cast<std::int64_t>(r.right) - r.left),
                                ClampToInt(static_cast<std::int64_t>(r.bottom) - r.top), hwnd,
                                static_cast<HMENU>(item.id), instance, nullptr);
    if (control != 0) record->controls.push_back(control);
  }

  // WM_INITDIALOG: wParam is the control that would get the focus; TRUE asks the system to set it.
  HWND first = FirstTabStop(*record);
  BOOL setFocus = TRUE;
  if (proc != nullptr) setFocus = proc(hwnd, WM_INITDIALOG, static_cast<WPARAM>(first), initParam);
  if (setFocus != FALSE && IsWindow(hwnd)) {
    HWND target = FirstTabStop(*record);
    if (target != 0) FocusControl(target);
  }
  if (recordOut != nullptr) *recordOut = record;
  return hwnd;
}

// ---------------------------------------------------------------------------
// The task's other windows, disabled while a modal dialog runs.

std::vector<HWND> DisableOtherTopLevelWindows(HWND dialog) {
  std::vector<HWND> disabled;
  HTASK task = GetCurrentTask();
  for (HWND w = GetWindow(dialog, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == dialog) continue;
    if (GetWindowTask(w) != task || !IsWindowEnabled(w)) continue;
    EnableWindow(w, FALSE);
    disabled.push_back(w);
  }
  return disabled;
}

void EnableWindowsAgain(const std::vector<HWND>& disabled) {
  for (HWND w : disabled) {
    if (IsWindow(w)) EnableWindow(w, TRUE);
  }
}

std::string ButtonText(const DialogRecord& record, int id) {
  for (HWND control : record.controls) {
    if (IsWindow(control) && GetDlgCtrlID(control) == id) return GetWindowTextString(control);
  }
  if (id == IDOK) return "OK";
  if (id == IDCANCEL) return "Cancel";
  return std::string();
}

void RecordDialogEvent(const DialogRecord& record) {
  Event event;
  event.name = "dialog";
  event.Add("template", static_cast<std::int64_t>(record.tmpl.resourceId));
  if (!record.tmpl.name.empty()) event.Add("name", record.tmpl.name);
  event.Add("caption", IsWindow(record.hwnd) ? GetWindowTextString(record.hwnd) : record.tmpl.caption);
  int unnumbered = 0;
  for (std::size_t i = 0; i < record.controls.size(); ++i) {
    HWND control = record.controls[i];
    if (!IsWindow(control)) continue;
    int id = GetDlgCtrlID(control);
    std::string key =
        id > 0 && id != 0xFFFF ? "text" + std::to_string(id) : "static" + std::to_string(++unnumbered);
    event.Add(std::move(key), GetWindowTextString(control));
    if (IsClass(control, ButtonClassName) && HasCheck(ButtonKind(control)))
      event.Add("check" + std::to_string(id), static_cast<std::int64_t>(CheckOf(control)));
  }
  if (record.hasTyped) event.Add("typed", record.typed);
  event.Add("button", record.forced ? std::string() : ButtonText(record, record.lastCommand));
  event.Add("buttonId", static_cast<std::int64_t>(record.forced ? 0 : record.lastCommand));
  if (record.forced) event.Add("forced", true);
  event.Add("result", static_cast<std::int64_t>(record.result));
  RecordEvent(std::move(event));
}

int RunModalDialog(const DialogTemplate& tmpl, HINSTANCE instance, HWND owner, DLGPROC proc,
                   LPARAM initParam) {
  HWND previousFocus = GetFocus();
  std::shared_ptr<DialogRecord> record;
  HWND dialog = CreateDialogFromTemplate(tmpl, instance, owner, proc, initParam, true, &record);
  if (dialog == 0 || !record) return -1;

  std::vector<HWND> disabled = DisableOtherTopLevelWindows(dialog);
  if (!record->ended && IsWindow(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);

  // The nested loop. The dialog waits for input; with nobody at the screen the
  // responder, an idle hook of the loop, answers. The loop also ends when the
  // dialog is destroyed under it, or when the queue ends (WM_QUIT, or the front
  // end woke it to stop).
  ModalRun run;
  run.kind = ModalKind::Dialog;
  run.window = dialog;
  run.finished = [&record, dialog]() -> std::optional<int> {
    if (record->ended || !IsWindow(dialog)) return record->result;
    return std::nullopt;
  };
  run.filter = [dialog](MSG* msg) { return IsDialogMessage(dialog, msg) != FALSE; };
  RunModal(run);
  if (run.woken) {
    PostQuitMessage(0);
    ForceEndModal(run);
  }
  if (run.hasTyped) {
    record->typed = run.typed;
    record->hasTyped = true;
  }
  if (run.forced && !record->ended) {
    record->ended = true;
    record->forced = true;
    record->result = IDCANCEL;
  }

  RecordDialogEvent(*record);
  // The owner is enabled again before the dialog goes, so that it is the one to get the activation back.
  EnableWindowsAgain(disabled);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (previousFocus != 0 && IsWindow(previousFocus) && IsWindowEnabled(previousFocus)) {
    SetFocus(previousFocus);
  } else if (owner != 0 && IsWindow(owner)) {
    SetActiveWindow(owner);
  }
  return record->result;
}

}  // namespace

// ---------------------------------------------------------------------------

void RegisterDialogResource(const DialogTemplate& tmpl) {
  auto& resources = State().resources;
  for (auto& existing : resources) {
    bool sameNumber = tmpl.resourceId != 0 && existing.resourceId == tmpl.resourceId;
    bool sameName = !tmpl.name.empty() && common::EqualsAsciiNoCase(existing.name, tmpl.name.c_str());
    if (sameNumber || sameName) {
      existing = tmpl;
      return;
    }
  }
  resources.push_back(tmpl);
}

const DialogTemplate* FindDialogResource(int id) {
  if (id == 0) return nullptr;
  for (const auto& tmpl : State().resources) {
    if (tmpl.resourceId == id) return &tmpl;
  }
  return nullptr;
}

const DialogTemplate* FindDialogResource(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  // "#105" names the resource by its number, as resource names do.
  if (name[0] == '#') {
    int id = 0;
    for (const char* p = name + 1; *p >= '0' && *p <= '9'; ++p) {
      if (id > 100000) return nullptr;
      id = id * 10 + (*p - '0');
    }
    return FindDialogResource(id);
  }
  for (const auto& tmpl : State().resources) {
    if (!tmpl.name.empty() && common::EqualsAsciiNoCase(tmpl.name, name)) return &tmpl;
  }
  return nullptr;
}

RECT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y, int cx, int cy) {
  int baseX = 0, baseY = 0;
  BaseUnits(tmpl, &baseX, &baseY);
  RECT r;
  r.left = ScaleRounded(x, baseX, 4);
  r.top = ScaleRounded(y, baseY, 8);
  r.right = ClampToInt(static_cast<std::int64_t>(r.left) + ScaleRounded(cx, baseX, 4));
  r.bottom = ClampToInt(static_cast<std::int64_t>(r.top) + ScaleRounded(cy, baseY, 8));
  return r;
}

int DialogBoxParam(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc, LPARAM initParam) {
  const DialogTemplate* tmpl = FindDialogResource(templateId);
  if (tmpl == nullptr) return -1;
  DialogTemplate copy = *tmpl;  // registration during the dialog may move the original
  return RunModalDialog(copy, instance, owner, proc, initParam);
}

int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
  const DialogTemplate* tmpl = FindDialogResource(templateName);
  if (tmpl == nullptr) return -1;
  DialogTemplate copy = *tmpl;
  return RunModalDialog(copy, instance, owner, proc, initParam);
}

int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                           LPARAM initParam) {
  return RunModalDialog(tmpl, instance, owner, proc, initParam);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate& tmpl, HWND owner, DLGPROC proc,
                               LPARAM initParam) {
  HWND hwnd = CreateDialogFromTemplate(tmpl, instance, owner, proc, initParam, false, nullptr);
  if (hwnd != 0 && (tmpl.style & WS_VISIBLE) != 0) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

BOOL EndDialog(HWND dialog, int result) {
  std::shared_ptr<DialogRecord> record = RecordOf(dialog);
  if (!record) return FALSE;
  record->ended = true;
  record->result = result;
  // A modal dialog stays until its loop sees the end; hidden at once, as the classic manager does.
  if (record->modal) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || dialog == 0) return FALSE;
  std::shared_ptr<DialogRecord> record = RecordOf(dialog);
  if (!record) return FALSE;
  if (msg->hwnd != dialog && OwningDialog(msg->hwnd) != dialog) return FALSE;

  bool keyDown = msg->message == WM_KEYDOWN;
  bool character = msg->message == WM_CHAR;
  int key = static_cast<int>(msg->wParam);
  // Keys that a multi-line edit field uses itself stay with it.
  bool multiLine = IsMultiLineEdit(msg->hwnd);
  if (keyDown && key == VK_TAB && !multiLine) {
    bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND next = NextTabStop(*record, GetFocus(), backwards);
    if (next != 0) FocusControl(next);
    return TRUE;
  }
  if (keyDown && key == VK_RETURN && !multiLine) {
    HWND focus = GetFocus();
    int id = (focus != 0 && IsPushButton(focus) && GetParent(focus) == dialog) ? GetDlgCtrlID(focus)
                                                                               : DefaultButtonId(*record);
    SendCommand(dialog, id, BN_CLICKED);
    return TRUE;
  }
  if (keyDown && key == VK_ESCAPE) {
    SendCommand(dialog, IDCANCEL, BN_CLICKED);
    return TRUE;
  }
  // The arrows move among the option buttons of a group, choosing the one they reach.
  if (keyDown && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)) {
    HWND focus = GetFocus();
    if (focus != 0 && GetParent(focus) == dialog && IsClass(focus, ButtonClassName) &&
        IsRadio(ButtonKind(focus))) {
      const std::vector<HWND> group = RadioGroupOf(focus);
      std::size_t at = 0;
      for (std::size_t i = 0; i < group.size(); ++i)
        if (group[i] == focus) at = i;
      const bool back = key == VK_UP || key == VK_LEFT;
      for (std::size_t step = 1; step < group.size(); ++step) {
        HWND next = group[(back ? at + group.size() - step : at + step) % group.size()];
        const DWORD style = GetWindowStyle(next);
        if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) != 0) continue;
        SetFocus(next);
        ClickButton(next);
        break;
      }
      return TRUE;
    }
  }
  // Their characters, where a front end sends them as well, do not reach the controls.
  if (character && (key == '\t' || key == '\r') && !multiLine) return TRUE;
  if (character && key == 27) return TRUE;

  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) {
    buffer[0] = '\0';
    return 0;
  }
  int n = GetWindowText(item, buffer, maxCount);
  return n > 0 ? static_cast<UINT>(n) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) return FALSE;
  return SetWindowText(item, text != nullptr ? text : "");
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) return 0;
  return SendMessage(item, message, wParam, lParam);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // The whole text must be a number: blanks around it, an optional sign, digits, within range.
  if (translated != nullptr) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) return 0;
  std::string text = GetWindowTextString(item);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-' && isSigned != FALSE) {
    negative = true;
    ++i;
  }
  std::size_t digitsStart = i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint64_t>(text[i] - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (i == digitsStart) return 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return 0;
  if (isSigned != FALSE) {
    std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (value > limit) return 0;
    if (translated != nullptr) *translated = TRUE;
    std::uint32_t v = static_cast<std::uint32_t>(value);
    return negative ? 0u - v : v;
  }
  if (translated != nullptr) *translated = TRUE;
  return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) return 0;
  return static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (first > last) return FALSE;
  for (int id = first; id <= last; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (item != 0) SendMessage(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

void qm_platform::ButtonSnapshotInfo(HWND button, WindowSnapshot* snapshot) {
  if (snapshot == nullptr || !IsClass(button, ButtonClassName) || !HasCheck(ButtonKind(button))) return;
  snapshot->check = static_cast<int>(CheckOf(button));
}

void ResetDialogs() {
  auto& state = State();
  state.dialogs.clear();
  state.pending.reset();
  Buttons().pressed = 0;
  Buttons().checks.clear();
}
