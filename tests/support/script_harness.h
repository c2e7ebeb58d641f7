// Whole-run harness for the interpreter's tests: put a script in the editor's
// edit control, run Execute Script, and see what a person would have seen.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/platform.h"
#include "support/fixture.h"

struct ScriptRun {
  std::int16_t errorFlag = 0;         // EngineState.ErrorFlag after the run: 0, 1 error, 2 stopped
  std::vector<Event> events;          // every event recorded during the run, in order
  std::vector<std::string> messages;  // the texts of the message boxes shown, in order
  int caret = -1;                     // the last caret position an error placed, or -1
};

// Makes sure an editor stand-in exists (a top-level window whose menu holds
// item 103 "&Undo Script", grayed, and an "edit" child with id 1, multi-line,
// limited to 32000 characters) and sets EditorWindow/EditControl to it, unless
// the real editor window is already there. Returns the edit control.
HWND EnsureScriptEditor();

// Makes sure at least one window of class ThunderForm exists: opens the
// designer's sample project when no form is open, and falls back to a bare
// ThunderForm window of its own while the designer cannot open it.
void EnsureFormWindow();

// Puts `text` into the edit control (creating the editor and a form first)
// and runs the script through ExecuteScript.
ScriptRun RunScript(std::string_view text);

// Like RunScript, but without making sure a form exists.
ScriptRun RunScriptWithoutForms(std::string_view text);

// Answers queued before a run, consumed in order (see platform/responder.h):
// a button for the next message box with more than one button, a text for
// the next InputBox.
void QueueMessageBoxAnswer(int answer);
void QueueInputBoxText(std::string text);

// Points the tokenizer at `text` (which must outlive the reading) as a run's
// start would: reader at 0, nothing pushed back, no error, the editor's edit
// control and window as the run's; with `skipping`, names that are no keyword
// or variable come back as TokNewName and never reach the designer.
void PointReaderAt(const std::string& text, bool skipping);

// A script and what its run shows (ShownMessages), for tables of cases; the
// name is what the test's listing shows.
struct ScriptCase {
  const char* name;
  const char* script;
  const char* shown;
};
inline void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// The editor's text has CR LF line breaks; tables of cases write LF alone.
std::string WithCrLf(std::string_view script);

// Runs a script written with LF line breaks and returns the texts of the
// message boxes it showed, in order, joined by '|'.
std::string ShownMessages(std::string_view script);
// Every event of a run as one line each (name and fields in order), then the
// run's ErrorFlag: two runs that list alike did the same.
std::string EventListing(const ScriptRun& run);

// A script run twice from a fresh world, once reading its text plainly and
// once remembering what it read: what each showed, its events, and the text of
// the current value it left behind.
struct ReadingRun {
  std::string shown;
  std::string listing;
  std::string lastValue;
};
struct BothReadings {
  ReadingRun plain;
  ReadingRun remembered;
};
BothReadings RunBothReadings(std::string_view script);
// c's script shows c.shown in both readings, and the remembered reading
// records the plain reading's events; with currentValue, it also leaves the
// same current value behind.
void ExpectReadingsAlike(const ScriptCase& c, bool currentValue);
// For tables of ScriptCase run in both readings: the run remembers again
// after each, whatever a case left.
class BothReadingsTest : public QuilmarkTest, public ::testing::WithParamInterface<ScriptCase> {
 protected:
  void TearDown() override;
};

// The 1-based line of a character position in `text` (only LF counts), for
// tables of expected error positions.
int LineOfPosition(std::string_view text, int pos);
