// InputBox: the built-in function and the procedure of its dialog (resource 106).
#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"
#include "host/library.h"
#include "host/task_windows.h"
#include "platform/dialog.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/eval/builtin_args.h"
#include "script/eval/builtins.h"
#include "script/eval/compare.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

namespace {

// Control numbers of dialog 106.
constexpr int InputBoxOkId = 1;
constexpr int InputBoxPromptId = 1001;
constexpr int InputBoxAnswerId = 1002;
// The edit field takes 200 characters; the answer is read through a buffer of
// the same size, so at most 199 of them arrive.
constexpr int InputBoxFieldLimit = 200;
constexpr int InputBoxAnswerBuffer = 200;

// How much of the field's text the buffer can take: at most its size less one,
// and with a double-byte code page never a lead byte whose trail falls past it,
// which would leave half a character behind.
std::size_t AnswerLength(std::string_view read, std::size_t fieldLength) {
  if (fieldLength <= read.size() || !common::IsDoubleByteCodePage(TextCodePage())) return read.size();
  std::size_t i = 0;
  while (i < read.size()) {
    const std::size_t n = common::CharLengthAt(read, i, TextCodePage());
    if (n == 1 && i + 1 == read.size() &&
        common::IsLeadByte(static_cast<unsigned char>(read[i]), TextCodePage()))
      return i;  // its trail is the first byte that did not fit
    i += n;
  }
  return read.size();
}

// The answer test: a number when the reading is not 0 or the answer begins
// with 0 or with minus and 0; the empty answer is a text.
ValueKind AnswerKind(const std::string& answer, double reading) {
  if (reading != 0) return KindNumber;
  if (!answer.empty() && answer[0] == '0') return KindNumber;
  if (answer.size() >= 2 && answer[0] == '-' && answer[1] == '0') return KindNumber;
  return KindText;
}

}  // namespace

// InputBox(prompt [, [title] [, default]]): shows dialog 106 modally and gives the text typed.
ValueKind CallInputBox() {
  // 1. "(" and the prompt.
  if (!ExpectArgumentToken(TokLParen, MsgOpenParenMissing)) return KindFailed;
  InputBoxRequestRecord request;
  if (!ReadTextArgument(request.prompt, MaxTextLength)) return KindFailed;
  request.title = ApplicationTitle;
  // 2. Without a comma: the application title and an empty default.
  Token t = NextToken();
  if (t == TokComma) {
    // 3. The title, or an empty argument.
    t = NextToken();
    EngineState.PushedToken = t;
    if (t != TokComma && !ReadTextArgument(request.title, MaxTextLength)) return KindFailed;
    // 4. The default text.
    t = NextToken();
    if (t == TokComma) {
      if (!ReadTextArgument(request.defaultText, MaxTextLength)) return KindFailed;
      t = NextToken();
    }
  }
  // 5. The closing parenthesis.
  if (t != TokRParen) {
    ReportError(MsgCloseParenMissing);
    return KindFailed;
  }
  // 6. The dialog, with every other window of the task disabled around it.
  InputBoxRequest = std::move(request);
  // The dialog writes the answer here; clear it so that a stale value can never pass for one.
  CurrentValue.MutableText().clear();
  // It belongs to the window that started the run, and gives the focus back to the run's edit control.
  DisableTaskWindows(EngineState.RunOwner);
  const int ended =
      DialogBoxParam(LibraryInstance, InputBoxDialogId, EngineState.RunOwner, INPUTBOXWNDPROC, 0);
  EnableTaskWindows(EngineState.RunEditControl);
  if (ended == -1) {
    // No dialog appeared, so nobody answered: an empty text would be a made-up answer.
    ReportError("InputBox dialog could not be shown");
    return KindFailed;
  }
  RecordEvent(Event{"inputbox", {}}
                  .Add("title", InputBoxRequest.title)
                  .Add("prompt", InputBoxRequest.prompt)
                  .Add("default", InputBoxRequest.defaultText)
                  .Add("answer", CurrentValue.Text()));
  // 7. The answer's numeric reading, and its kind by the answer test.
  const double reading = ReadNumericText(CurrentValue.Text());
  const ValueKind kind = AnswerKind(CurrentValue.Text(), reading);
  CurrentValue.number = kind == KindNumber ? reading : 0;
  return kind;
}

// Dialog 106: fills the prompt, default and title on start, hands the answer over on OK.
BOOL INPUTBOXWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (message == WM_INITDIALOG) {
    // Limit the field, give it the focus, fill the texts, select the default.
    SendDlgItemMessage(dialog, InputBoxAnswerId, EM_LIMITTEXT, InputBoxFieldLimit, 0);
    SetFocus(GetDlgItem(dialog, InputBoxAnswerId));
    SetDlgItemText(dialog, InputBoxPromptId, InputBoxRequest.prompt.c_str());
    SetDlgItemText(dialog, InputBoxAnswerId, InputBoxRequest.defaultText.c_str());
    SetWindowText(dialog, InputBoxRequest.title.c_str());
    const int length = GetWindowTextLength(GetDlgItem(dialog, InputBoxAnswerId));
    const WORD end = static_cast<WORD>(length < 0 ? 0 : (length > 0x7FFF ? 0x7FFF : length));
    SendDlgItemMessage(dialog, InputBoxAnswerId, EM_SETSEL, 0, MAKELPARAM(0, end));
    return FALSE;  // the focus has been set
  }
  if (message == WM_COMMAND && LOWORD(wParam) == InputBoxOkId) {
    // OK or Enter: the answer goes straight into the current text.
    char buffer[InputBoxAnswerBuffer] = {};
    const UINT got = GetDlgItemText(dialog, InputBoxAnswerId, buffer, InputBoxAnswerBuffer);
    const std::size_t read = got < static_cast<UINT>(InputBoxAnswerBuffer) ? got : InputBoxAnswerBuffer - 1;
    const int field = GetWindowTextLength(GetDlgItem(dialog, InputBoxAnswerId));
    const std::size_t length =
        AnswerLength(std::string_view(buffer, read), field > 0 ? static_cast<std::size_t>(field) : 0);
    CurrentValue.MutableText().assign(buffer, length);
    EndDialog(dialog, 1);
    return TRUE;
  }
  // Cancel (Esc, Close) is not handled: the box stays until OK.
  return FALSE;
}
