// The one error routine of a run: the first error is shown with its line, later ones are dropped.
#include "script/lexer/diagnostics.h"

#include <string>

#include "platform/events.h"
#include "platform/platform.h"
#include "script/lexer/tokens.h"
#include "script/state.h"

// Shows "<message> in line <n>" for the first error, puts the caret there and sets ErrorFlag.
void ReportError(const char* message) {
  EngineStateRecord& s = EngineState;
  // 1. Only the first report of a run shows; a stopped run shows nothing.
  if (s.ErrorFlag != 0) return;

  // 2. The error lies just behind the last character that is not white space.
  std::uint16_t pos = s.ReadPos;
  if (pos != 0) {
    if (pos > s.ScriptLength) pos = s.ScriptLength;
    while (pos > 0 && s.ScriptText != nullptr &&
           IsSpaceChar(static_cast<unsigned char>(s.ScriptText[pos - 1]))) {
      pos = static_cast<std::uint16_t>(pos - 1);
    }
  }
  s.ReadPos = pos;

  // 3. The line that holds the error position, counted from 1.
  const LRESULT lineIndex = SendMessage(s.RunEditControl, EM_LINEFROMCHAR, pos, 0);
  const long long line = static_cast<long long>(lineIndex) + 1;

  // 4. and 5. The message in its frame, in a task-modal box with the exclamation icon.
  std::string text = message != nullptr ? message : "";
  text += " in line ";
  text += std::to_string(line);
  MessageBox(0, text.c_str(), ApplicationTitle, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);

  // 6. The flag is sticky for the rest of the run.
  s.ErrorFlag = 1;

  // 7. An empty selection at the error position puts the caret there.
  SendMessage(s.RunEditControl, EM_SETSEL, 0, MAKELPARAM(pos, pos));
  Event caret;
  caret.name = "caret";
  caret.Add("pos", static_cast<int>(pos));
  RecordEvent(std::move(caret));
}
