// Variant and Control variables of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/eval/current_value.h"
#include "script/state.h"

void DeclareVariables();
void AssignVariable();
void StoreVariantText(int index);
void ReleaseVariables();
// First match by name without regard to case; -1 when none.
int FindVariantVariable(const char* name);
int FindControlVariable(const char* name);
