// The host's numbered control services, one function each. The add-in calls
// them; the designer (src/designer) defines them. The add-in reaches forms,
// controls, models and properties only through these.
#pragma once

#include <cstdint>

#include "hostapi/contract.h"

std::uint16_t HostGetMode();                                      // 72: 2 while the designer runs a program
ControlRef HostControlFromWindow(std::uint32_t hwnd);             // 100: the form of a window; 0 otherwise
ControlRef HostWalkControls(ControlRef ref, std::uint16_t code);  // 236: 0 when the walk leads nowhere
// 52: the model record (byte layout as the property lookup reads it); nullptr for a dead ref.
const std::uint8_t* HostGetModel(ControlRef ref);
// 20: fills the 4-byte buffer by the property's type. A dead ref or bad index fills zeros.
std::int32_t HostGetProperty(ControlRef ref, std::uint16_t index, void* buffer4);
// 16: PropText: value is the address of a zero-terminated text; PropCountedText: a
// counted-text handle; else the value itself (low bits by type). The designer
// refuses what a form cannot hold.
std::int32_t HostSetProperty(ControlRef ref, std::uint16_t index, std::uintptr_t value);
const char* HostDerefString(HostStringHandle handle);                // 32: valid until released
std::int32_t HostFreeString(HostStringHandle handle);                // 28
HostTextHandle HostMakeText(const char* text, std::uint16_t length);  // 80: holds a copy
const char* HostDerefText(HostTextHandle handle);                    // 312: zero-terminated
std::int32_t HostFreeText(HostTextHandle handle);                    // 88
