/*
 * Holds the global records a script run works on, resets them to their defaults, and searches the
 * Control variables in list order.
 */
#include "script/state.h"

#include "common/text.h"

EngineStateRecord EngineState;
CurrentValueRecord CurrentValue;
VariableTableRecord VariableTable;
InputBoxRequestRecord InputBoxRequest;
StopWatch StopKeys = {&AsyncKeyDownFlag(VK_CONTROL), &AsyncKeyDownFlag(VK_SHIFT), nullptr, nullptr};

void ResetScriptState() {
  // A fresh record also restores the defaults that are not zero, such as CompareMode 1 and
  // CurrentProperty -1.
  EngineState = EngineStateRecord{};
  CurrentValue = CurrentValueRecord{};
  // Swapped with empty ones, so nothing of a long run's lists stays allocated.
  std::vector<VariantVariable>().swap(VariableTable.variants);
  std::vector<ControlVariable>().swap(VariableTable.controls);
  InputBoxRequest = InputBoxRequestRecord{};
  // The control and shift pointers stay set, since polling still needs the key flags they point
  // to.
  StopKeys.hook = nullptr;
  StopKeys.gate = nullptr;
}

int FindControlVariable(const char* name) {
  const std::vector<ControlVariable>& list = VariableTable.controls;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (common::EqualsAsciiNoCase(list[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}
