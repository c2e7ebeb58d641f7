// The clipboard: one text, shared by every window of the task.
#include "platform/clipboard.h"

#include <utility>

#include "platform/internal/core.h"

namespace {

struct ClipboardState {
  bool open = false;
  HWND owner = 0;
  // No value means an empty clipboard; an empty string still counts as text.
  std::optional<std::string> text;
};

ClipboardState& Clip() {
  static ClipboardState state;
  return state;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  // One opener at a time: a second open fails, even for the same owner, until CloseClipboard.
  if (Clip().open) return FALSE;
  Clip().open = true;
  Clip().owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!Clip().open) return FALSE;
  Clip().open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!Clip().open) return FALSE;
  // Dropping the value, not blanking it, makes IsClipboardFormatAvailable answer FALSE.
  Clip().text.reset();
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) { return format == CF_TEXT && Clip().text.has_value(); }

void SetClipboardText(std::string text) { Clip().text = std::move(text); }

// Hands out a copy, which later clipboard changes leave intact.
std::optional<std::string> GetClipboardText() { return Clip().text; }

namespace qm_platform {
void ResetClipboard() { Clip() = ClipboardState{}; }
}  // namespace qm_platform
