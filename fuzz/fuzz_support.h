// What the fuzzers share: a fresh world for each input, and the designer's forms.
#pragma once

#include "app/world.h"
#include "designer/designer.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/state.h"
