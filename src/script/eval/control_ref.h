// Resolving names of forms, controls and properties.
#pragma once

#include "script/lexer/tokens.h"

// Called with the name just read; reads whatever continues the reference.
[[nodiscard]] Token ResolveControlRef(const char* name, bool declaring);
