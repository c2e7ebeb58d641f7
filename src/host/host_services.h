// The host's numbered control services, as the add-in calls them.
//
// The designer (src/designer) stands behind these operations; the system's code
// reaches forms, controls, models and properties only through them.
#pragma once

#include <cstdint>

using ControlRef = std::uint32_t;  // 0 = none; equal values mean the same object
using HostStringHandle = std::uint32_t;
using HostTextHandle = std::uint32_t;  // counted text; 0 = no text

// Walk codes of HostWalkControls.
inline constexpr std::uint16_t WalkFirstForm = 0;
inline constexpr std::uint16_t WalkNextForm = 2;
inline constexpr std::uint16_t WalkContainer = 4096;
inline constexpr std::uint16_t WalkForm = 4097;
inline constexpr std::uint16_t WalkControlListHead = 4098;
inline constexpr std::uint16_t WalkNextControl = 4099;
inline constexpr std::uint16_t WalkFirstSelected = 4100;
inline constexpr std::uint16_t WalkNextSelected = 4101;

// Service numbers, for the record and the trace.
inline constexpr int ServiceGetMode = 72;
inline constexpr int ServiceControlFromWindow = 100;
inline constexpr int ServiceWalkControls = 236;
inline constexpr int ServiceGetModel = 52;
inline constexpr int ServiceGetProperty = 20;
inline constexpr int ServiceSetProperty = 16;
inline constexpr int ServiceDerefString = 32;
inline constexpr int ServiceFreeString = 28;
inline constexpr int ServiceMakeText = 80;
inline constexpr int ServiceDerefText = 312;
inline constexpr int ServiceFreeText = 88;

inline constexpr std::uint16_t HostModeRunning = 2;

std::uint16_t HostGetMode();                                      // 72
ControlRef HostControlFromWindow(std::uint32_t hwnd);             // 100
ControlRef HostWalkControls(ControlRef ref, std::uint16_t code);  // 236
// 52: the model record (byte layout as the property lookup reads it); nullptr for a dead ref.
const std::uint8_t* HostGetModel(ControlRef ref);
// 20: fills the 4-byte buffer by the property's type. A dead ref or bad index fills zeros.
std::int32_t HostGetProperty(ControlRef ref, std::uint16_t index, void* buffer4);
// 16: PropText: value is the address of a zero-terminated text; PropCountedText: a
// counted-text handle; else the value itself (low bits by type).
std::int32_t HostSetProperty(ControlRef ref, std::uint16_t index, std::uintptr_t value);
const char* HostDerefString(HostStringHandle handle);                // 32
std::int32_t HostFreeString(HostStringHandle handle);                // 28
HostTextHandle HostMakeText(const char* text, std::uint16_t length);  // 80
const char* HostDerefText(HostTextHandle handle);                    // 312
std::int32_t HostFreeText(HostTextHandle handle);                    // 88

// The host's own services, numbered apart from the standard ones above. Each
// answers in constant time what a walk of HostWalkControls answers: the same
// forms and controls in the same order, menus included.
inline constexpr int ServiceControlCount = 1001;
inline constexpr int ServiceControlAt = 1002;
inline constexpr int ServiceFormCount = 1003;
inline constexpr int ServiceFormAt = 1004;
inline constexpr int ServiceNextControlNamed = 1005;
inline constexpr int ServiceNextFormNamed = 1006;

// 1001: how many controls WalkNextControl steps through from the form's list
// head; 0 for a control or a ref that names nothing.
std::uint32_t HostControlCount(ControlRef form);
// 1002: the control at that position of the form's list (0 the first); 0 past the end.
ControlRef HostControlAt(ControlRef form, std::uint32_t position);
// 1003: how many forms WalkFirstForm and WalkNextForm step through.
std::uint32_t HostFormCount();
// 1004: the form at that position of the forms list (0 the first); 0 past the end.
ControlRef HostFormAt(std::uint32_t position);
// 1005: the next control of the form's list after `after` (0: from the first)
// whose Name is `name` without regard to case; 0 when there is none.
ControlRef HostNextControlNamed(ControlRef form, const char* name, ControlRef after);
// 1006: the next form of the forms list after the form `after` (0: from the
// first) whose Name is `name` without regard to case; 0 when there is none.
ControlRef HostNextFormNamed(const char* name, ControlRef after);
