// Message boxes.
//
// A box is a window with its text and buttons, run in the modal loop. When
// nobody is at the screen the run has no window, and the responder (an idle
// hook of that loop) gives the answer a user's click would; should the front
// end go away while a box is shown, the responder presses one of its buttons.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/internal/core.h"
#include "platform/modal.h"

namespace qm_platform {
namespace {

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};  // MB_OK, and any type the box does not know
  }
}

int DefaultButton(const std::vector<ButtonSpec>& buttons, UINT style) {
  const std::size_t index = (style & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0].id;
}

// The stock icon a box shows for its icon style, by the number the system's
// icons are known by (0: none). The box carries it as an icon static, as a
// dialog carries its own icons, so a front end draws it like any other.
int IconNumberOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: return 32513;
    case MB_ICONQUESTION: return 32514;
    case MB_ICONEXCLAMATION: return 32515;
    case MB_ICONINFORMATION: return 32516;
    default: return 0;
  }
}

bool HasButton(const std::vector<ButtonSpec>& buttons, int id) {
  for (const ButtonSpec& b : buttons) {
    if (b.id == id) return true;
  }
  return false;
}

// The box window being run.
struct BoxRun {
  HWND box = 0;
  int result = 0;
  bool hasCancel = false;
  bool okOnly = false;
  int defaultId = IDOK;
};

BoxRun* CurrentBox = nullptr;  // the innermost box; outer ones are saved on the C++ stack

// The button whose text marks this letter with & ("&No" for n or N).
HWND ButtonWithMnemonic(HWND box, int c) {
  const char lower = common::AsciiLower(static_cast<char>(c));
  for (HWND h = GetWindow(box, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
    if (GetClassNameString(h) != "button") continue;
    const std::string text = GetWindowTextString(h);
    const std::size_t amp = text.find('&');
    if (amp != std::string::npos && amp + 1 < text.size() && common::AsciiLower(text[amp + 1]) == lower)
      return h;
  }
  return 0;
}

LRESULT BoxButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONUP:
    case WM_CHAR:
      if (message == WM_CHAR && wParam != ' ' && wParam != '\r') {
        if (wParam == 27) {
          PostMessage(GetParent(hwnd), WM_COMMAND, IDCANCEL, 0);
        } else if (const HWND button =
                       ButtonWithMnemonic(GetParent(hwnd), static_cast<int>(wParam & 0xFFu))) {
          SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(button)),
                      MakeCommandLParam(button, 0));
        }
        return 0;
      }
      SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                  MakeCommandLParam(hwnd, 0));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_TAB) {
        const HWND next = GetWindow(hwnd, wParam == VK_LEFT ? GW_HWNDPREV : GW_HWNDNEXT);
        if (next != 0 && GetClassNameString(next) == "button") SetFocus(next);
      }
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  BoxRun* run = CurrentBox;
  switch (message) {
    case WM_COMMAND: {
      if (run == nullptr || run->box != hwnd) return 0;
      const int id = static_cast<int>(LOWORD(wParam));
      // Esc closes an OK-only box as OK; a box without Cancel otherwise ignores it.
      if (id == IDCANCEL && !run->hasCancel) {
        if (run->okOnly) run->result = IDOK;
        return 0;
      }
      if (id != 0) run->result = id;
      return 0;
    }
    case WM_CLOSE:
    case WM_SYSCOMMAND:
      if (run != nullptr && run->box == hwnd && run->hasCancel) run->result = IDCANCEL;
      if (run != nullptr && run->box == hwnd && run->okOnly) run->result = IDOK;
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT style,
            const std::vector<ButtonSpec>& buttons) {
  const int defaultId = DefaultButton(buttons, style);
  // Size from the text: the longest line and the number of lines, in the fixed font.
  std::size_t longest = 0, lines = 1, current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
    } else if (c != '\r') {
      longest = std::max(longest, ++current);
    }
  }
  const int buttonWidth = 80, buttonHeight = 24, gap = 8;
  const int buttonsWidth = static_cast<int>(buttons.size()) * (buttonWidth + gap);
  const int textWidth = static_cast<int>(std::min<std::size_t>(longest, 100)) * CharWidth;
  const int icon = IconNumberOf(style);
  const int iconSize = 32;
  const int textLeft = icon != 0 ? 4 * gap + iconSize : 2 * gap;  // the icon stands left of the text
  // The caption is never cut either: its text in the caption font, beside the control-menu box.
  const int captionWidth =
      static_cast<int>(std::min<std::size_t>(caption.size(), 100)) * CharWidth + 24 + 2 * gap;
  const int width = std::max({buttonsWidth + 2 * gap, textWidth + textLeft + 2 * gap, captionWidth});
  const int textHeight =
      std::max(static_cast<int>(std::min<std::size_t>(lines, 40)) * CharHeight, icon != 0 ? iconSize : 0);
  const int height = textHeight + buttonHeight + 4 * gap + 20;
  const int x = (ScreenWidth - width) / 2, y = (ScreenHeight - height) / 2;

  // Disable the owner, and for a task-modal box every window of the task.
  std::vector<HWND> disabled;
  std::vector<HWND> candidates;
  if ((style & MB_TASKMODAL) != 0) {
    candidates = TopLevelWindows();
  } else if (owner != 0) {
    // A child owner stands for its top-level window.
    HWND top = owner;
    while (top != 0 && (GetWindowStyle(top) & WS_CHILD) != 0) top = GetParent(top);
    candidates.push_back(top);
  }
  const HWND previousFocus = GetFocus();
  BoxRun run;
  run.defaultId = defaultId;
  run.hasCancel = HasButton(buttons, IDCANCEL);
  run.okOnly = buttons.size() == 1;
  BoxRun* outer = CurrentBox;
  CurrentBox = &run;
  run.box = CreateWindowWithProc("#32770", BoxProc, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y,
                                 width, height, 0, 0, 0, nullptr);
  for (HWND h : candidates) {
    if (h != 0 && h != run.box && IsWindow(h) && IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      disabled.push_back(h);
    }
  }
  if (run.box != 0) {
    if (icon != 0) {
      const std::string number = std::to_string(icon);
      CreateWindowWithProc("static", DefWindowProc, number.c_str(), WS_CHILD | WS_VISIBLE | SS_ICON, 2 * gap,
                           gap, iconSize, iconSize, run.box, 0x0014, 0, nullptr);
    }
    CreateWindowWithProc("static", DefWindowProc, text.c_str(), WS_CHILD | WS_VISIBLE, textLeft, gap,
                         width - textLeft - 2 * gap, textHeight, run.box, 0xFFFF, 0, nullptr);
    int bx = (width - buttonsWidth) / 2 + gap / 2;
    HWND focus = 0;
    for (const ButtonSpec& b : buttons) {
      const DWORD bs = b.id == defaultId ? 0x01 : 0x00;
      const HWND button = CreateWindowWithProc(
          "button", BoxButtonProc, b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | bs, bx, textHeight + 2 * gap,
          buttonWidth, buttonHeight, run.box, static_cast<HMENU>(b.id), 0, nullptr);
      if (b.id == defaultId) focus = button;
      bx += buttonWidth + gap;
    }
    ShowWindow(run.box, SW_SHOWNORMAL);
    if (focus != 0) SetFocus(focus);
  }
  ModalRun modal;
  modal.kind = ModalKind::MessageBox;
  modal.window = run.box;
  modal.style = style;
  modal.finished = [&run]() -> std::optional<int> {
    if (run.result != 0 || !IsWindow(run.box)) return run.result;
    return std::nullopt;
  };
  if (run.box != 0) RunModal(modal);
  if (run.result == 0) {
    // The loop ended unanswered (the queue ended, or the box is gone): a stand-in answers it.
    modal.ended = false;
    modal.forced = false;
    modal.unattended = true;
    modal.finished = [&run]() -> std::optional<int> {
      if (run.result != 0) return run.result;
      return std::nullopt;
    };
    SendModalIdle(modal);
  }
  const int result = run.result != 0 ? run.result : modal.ended ? modal.result : defaultId;
  CurrentBox = outer;
  for (HWND h : disabled) {
    if (IsWindow(h)) EnableWindow(h, TRUE);
  }
  if (IsWindow(run.box)) DestroyWindow(run.box);
  if (previousFocus != 0 && IsWindow(previousFocus)) SetFocus(previousFocus);
  return result;
}

}  // namespace

}  // namespace qm_platform

using namespace qm_platform;

std::vector<int> MessageBoxButtonIds(UINT style) {
  std::vector<int> ids;
  for (const ButtonSpec& b : ButtonsOf(style)) ids.push_back(b.id);
  return ids;
}

int MessageBoxDefaultId(UINT style) { return DefaultButton(ButtonsOf(style), style); }

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  const std::string shownText = text != nullptr ? text : "";
  const std::string shownCaption = caption != nullptr ? caption : "Error";
  const std::vector<ButtonSpec> buttons = ButtonsOf(style);
  int answer = 0;
  if (FrontEndAttached()) {
    answer = ShowBox(owner, shownText, shownCaption, style, buttons);
  } else {
    // Nobody can see a box: its run has no window (one would take the activation
    // and the focus from the task's windows), and the stand-in user answers it.
    ModalRun modal;
    modal.kind = ModalKind::MessageBox;
    modal.style = style;
    answer = RunModal(modal);
    if (!modal.ended || modal.forced) answer = DefaultButton(buttons, style);
  }
  Event e;
  e.name = "msgbox";
  e.Add("caption", shownCaption);
  e.Add("text", shownText);
  e.Add("style", static_cast<std::int64_t>(style));
  e.Add("answer", static_cast<std::int64_t>(answer));
  RecordEvent(std::move(e));
  return answer;
}
