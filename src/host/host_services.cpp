// The host's numbered control services: each one hands the call to the designer
// that stands behind them.
#include "host/host_services.h"

#include "designer/index.h"
#include "designer/internal.h"

// 72: the designer's mode; 2 while it runs a program.
std::uint16_t HostGetMode() { return designer::SvcGetMode(); }

// 100: the form whose window this is; 0 for any other window.
ControlRef HostControlFromWindow(std::uint32_t hwnd) { return designer::SvcControlFromWindow(hwnd); }

// 236: the form or control the walk code leads to; 0 when there is none.
ControlRef HostWalkControls(ControlRef ref, std::uint16_t code) { return designer::SvcWalk(ref, code); }

// 52: the control's model record; nullptr for a ref that names nothing.
const std::uint8_t* HostGetModel(ControlRef ref) { return designer::SvcGetModel(ref); }

// 20: the property's value into the 4-byte buffer, by its type; zeros when there is none.
std::int32_t HostGetProperty(ControlRef ref, std::uint16_t index, void* buffer4) {
  designer::SvcGetProperty(ref, index, buffer4);
  return 0;
}

// 16: sets the property; the designer refuses what a form cannot hold.
std::int32_t HostSetProperty(ControlRef ref, std::uint16_t index, std::uintptr_t value) {
  designer::SvcSetProperty(ref, index, value);
  return 0;
}

// 32: the text of a string handle, valid until it is released.
const char* HostDerefString(HostStringHandle handle) { return designer::SvcDerefString(handle); }

// 28: releases a string handle.
std::int32_t HostFreeString(HostStringHandle handle) {
  designer::SvcFreeString(handle);
  return 0;
}

// 80: a counted-text handle holding a copy of the text.
HostTextHandle HostMakeText(const char* text, std::uint16_t length) { return designer::SvcMakeText(text, length); }

// 312: the text of a counted-text handle, zero-terminated.
const char* HostDerefText(HostTextHandle handle) { return designer::SvcDerefText(handle); }

// 88: releases a counted-text handle.
std::int32_t HostFreeText(HostTextHandle handle) {
  designer::SvcFreeText(handle);
  return 0;
}

// 1001: the number of controls in the form's list.
std::uint32_t HostControlCount(ControlRef form) { return designer::SvcControlCount(form); }

// 1002: the control at a position of the form's list.
ControlRef HostControlAt(ControlRef form, std::uint32_t position) { return designer::SvcControlAt(form, position); }

// 1003: the number of forms.
std::uint32_t HostFormCount() { return designer::SvcFormCount(); }

// 1004: the form at a position of the forms list.
ControlRef HostFormAt(std::uint32_t position) { return designer::SvcFormAt(position); }

// 1005: the next control of a name in the form's list.
ControlRef HostNextControlNamed(ControlRef form, const char* name, ControlRef after) {
  return designer::SvcNextControlNamed(form, name, after);
}

// 1006: the next form of a name in the forms list.
ControlRef HostNextFormNamed(const char* name, ControlRef after) { return designer::SvcNextFormNamed(name, after); }
