// STUB: replaced by the undo journal work.
#include "undo/journal.h"
#include "script/stmt/engine_state.h"
UndoJournalRef RunJournal() { return {&EngineState.JournalHandle, &EngineState.JournalCapacity, &EngineState.JournalUsed}; }
int JournalRecordProperty(UndoJournalRef, ControlRef, std::int16_t, std::int16_t) { return 0; }
int JournalRecordIndex(UndoJournalRef, ControlRef, std::int16_t) { return 0; }
int JournalRename(UndoJournalRef, ControlRef, const char*) { return 0; }
ControlRef FindControlByName(const char*, const char*, std::int16_t) { return 0; }
void ReplayJournal() {}
void ResetJournalForRun() {}
void ReleaseJournal() {}
