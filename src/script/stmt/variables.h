// Variant and Control variables of a run: the Dim block, assignment, lookup
// and release. The variable records themselves are in script/state.h.
#pragma once

#include "script/eval/current_value.h"
#include "script/state.h"

void DeclareVariables();
void AssignVariable();
void StoreVariantText(int index);
void ReleaseVariables();
// First match by name without regard to case; -1 when none.
int FindVariantVariable(const char* name);
