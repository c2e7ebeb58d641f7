// The record of everything a person would have seen or heard.
//
// With no front end, nobody sees the screen: every message box, beep, caret
// placement by an error, menu change, dialog, property set and so on is
// appended here as an event, in the order it happened. Tests read it, and the
// batch runner writes it as its trace (one JSON object per event).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct EventField {
  std::string key;
  std::variant<std::int64_t, std::string, bool> value;
};

struct Event {
  std::string name;                // "msgbox", "beep", "caret", "menu", "set", "end", "dialog", ...
  std::vector<EventField> fields;  // in the order they were added (the trace keeps it)

  Event& Add(std::string key, std::int64_t v);
  Event& Add(std::string key, std::string v);
  Event& Add(std::string key, const char* v) { return Add(std::move(key), std::string(v)); }
  Event& Add(std::string key, bool v);
  Event& Add(std::string key, int v) { return Add(std::move(key), static_cast<std::int64_t>(v)); }
  Event& Add(std::string key, unsigned v) { return Add(std::move(key), static_cast<std::int64_t>(v)); }

  const EventField* Find(std::string_view key) const;
  std::string Text(std::string_view key) const;     // "" when missing or not a text
  std::int64_t Number(std::string_view key) const;  // 0 when missing; bools as 0/1
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
};

// Appends an event to the record and hands it to the listener, if one is set.
void RecordEvent(Event event);
const std::vector<Event>& RecordedEvents();
void ClearRecordedEvents();
// All recorded events of one name (copies, for tests).
std::vector<Event> RecordedEventsNamed(std::string_view name);
// A listener sees each event as it is recorded (the runner's live trace). One
// that takes only what a person is shown (message boxes, input boxes, carets,
// dialogs, ...) says so, and the events that only a trace reads are then not
// built at all.
enum class ListenerTakes : std::uint8_t { Everything, WhatIsShown };
using EventListener = void (*)(const Event&, void* ctx);
void SetEventListener(EventListener listener, void* ctx, ListenerTakes takes = ListenerTakes::Everything);
// Whether the record keeps the events it is given (it does unless told not to:
// tests read it). A front end whose listener sees each event turns it off.
void SetEventKeeping(bool keep);
// Whether an event that only a trace reads (a property set, one per pass of a
// loop) would be kept or seen: its maker builds it only then.
bool EventsTraced();
