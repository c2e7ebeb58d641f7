// The responder's queues as the platform's own dialogs consume them.
#pragma once

#include <optional>
#include <string>

// The next scripted message box answer, if any.
std::optional<int> ResponderTakeAnswer();
// The next scripted text for a dialog that asks for one, if any.
std::optional<std::string> ResponderTakeText();
// The next scripted answer of an Open or Save dialog.
struct ResponderPath {
  bool cancel = false;  // the dialog is cancelled
  std::string path;
};
// Empty when nothing was scripted.
std::optional<ResponderPath> ResponderTakePath();

struct ModalRun;
// The responder's idle hook of the modal loop (modal.h), installed from the start.
void ResponderIdleHook(ModalRun& run);
