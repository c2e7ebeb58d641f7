// If and Select Case.
#pragma once

#include "script/eval/current_value.h"

void RunIf();
void RunLineBranch(bool run);
void RunBlock(bool run);
[[nodiscard]] ValueKind EvaluateTypeOf();
void RunSelectCase();
