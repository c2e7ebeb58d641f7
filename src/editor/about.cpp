// The About dialog: name, icon and version; OK or Esc closes it.
#include "editor/editor.h"

// ABOUTWNDPROC: nothing to set up; OK and Cancel end the dialog.
BOOL ABOUTWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
