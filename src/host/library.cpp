/*
 * Defines the library's shared globals, all zero until start-up fills them.
 */
#include "host/library.h"

HINSTANCE LibraryInstance = 0;
FARPROC HookProcedure = nullptr;
HHOOK KeyboardHook = 0;
