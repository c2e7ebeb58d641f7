// The host's numbered control services (hostapi/services.h), as the designer
// answers them: walks over its forms and controls, their models, property
// values in and out, and the string and counted-text handles it gives out.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/text.h"
#include "designer/index.h"
#include "designer/registry.h"
#include "hostapi/services.h"
#include "platform/events.h"

namespace {

// Answers the host's numbered calls from the designer's one state. A ref is resolved through
// Lookup to its control, whose class's property table gives the type that decides how a value is
// packed or unpacked. Text leaves under a handle: the get call stores a string in the state, the
// deref calls lend a pointer to it, and it stays until the matching free call. Sets go through
// SetPropertyValue, and a refusal becomes an event, not an error code. Failures otherwise show as
// 0, a null model, empty text or a raised misuse count.
const char kEmpty[] = "";

// Strings and counted texts draw from this one counter. It wraps from 0xFFFFFFFF to 1, since 0
// stands for no handle.
std::uint32_t NewHandle() {
  auto& st = designer::State();
  std::uint32_t h = st.nextHandle++;
  if (st.nextHandle == 0) st.nextHandle = 1;
  return h;
}

}  // namespace

using namespace designer;

bool HostIsClassName(const char* name) {
  if (name == nullptr) return false;
  (void)FormClass(false);  // the toolbox's classes are made on first use
  const auto named = [name](const ClassDef& c) { return common::EqualsAsciiNoCase(c.name, name); };
  const DesignerState& st = State();
  return std::any_of(st.known.begin(), st.known.end(), named) ||
         std::any_of(st.custom.begin(), st.custom.end(), named);
}

std::uint16_t HostGetMode() { return State().running ? HostModeRunning : HostModeDesign; }

ControlRef HostControlFromWindow(std::uint32_t hwnd) {
  const Form* f = IndexFormOfWindow(hwnd);
  return f != nullptr ? f->self.ref : 0;
}

// Takes one step from `ref`; 0 ends the walk. The ref must be live for every code, even for
// WalkFirstForm, which otherwise ignores it.
ControlRef HostWalkControls(ControlRef ref, std::uint16_t code) {
  Control* c = Lookup(ref);
  if (!c) return 0;
  Form& f = *c->form;
  bool isForm = c == &f.self;
  switch (code) {
    case WalkFirstForm: return State().list.empty() ? 0 : State().list.front()->self.ref;
    case WalkNextForm: {
      if (!isForm) return 0;
      const std::size_t at = IndexPositionOf(&f);
      if (at == NotListed || at + 1 >= State().list.size()) return 0;
      return State().list[at + 1]->self.ref;
    }
    case WalkContainer:
      if (isForm) return 0;
      return c->container < 0 ? f.self.ref : f.controls[static_cast<std::size_t>(c->container)]->ref;
    case WalkForm: return f.self.ref;
    // The form heads its own control list, so WalkNextControl from this ref reaches the first
    // control.
    case WalkControlListHead: return isForm ? f.self.ref : 0;
    case WalkNextControl: {
      // With three controls the walk goes form, 0, 1, 2, and then gives 0.
      std::size_t next = isForm ? 0 : c->pos + 1;
      return next < f.controls.size() ? f.controls[next]->ref : 0;
    }
    case WalkFirstSelected:
    case WalkNextSelected: {
      // WalkFirstSelected scans from the start even when given a control; WalkNextSelected resumes
      // just past it.
      std::size_t from = code == WalkFirstSelected || isForm ? 0 : c->pos + 1;
      for (std::size_t i = from; i < f.controls.size(); ++i)
        if (f.controls[i]->selected) return f.controls[i]->ref;
      return 0;
    }
    default: return 0;
  }
}

const std::uint8_t* HostGetModel(ControlRef ref) {
  Control* c = Lookup(ref);
  return c ? c->cls->Model() : nullptr;
}

// With a buffer given, all four bytes are written: a dead ref or an index past the class's
// properties gives zeros.
std::int32_t HostGetProperty(ControlRef ref, std::uint16_t index, void* buffer4) {
  if (!buffer4) return 0;
  std::uint8_t out[4] = {0, 0, 0, 0};
  Control* c = Lookup(ref);
  if (c && index < c->cls->props.size()) {
    const PropDef& d = c->cls->props[index];
    PropValue v = ValueOf(*c, index);
    std::uint32_t word = 0;
    switch (d.type) {
      case PropText: {
        // Even an empty text gets a live handle here, which the caller must free; an empty counted
        // text gives 0 instead.
        std::uint32_t h = NewHandle();
        State().strings.emplace(h, std::move(v.text));
        word = h;
        break;
      }
      case PropCountedText:
        if (!v.text.empty()) {
          std::uint32_t h = NewHandle();
          State().texts.emplace(h, std::move(v.text));
          word = h;
        }
        break;
      // Narrow types are cut without sign extension: a raw -1 fills the buffer with FF FF 00 00
      // here, and with FF 00 00 00 for an enum.
      case PropInteger:
      case PropBoolean:
      case PropPicture: word = static_cast<std::uint32_t>(v.raw) & 0xFFFFu; break;
      case PropEnum: word = static_cast<std::uint32_t>(v.raw) & 0xFFu; break;
      default: word = static_cast<std::uint32_t>(v.raw); break;
    }
    // Low byte first, whatever the machine's own order: 0x00012345 goes out as 45 23 01 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((word >> (8 * i)) & 0xFFu);
  }
  std::memcpy(buffer4, out, 4);
  return 0;
}

// `value` is a C string pointer, a counted-text handle or a plain 32-bit number, as the property's
// type says.
std::int32_t HostSetProperty(ControlRef ref, std::uint16_t index, std::uintptr_t value) {
  Control* c = Lookup(ref);
  auto refuse = [&](const std::string& control, const std::string& property, const std::string& shown,
                    const std::string& reason) {
    Event e;
    e.name = "refused";
    e.Add("control", control).Add("property", property).Add("value", shown).Add("reason", reason);
    RecordEvent(std::move(e));
    return 0;
  };
  if (!c) return refuse("", "", "", "no such form or control");
  if (index >= c->cls->props.size())
    return refuse(PathOf(ref), "#" + std::to_string(index), "", "no such property");
  const PropDef& d = c->cls->props[index];
  PropValue v;
  switch (d.type) {
    case PropText: {
      const char* p = reinterpret_cast<const char*>(value);
      v.text = p ? p : "";
      break;
    }
    case PropCountedText: {
      auto h = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
      // Handle 0 means empty text, matching what HostGetProperty gives. Any other is copied from
      // and stays live, so the caller still has to free it.
      if (h != 0) {
        auto it = State().texts.find(h);
        if (it == State().texts.end()) return refuse(PathOf(ref), d.name, "", "no such text handle");
        v.text = it->second;
      }
      break;
    }
    default: v.raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu)); break;
  }
  // The event names the control as it was before the set (a rename too). It
  // comes once per pass of a loop that sets a property: made only when traced.
  const bool traced = EventsTraced();
  const std::string path = traced ? PathOf(ref) : std::string();
  std::string why = SetPropertyValue(*c, index, v);
  // The path is built afresh here, as `path` is empty when events are not traced; refusals are
  // recorded either way.
  if (!why.empty()) return refuse(PathOf(ref), d.name, ValueAsScriptText(d, v), why);
  if (!traced) return 0;
  Event e;
  e.name = "set";
  // The value is read back from the control, so the event shows what the set left there.
  e.Add("control", path).Add("property", d.name).Add("value", ValueAsScriptText(d, ValueOf(*c, index)));
  RecordEvent(std::move(e));
  return 0;
}

// The pointer holds until this handle is freed; handles added meanwhile do not move the text. An
// unknown handle gives "", not null.
const char* HostDerefString(HostStringHandle handle) {
  auto it = State().strings.find(handle);
  return it == State().strings.end() ? kEmpty : it->second.c_str();
}

std::int32_t HostFreeString(HostStringHandle handle) {
  // Nothing erased means the handle was 0, unknown or already freed.
  if (State().strings.erase(handle) == 0) ++State().misuse;
  return 0;
}

// `length` bytes are taken as they are, zero bytes included. A null `text` still yields a live
// handle, to an empty text.
HostTextHandle HostMakeText(const char* text, std::uint16_t length) {
  std::uint32_t h = NewHandle();
  State().texts.emplace(h, text ? std::string(text, length) : std::string());
  return h;
}

const char* HostDerefText(HostTextHandle handle) {
  auto it = State().texts.find(handle);
  return it == State().texts.end() ? kEmpty : it->second.c_str();
}

std::int32_t HostFreeText(HostTextHandle handle) {
  if (State().texts.erase(handle) == 0) ++State().misuse;
  return 0;
}
