/*
 * Defines the one interpreter state that driver and loops share; it outlives each run.
 */
#include "script/stmt/engine_state.h"

EngineStateRecord EngineState;
