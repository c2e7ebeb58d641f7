// STUB: replaced by the designer work.
#include "host/host_services.h"
std::uint16_t HostGetMode() { return 0; }
ControlRef HostControlFromWindow(std::uint32_t) { return 0; }
ControlRef HostWalkControls(ControlRef, std::uint16_t) { return 0; }
const std::uint8_t* HostGetModel(ControlRef) { return nullptr; }
std::int32_t HostGetProperty(ControlRef, std::uint16_t, void*) { return 0; }
std::int32_t HostSetProperty(ControlRef, std::uint16_t, std::uintptr_t) { return 0; }
const char* HostDerefString(HostStringHandle) { return ""; }
std::int32_t HostFreeString(HostStringHandle) { return 0; }
HostTextHandle HostMakeText(const char*, std::uint16_t) { return 0; }
const char* HostDerefText(HostTextHandle) { return ""; }
std::int32_t HostFreeText(HostTextHandle) { return 0; }
