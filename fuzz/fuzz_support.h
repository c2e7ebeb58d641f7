// What the fuzzers share: a fresh world for each input.
#pragma once

#include <string>
#include <vector>

#include "designer/designer.h"
#include "host/lifecycle.h"
#include "host/host_services.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "script/stmt/engine_state.h"

inline void FuzzResetWorld() {
  SetEventListener(nullptr, nullptr);
  designer::ResetDesigner();
  PlatformReset();
  ResetLibraryState();
  ResponderClear();
  EngineState = EngineStateRecord{};
}

// The open forms, in the host's order.
inline std::vector<ControlRef> FuzzOpenForms() {
  std::vector<ControlRef> forms;
  HWND w = FindWindow("ThunderForm", nullptr);
  ControlRef any = w ? HostControlFromWindow(w) : 0;
  for (ControlRef f = any ? HostWalkControls(any, WalkFirstForm) : 0; f != 0; f = HostWalkControls(f, WalkNextForm))
    forms.push_back(f);
  return forms;
}
