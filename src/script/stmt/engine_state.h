// The interpreter's global state.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "platform/platform.h"
#include "script/lexer/tokens.h"

struct EngineStateRecord {
  // The run: the edit control's own buffer, read in place.
  const char* ScriptText = nullptr;
  std::uint16_t ScriptLength = 0;
  std::uint16_t ReadPos = 0;
  Token PushedToken = 0;
  std::int16_t ErrorFlag = 0;    // 0 running, 1 error reported, 2 stopped or Exit Script
  std::int16_t ExitRequest = 0;  // 0 none, 1 Exit Do travelling out, 2 Exit For travelling out
  std::int16_t DoDepth = 0;
  std::int16_t ForDepth = 0;
  std::int16_t SkipMode = 0;
  std::int16_t CompareMode = 1;  // 1 Binary, 2 Text
  // The undo journal (kept from run to run).
  HGLOBAL JournalHandle = 0;
  std::uint32_t JournalCapacity = 0;
  std::uint32_t JournalUsed = 0;
  std::int16_t UndoMenuState = 0;  // 0 "&Undo Script", 1 "&Redo Script"
  std::int16_t JournalFullReported = 0;
  // The last token.
  std::int16_t EndKind = 0;  // 1 line break or comment, 2 colon
  char TokenName[42] = {};
  double TokenNumber = 0;
  char TokenText[202] = {};
  std::int16_t VariableIndex = 0;
  std::int16_t VariableKind = 0;  // 1 Variant, 2 Control
  // The last control and property.
  ControlRef CurrentControl = 0;
  std::int16_t CurrentProperty = -1;
  std::int16_t CurrentPropertyType = 0;
  char CurrentPropertyName[42] = {};
};

extern EngineStateRecord EngineState;

inline constexpr const char* ApplicationTitle = "Quilmark";
