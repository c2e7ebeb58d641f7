// The undo journal: old property values of the last run, newest first.
#pragma once

#include <cstdint>

#include "host/host_services.h"
#include "platform/platform.h"

inline constexpr std::uint32_t JournalStep = 2048;
inline constexpr std::uint32_t JournalMaximum = 65536;

// A journal to insert into: its handle, capacity and used count, updated in place.
struct UndoJournalRef {
  HGLOBAL* handle;
  std::uint32_t* capacity;
  std::uint32_t* used;
};
UndoJournalRef RunJournal();  // the run's journal, in EngineState

// Each returns 0 when it recorded (or had nothing to record), 1 when the journal is full.
int JournalRecordProperty(UndoJournalRef journal, ControlRef control, std::int16_t propertyIndex,
                          std::int16_t type);
int JournalRecordIndex(UndoJournalRef journal, ControlRef control, std::int16_t newIndex);
int JournalRename(UndoJournalRef journal, ControlRef control, const char* newName);
ControlRef FindControlByName(const char* formName, const char* controlName, std::int16_t index);
void ReplayJournal();
// Resets the run's journal at the start of a run (2048 bytes, empty) and the menu item.
void ResetJournalForRun();
// Releases the journal's block (at unload).
void ReleaseJournal();

// Shows the text of the Undo Script menu item ("&Undo Script" or "&Redo Script"),
// enabled. The editor registers it at start-up; without one the journal works
// all the same and nothing is shown.
using JournalMenuHook = void (*)(const char* text);
void SetJournalMenuHook(JournalMenuHook hook);

// Told when a run's journal starts afresh and after each Undo Script and Redo
// Script, so that what a run changes beside the journal (the code a rename was
// carried into) starts, goes back and comes again with it.
enum class JournalMoment : std::uint8_t { RunStarted, Undone, Redone };
using JournalRunHook = void (*)(JournalMoment moment);
void SetJournalRunHook(JournalRunHook hook);

// Changes since the run began that a full journal turned away: property values
// set without their old value recorded, and renames not made at all.
struct JournalMisses {
  std::uint32_t notRecorded = 0;
  std::uint32_t renamesNotMade = 0;
};
JournalMisses JournalMissesOfRun();

inline constexpr const char* JournalFullMessage =
    "Undo buffer is full - cannot continue recording actions for Undo";
