// STUB: replaced by the interpreter spine work.
#include "script/stmt/variables.h"
VariableTableRecord VariableTable;
void DeclareVariables() {}
void AssignVariable() {}
void StoreVariantText(int) {}
void ReleaseVariables() {}
int FindVariantVariable(const char*) { return -1; }
int FindControlVariable(const char*) { return -1; }
