// The Go To Line dialog: puts the caret at the start of a numbered line.
#include "editor/editor.h"
#include "script/state.h"

// The field's number: blanks and tabs skipped, an optional sign, the digits up to any other character.
int ParseLineNumber(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The field holds at most five characters; the cap keeps any longer text from overflowing.
  long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value <= 1000000L) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  return static_cast<int>(value);
}

namespace {

// OK: check the number, then put the caret at the start of that line (the last line at most).
BOOL GoToLineOk(HWND dialog) {
  char text[GoToLineFieldLimit + 1] = {};
  GetDlgItemText(dialog, GoToLineFieldId, text, static_cast<int>(sizeof text));
  int line = ParseLineNumber(text);
  if (line < 1 || line > LineNumberMaximum) {
    MessageBox(0, LineNumberRangeMessage, ApplicationTitle, MB_OK | MB_TASKMODAL);
    SetFocus(GetDlgItem(dialog, GoToLineFieldId));
    return FALSE;
  }
  if (EditControl != 0) {
    const LRESULT count = SendMessage(EditControl, EM_GETLINECOUNT, 0, 0);
    if (line >= count) line = static_cast<int>(count);
    if (line < 1) line = 1;
    const LRESULT start = SendMessage(EditControl, EM_LINEINDEX, static_cast<WPARAM>(line - 1), 0);
    const auto at = static_cast<WORD>(start & 0xFFFF);
    SendMessage(EditControl, EM_SETSEL, 0, MAKELPARAM(at, at));
  }
  EndDialog(dialog, 1);
  return TRUE;
}

}  // namespace

// GOTOLINEWNDPROC: a field of five characters; OK moves the caret, Cancel leaves it.
BOOL GOTOLINEWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, GoToLineFieldId, EM_LIMITTEXT, GoToLineFieldLimit, 0);
      SetFocus(GetDlgItem(dialog, GoToLineFieldId));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) return GoToLineOk(dialog);
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
