// The event record: everything a person would have seen or heard, in order.
#include "platform/events.h"

#include <utility>

namespace {

struct EventRecord {
  std::vector<Event> events;
  EventListener listener = nullptr;
  void* listenerCtx = nullptr;
  ListenerTakes takes = ListenerTakes::Everything;
  // When false, new events bypass the vector; those already stored stay until ClearRecordedEvents.
  bool keep = true;
};

// Built on first use, so an event recorded during another file's static initialisation still finds
// it ready.
EventRecord& Record() {
  static EventRecord record;
  return record;
}

}  // namespace

Event& Event::Add(std::string key, std::int64_t v) {
  fields.push_back(EventField{std::move(key), v});
  return *this;
}

Event& Event::Add(std::string key, std::string v) {
  fields.push_back(EventField{std::move(key), std::move(v)});
  return *this;
}

Event& Event::Add(std::string key, bool v) {
  fields.push_back(EventField{std::move(key), v});
  return *this;
}

// The first match wins, so a key added twice answers with its earlier value. The pointer goes into
// `fields`, and a later Add may invalidate it.
const EventField* Event::Find(std::string_view key) const {
  for (const EventField& f : fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

std::string Event::Text(std::string_view key) const {
  const EventField* f = Find(key);
  if (f == nullptr) return {};
  if (const auto* s = std::get_if<std::string>(&f->value)) return *s;
  return {};
}

// A text is not parsed: a field holding "12" gives 0.
std::int64_t Event::Number(std::string_view key) const {
  const EventField* f = Find(key);
  if (f == nullptr) return 0;
  if (const auto* n = std::get_if<std::int64_t>(&f->value)) return *n;
  if (const auto* b = std::get_if<bool>(&f->value)) return *b ? 1 : 0;
  return 0;
}

void RecordEvent(Event event) {
  EventRecord& r = Record();
  if (!r.keep) {
    if (r.listener != nullptr) r.listener(event, r.listenerCtx);
    return;
  }
  r.events.push_back(std::move(event));
  // The listener sees the stored copy; it may record further events, so index, not reference.
  if (r.listener != nullptr) {
    const Event copy = r.events.back();
    r.listener(copy, r.listenerCtx);
  }
}

void SetEventKeeping(bool keep) { Record().keep = keep; }

// RecordEvent never looks at `takes`, so leaving out trace-only events depends on their makers
// asking here first. With keeping off, a WhatIsShown listener gives false; with keeping on, the
// answer is true even without a listener.
bool EventsTraced() {
  const EventRecord& r = Record();
  return r.keep || (r.listener != nullptr && r.takes == ListenerTakes::Everything);
}

// This is the live vector, so recording or clearing invalidates iterators into it.
const std::vector<Event>& RecordedEvents() { return Record().events; }

void ClearRecordedEvents() { Record().events.clear(); }

std::vector<Event> RecordedEventsNamed(std::string_view name) {
  std::vector<Event> out;
  for (const Event& e : Record().events) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

// There is one slot: a new listener replaces the last, and `ctx` must stay valid while it is set.
void SetEventListener(EventListener listener, void* ctx, ListenerTakes takes) {
  Record().listener = listener;
  Record().listenerCtx = ctx;
  Record().takes = takes;
}
