// The one modal loop under dialogs, message boxes and the file dialogs.
//
// A modal run gets, translates and dispatches messages until it is ended; it
// nests, the innermost run being the current one. Whenever the queue is found
// empty the run is offered to the idle hooks (the classic WM_ENTERIDLE moment),
// which is where a stand-in user, such as the responder of runs with nobody at
// the screen, does its work. A run ends with a result, the value the modal
// primitive returns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class ModalKind {
  Dialog,      // a dialog from a template (DialogBoxParam and the like)
  MessageBox,  // a message box: `window` is the box, `style` its MB_ bits
  FileDialog,  // an Open or Save dialog with no window of its own (nobody at the screen)
  Other,       // a loop of the caller's own
};

struct ModalRun {
  ModalKind kind = ModalKind::Other;
  HWND window = 0;  // the modal window, 0 when it has none
  UINT style = 0;   // the message box's style

  // Besides EndModal: the primitive's own end, with its result once it has one
  // (EndDialog's value, the box's button), nothing while it goes on.
  std::function<std::optional<int>()> finished;
  // Sees each message first; true when it took it (a dialog's IsDialogMessage).
  std::function<bool(MSG*)> filter;

  bool ended = false;
  int result = 0;
  bool forced = false;  // ended by force: neither the user nor the primitive chose the result
  // What a stand-in user typed into the window's field, or the name it gave a file dialog.
  std::string typed;
  bool hasTyped = false;
  // The queue ended with the front end still attached (it asked the loop to
  // wake up and stop): the run is left to its primitive, not ended.
  bool woken = false;
  // Set by a primitive whose run the front end will not answer any more: a
  // stand-in user should answer it even though a front end is attached.
  bool unattended = false;

  bool Done() const { return ended || (finished && finished().has_value()); }
};

using ModalIdleHook = void (*)(ModalRun& run);

// The idle hooks are offered the current run in the order they were added.
void AddModalIdleHook(ModalIdleHook hook);
void RemoveModalIdleHook(ModalIdleHook hook);

// Runs the loop until the run is done. When the queue can bring nothing more
// (WM_QUIT, which is posted again for the outer loop, or nobody at the screen
// and the idle hooks could not end it) the run is ended by force with IDCANCEL;
// when the front end wakes the loop to stop it, `woken` is set and the run is
// returned unended. Returns run.result.
int RunModal(ModalRun& run);
// Offers the run to the idle hooks now (a primitive whose loop was woken).
void SendModalIdle(ModalRun& run);
void EndModal(ModalRun& run, int result);
void ForceEndModal(ModalRun& run);
// The innermost modal run, or nullptr.
ModalRun* CurrentModalRun();

// A message box's buttons as a user sees them: their ids left to right, and the
// one pressed by Enter (the MB_DEFBUTTON bits; the first when out of range).
std::vector<int> MessageBoxButtonIds(UINT style);
int MessageBoxDefaultId(UINT style);
