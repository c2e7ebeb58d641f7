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
const char* HostDerefString(HostStringHandle handle);                 // 32: valid until released
std::int32_t HostFreeString(HostStringHandle handle);                 // 28
HostTextHandle HostMakeText(const char* text, std::uint16_t length);  // 80: holds a copy
const char* HostDerefText(HostTextHandle handle);                     // 312: zero-terminated
std::int32_t HostFreeText(HostTextHandle handle);                     // 88

// The host's own services (numbered from 1001), each answering in constant time
// what a walk of HostWalkControls answers: the same forms and controls in the
// same order, menus included.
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
// 1007: the text the Name property of a form or control reads, without a
// string handle; nullptr when the ref names nothing or its first property of
// that name is not the designer's own Name. Valid until the designer next
// renames or removes a form or control.
const char* HostControlName(ControlRef ref);
// 1008: a control's Index as its Index property reads (the low 16 bits,
// signed); -1 when it has no Index property a script can read, or the ref
// names nothing.
std::int16_t HostControlIndex(ControlRef ref);
// 1009: whether `name` is, without regard to case, the class name of a model
// the designer knows (the toolbox's classes and those its open files use).
bool HostIsClassName(const char* name);
// 1010: the first control of the form's list whose Name is `name` without
// regard to case and whose Index (as HostControlIndex reads it) is `index`;
// 0 when there is none.
ControlRef HostControlNamedIndexed(ControlRef form, const char* name, std::int16_t index);
