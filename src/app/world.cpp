/*
 * Chains the subsystems' own resets and keeps no state itself.
 */
#include "app/world.h"

#include "app/code_renames.h"
#include "designer/designer.h"
#include "host/lifecycle.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "script/state.h"

void ResetWorld() {
  // Detached first, so any event raised by later resets reaches no listener.
  SetEventListener(nullptr, nullptr);
  designer::ResetDesigner();
  PlatformReset();
  ResetLibraryState();
  ResponderClear();
  ResetScriptState();
  ResetCodeRenames();
}
