// STUB: replaced by the designer work.
#include "script/eval/property.h"
const std::array<StandardPropertyRow, 41> StandardPropertyTable = {};
std::int16_t FindProperty(ControlRef, const char*) { return -1; }
const char* ModelClassName(ControlRef) { return ""; }
ValueKind ReadProperty() { return KindFailed; }
