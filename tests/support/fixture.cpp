/*
 * Gives the test fixtures their reset by calling ResetWorld.
 */
#include "support/fixture.h"

#include "app/world.h"

void ResetEverything() { ResetWorld(); }
