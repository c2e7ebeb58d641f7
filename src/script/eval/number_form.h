// The text form of numbers is part of the host contract, shared with the designer.
#pragma once

#include "hostapi/number_form.h"
