// The responder: the stand-in user of runs with nobody at the screen.
//
// It is one of the modal loop's idle hooks, so it acts when a modal run finds
// the queue empty, and it acts only as a user could: a message box's button is
// clicked, a dialog's edit field is typed into key by key and its OK pressed,
// a file dialog is given a name. With a front end attached it stays out of the
// way, unless the primitive says that front end will not answer.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/dialog.h"
#include "platform/internal/core.h"
#include "platform/modal.h"
#include "platform/responder.h"
#include "platform/responder_internal.h"

namespace {

struct ResponderState {
  std::deque<int> answers;
  std::deque<std::string> texts;
  std::deque<ResponderPath> paths;
};

ResponderState& Responder() {
  static ResponderState state;
  return state;
}

bool IsClass(HWND hwnd, const char* name) {
  return common::EqualsAsciiNoCase(GetClassNameString(hwnd), name);
}

HWND FirstChildOfClass(HWND parent, const char* name) {
  for (HWND h = GetWindow(parent, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
    if (IsClass(h, name)) return h;
  }
  return 0;
}

// The default push button's id, as the dialog manager finds it; IDOK when none is marked.
int DefaultButtonId(HWND dialog) {
  for (HWND h = GetWindow(dialog, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
    if (IsClass(h, "button") && (GetWindowStyle(h) & 0x0F) == BS_DEFPUSHBUTTON) return GetDlgCtrlID(h);
  }
  return IDOK;
}

void PressButton(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)),
              MakeCommandLParam(GetDlgItem(dialog, id), BN_CLICKED));
}

// A box with more than one button takes the next scripted answer; an answer
// that is not one of its buttons counts as none, and the default is pressed
// (the box could not have given anything else). An OK-only box takes no answer.
void AnswerMessageBox(ModalRun& run) {
  const std::vector<int> buttons = MessageBoxButtonIds(run.style);
  int answer = MessageBoxDefaultId(run.style);
  if (buttons.size() >= 2) {
    const std::optional<int> scripted = ResponderTakeAnswer();
    for (int id : buttons) {
      if (scripted && id == *scripted) answer = id;
    }
  }
  const HWND button = IsWindow(run.window) ? GetDlgItem(run.window, answer) : 0;
  if (button != 0) SendMessage(button, WM_LBUTTONUP, 0, 0);
  if (!run.Done()) EndModal(run, answer);  // the box is gone: its answer is still the one a user would give
}

// Types the next scripted text into the dialog's first edit field as keystrokes
// (so the field's limit holds) and presses OK; a dialog that stays open after OK
// (its procedure refused the answer) is cancelled, and one that will not close
// even then is closed by force, so a run can never wait forever.
void AnswerDialog(ModalRun& run) {
  const HWND dialog = run.window;
  const HWND edit = FirstChildOfClass(dialog, "edit");
  if (edit != 0) {
    if (std::optional<std::string> text = ResponderTakeText()) {
      run.typed = *text;
      run.hasTyped = true;
      // Into the field as a person would go there: by Tab, which selects its text, unless it has the focus
      // already.
      if (GetFocus() != edit) {
        SetFocus(edit);
        if ((GetWindowStyle(edit) & ES_MULTILINE) == 0)
          SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
      }
      for (char c : *text) {
        if (run.Done() || !IsWindow(edit)) break;
        SendMessage(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
      }
    }
  }
  if (run.Done()) return;
  if (edit != 0 || GetDlgItem(dialog, IDOK) != 0) {
    PressButton(dialog, edit != 0 ? DefaultButtonId(dialog) : IDOK);
  } else {
    PressButton(dialog, IDCANCEL);
  }
  if (run.Done()) return;
  PressButton(dialog, IDCANCEL);
  if (run.Done()) return;
  ForceEndModal(run);
}

void AnswerFileDialog(ModalRun& run) {
  const std::optional<ResponderPath> answer = ResponderTakePath();
  if (!answer || answer->cancel) {
    EndModal(run, IDCANCEL);
    return;
  }
  run.typed = answer->path;
  run.hasTyped = true;
  EndModal(run, IDOK);
}

// The responder is there from the start; ResetResponder only empties its queues.
const bool Registered = [] {
  AddModalIdleHook(ResponderIdleHook);
  return true;
}();

}  // namespace

namespace qm_platform {

void ResetResponder() {
  (void)Registered;
  Responder() = ResponderState{};
}

}  // namespace qm_platform

void ResponderIdleHook(ModalRun& run) {
  if (qm_platform::FrontEndAttached() && !run.unattended) return;
  switch (run.kind) {
    case ModalKind::MessageBox: AnswerMessageBox(run); break;
    case ModalKind::Dialog: AnswerDialog(run); break;
    case ModalKind::FileDialog: AnswerFileDialog(run); break;
    case ModalKind::Other: break;
  }
}

std::optional<int> ResponderTakeAnswer() {
  auto& answers = Responder().answers;
  if (answers.empty()) return std::nullopt;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

std::optional<std::string> ResponderTakeText() {
  auto& texts = Responder().texts;
  if (texts.empty()) return std::nullopt;
  std::string t = std::move(texts.front());
  texts.pop_front();
  return t;
}

std::optional<ResponderPath> ResponderTakePath() {
  auto& paths = Responder().paths;
  if (paths.empty()) return std::nullopt;
  ResponderPath p = std::move(paths.front());
  paths.pop_front();
  return p;
}

void ResponderPushAnswer(int answer) { Responder().answers.push_back(answer); }

void ResponderPushText(std::string text) { Responder().texts.push_back(std::move(text)); }

void ResponderPushPath(std::string path) {
  Responder().paths.push_back(ResponderPath{false, std::move(path)});
}

void ResponderPushCancel() { Responder().paths.push_back(ResponderPath{true, {}}); }

void ResponderClear() { qm_platform::ResetResponder(); }

bool ResponderHasFrontEnd() { return qm_platform::FrontEndAttached(); }
