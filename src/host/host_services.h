// The host's numbered control services, as the add-in calls them. The designer
// stands behind them and defines them; the add-in's code reaches forms,
// controls, models and properties only through them.
#pragma once

#include "hostapi/services.h"
