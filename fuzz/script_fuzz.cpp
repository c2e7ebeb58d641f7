// Script text: any bytes as the editor's text, run by Execute Script on the
// built-in sample project with every box and dialog answered by the responder
// and a pass budget standing in for the stop keys. The run must end, its
// ErrorFlag be 0, 1 or 2, show at most one error, and Undo Script must put back
// every property the journal recorded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "fuzz/fuzz_support.h"
#include "host/lifecycle.h"
#include "resources/resources.h"
#include "script/stmt/driver.h"
#include "undo/journal.h"

namespace {

int gPolls = 0;
bool Budget() { return ++gPolls > 20000; }

bool TouchesPicture(const Event& e) {
  static const char* kPictures[] = {"picture", "icon", "dragicon", "mouseicon"};
  std::string p = e.Text("property");
  for (char& c : p) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* k : kPictures)
    if (p == k) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 32000) return 0;
  std::string script(reinterpret_cast<const char*>(data), size);
  if (script.find('\0') != std::string::npos) return 0;  // an edit control holds no zero byte
  FuzzResetWorld();
  if (!designer::OpenSampleProject().ok) std::abort();
  RegisterResources();
  if (LibMain(1, 0, 0, "") == 0) std::abort();
  (void)VBINITCC(0, FALSE);
  SetWindowText(EditControl, script.c_str());

  std::vector<std::string> before;
  for (ControlRef f : FuzzOpenForms()) before.push_back(designer::SerializeForm(f));

  gPolls = 0;
  SetStopRequestHook(&Budget);
  ClearRecordedEvents();
  SendMessage(EditorWindow, WM_COMMAND, CmdExecuteScript, 0);
  SetStopRequestHook(nullptr);
  const auto flag = EngineState.ErrorFlag;
  if (flag < 0 || flag > 2) std::abort();

  int errors = 0;
  bool skipUndoCheck = false;
  for (const Event& e : RecordedEvents()) {
    if (e.name == "caret") ++errors;
    if (e.name == "msgbox" && e.Text("text") == JournalFullMessage) skipUndoCheck = true;
    if (e.name == "set" && TouchesPicture(e)) skipUndoCheck = true;
  }
  if (errors > 1) std::abort();

  SendMessage(EditorWindow, WM_COMMAND, CmdUndoScript, 0);
  if (!skipUndoCheck) {
    std::vector<std::string> after;
    for (ControlRef f : FuzzOpenForms()) after.push_back(designer::SerializeForm(f));
    if (after != before) std::abort();
  }
  VBTERMCC();
  return 0;
}
