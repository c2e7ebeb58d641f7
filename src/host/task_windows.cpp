// Disabling and re-enabling the task's top-level windows around a modal dialog.
#include "host/task_windows.h"

#include <vector>

namespace {

// The windows that DisableTaskWindows disabled, one list per call still open.
// The calls come in pairs and are not nested; should one ever nest, the inner
// pair gives back only what it took, and the outer list is not lost.
std::vector<std::vector<HWND>> DisabledWindowLists;

}  // namespace

// Disable every enabled top-level window of the current task, in window-manager order, and keep the list.
void DisableTaskWindows(HWND anyWindow) {
  std::vector<HWND> list;
  const HTASK task = GetCurrentTask();
  for (HWND w = GetWindow(anyWindow, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
    if (GetWindowTask(w) == task && IsWindowEnabled(w)) {
      EnableWindow(w, FALSE);
      list.push_back(w);
    }
  }
  DisabledWindowLists.push_back(std::move(list));
}

// Enable the listed windows again in list order, release the list, focus the edit control.
void EnableTaskWindows(HWND focus) {
  if (!DisabledWindowLists.empty()) {
    for (HWND w : DisabledWindowLists.back())
      if (IsWindow(w)) EnableWindow(w, TRUE);
    DisabledWindowLists.pop_back();
  }
  SetFocus(focus);
}
