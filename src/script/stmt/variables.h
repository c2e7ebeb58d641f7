// Variant and Control variables of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_services.h"

struct VariantVariable {
  std::string name;
  std::string text;
};
struct ControlVariable {
  std::string name;
  ControlRef control = 0;
};
struct VariableTableRecord {
  std::vector<VariantVariable> variants;
  std::vector<ControlVariable> controls;
};
extern VariableTableRecord VariableTable;

void DeclareVariables();
void AssignVariable();
void StoreVariantText(int index);
void ReleaseVariables();
// First match by name without regard to case; -1 when none.
int FindVariantVariable(const char* name);
// FindVariantVariable for a name of that many characters (strlen(name) == length).
int FindVariantVariableLength(const char* name, std::size_t length);
int FindControlVariable(const char* name);
