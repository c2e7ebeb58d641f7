/*
 * Defines the global records a script run works on and returns them to their starting state. The
 * choice of parts to compile is read from the environment once, during static initialization, and
 * outlives each reset. Control variables are looked up here by a linear scan of the shared table.
 */
#include "script/state.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/text.h"

EngineStateRecord EngineState;
CurrentValueRecord CurrentValue;
VariableTableRecord VariableTable;
InputBoxRequestRecord InputBoxRequest;
StopWatch StopKeys = {&AsyncKeyDownFlag(VK_CONTROL), &AsyncKeyDownFlag(VK_SHIFT), nullptr, nullptr};
compiled::CompiledReadingRecord Compiled = {
    {}, {}, {}, {}, compiled::PartsFromSetting(std::getenv("QM_PLAIN_READING"))};

// The setting names what to switch off: unset, empty or "0" keeps every part, while "tokens,loops"
// clears just those two bits.
unsigned compiled::PartsFromSetting(const char* plain) {
  if (plain == nullptr || *plain == '\0' || std::strcmp(plain, "0") == 0) return AllParts;
  static constexpr struct {
    std::string_view name;
    unsigned part;
  } Names[] = {{"tokens", PartTokens},
               {"passes", PartPasses},
               {"expressions", PartExpressions},
               {"statements", PartStatements},
               {"loops", PartLoops}};
  unsigned parts = AllParts;
  const std::string_view setting = plain;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = setting.find(',', start);
    const std::string_view word =
        setting.substr(start, comma == std::string_view::npos ? comma : comma - start);
    unsigned named = 0;
    for (const auto& n : Names)
      if (common::EqualsAsciiNoCase(word, n.name)) named = n.part;
    // "1", "all", an empty word and any word that names no part: nothing is compiled.
    if (named == 0) return 0;
    parts &= ~named;
    if (comma == std::string_view::npos) break;
    // After a trailing comma, start equals the setting's size, which substr still accepts; the
    // empty word then makes "tokens," return 0.
    start = comma + 1;
  }
  return parts;
}

void ResetScriptState() {
  EngineState = EngineStateRecord{};
  CurrentValue = CurrentValueRecord{};
  // Swapped with empty ones, so nothing of a long run's lists stays allocated.
  std::vector<VariantVariable>().swap(VariableTable.variants);
  std::vector<ControlVariable>().swap(VariableTable.controls);
  InputBoxRequest = InputBoxRequestRecord{};
  // The two key pointers stay, as nothing here would set them again.
  StopKeys.hook = nullptr;
  StopKeys.gate = nullptr;
  // Saved first, because the fresh record assigned next overwrites it.
  const unsigned parts = Compiled.parts;
  Compiled = compiled::CompiledReadingRecord{};
  Compiled.parts = parts;
}

int FindControlVariable(const char* name) {
  const std::vector<ControlVariable>& list = VariableTable.controls;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (common::EqualsAsciiNoCase(list[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}
