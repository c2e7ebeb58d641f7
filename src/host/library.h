// The library's own instance handle, which its dialogs and hook are created
// with. Set by LibMain; 0 while the library is not loaded.
#pragma once

#include "platform/platform.h"

extern HINSTANCE LibraryInstance;
