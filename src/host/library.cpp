#include "host/library.h"

HINSTANCE LibraryInstance = 0;
