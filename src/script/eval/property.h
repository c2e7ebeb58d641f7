// Finding properties by name in a control's model, and reading them.
#pragma once

#include <array>
#include <cstdint>

#include "host/host_services.h"
#include "hostapi/contract.h"
#include "script/eval/current_value.h"

// The property types, the model layout and the standard properties are the
// host contract's (hostapi/contract.h).

// The property's index, or -1; sets EngineState.CurrentPropertyType on success.
std::int16_t FindProperty(ControlRef control, const char* name);
const char* ModelClassName(ControlRef control);  // "" for a dead ref
[[nodiscard]] ValueKind ReadProperty();

// The low 16 bits of a control's Index, signed; -1 when it has no Index property
// (outside any control array).
std::int16_t ReadControlIndex(ControlRef control);
// Whether the model of `control` is a form's (its class name is "form").
bool IsFormControl(ControlRef control);
