// STUB: replaced by the built-ins work.
#include "editor/editor.h"
void DisableTaskWindows() {}
void EnableTaskWindows() {}
