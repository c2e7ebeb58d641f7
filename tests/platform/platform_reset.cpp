// The platform's tests reset the platform alone: no designer, no add-in.
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "support/fixture.h"

void ResetEverything() {
  SetEventListener(nullptr, nullptr);
  PlatformReset();
  ResponderClear();
}
