// Finding properties by name in a control's model, and reading them.
#pragma once

#include <array>
#include <cstdint>

#include "host/host_services.h"
#include "script/eval/current_value.h"

using PropertyType = std::int16_t;
inline constexpr PropertyType PropText = 1;
inline constexpr PropertyType PropInteger = 2;
inline constexpr PropertyType PropLong = 3;
inline constexpr PropertyType PropBoolean = 4;
inline constexpr PropertyType PropColor = 5;
inline constexpr PropertyType PropEnum = 6;
inline constexpr PropertyType PropSingle = 7;
inline constexpr PropertyType PropMeasure8 = 8;
inline constexpr PropertyType PropMeasure9 = 9;
inline constexpr PropertyType PropMeasure10 = 10;
inline constexpr PropertyType PropMeasure11 = 11;
inline constexpr PropertyType PropPicture = 12;
inline constexpr PropertyType PropCountedText = 13;

// Byte layout of a model record and of a custom property description.
inline constexpr int ModelClassNameOffset = 22;
inline constexpr int ModelPropertyListOffset = 26;
inline constexpr std::uint16_t PropFlagTypeMask = 0x000F;
inline constexpr std::uint16_t PropFlagNoScript1 = 0x0100;
inline constexpr std::uint16_t PropFlagNoScript2 = 0x0800;
inline constexpr std::uint16_t StandardEntryMin = 0xF000;

struct StandardPropertyRow {
  std::uint16_t code;
  const char* name;
  PropertyType type;
};
inline constexpr std::uint16_t StandardTableEndCode = 0xFFF;
// 40 rows and the end row, in the table's order.
extern const std::array<StandardPropertyRow, 41> StandardPropertyTable;

// The property's index, or -1; sets EngineState.CurrentPropertyType on success.
std::int16_t FindProperty(ControlRef control, const char* name);
const char* ModelClassName(ControlRef control);  // "" for a dead ref
[[nodiscard]] ValueKind ReadProperty();

// The low 16 bits of a control's Index, signed; -1 when it has no Index property
// (outside any control array).
std::int16_t ReadControlIndex(ControlRef control);
// Whether the model of `control` is a form's (its class name is "form").
bool IsFormControl(ControlRef control);
