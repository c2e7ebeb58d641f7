// STUB: replaced by the editor work.
#include "editor/editor.h"
HWND EditorWindow = 0;
HWND EditControl = 0;
LRESULT QMKWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, message, wParam, lParam); }
int PromptSaveChanges(UINT) { return IDNO; }
