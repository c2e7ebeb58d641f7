// `quilmark run`: runs a script against forms exactly as Execute Script does in
// the editor, with nobody at the screen, and saves what changed if asked.
//
// The runner never destroys a file and never reports a failure as success:
// every input is read before any output is opened, an output never replaces an
// input (except --write, which replaces the forms themselves), and the files of
// a batch are written all together or not at all.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct RunOptions {
  std::string script;
  std::vector<std::string> forms;    // form files or one project file; none: the sample project
  std::vector<std::string> answers;  // ok, cancel, abort, retry, ignore, yes, no
  std::vector<std::string> inputs;
  std::vector<std::string> selects;  // Form1!Text1, Form1!Option1(2)
  bool running = false;
  int replay = 0;
  bool each = false;
  double timeoutSeconds = 0;  // 0: none; per run, replays included
  bool write = false;
  std::string outDir;
  bool diff = false;
  bool check = false;              // write nothing; tell whether the script would change anything
  bool keepGoing = false;          // --each: go on after a run that failed, and past unreadable forms
  bool keepPartial = false;        // save what a failed or stopped run had done
  bool force = false;              // replace read-only files too
  double lockTimeoutSeconds = -1;  // < 0: wait for another run's lock as long as it takes
  std::string trace;               // "" none, "-" standard output, else a file
  int codePage = 1252;             // how texts are shown and typed, and the letters of names
  bool codePageGiven = false;      // --codepage: --diff and stderr show the forms' texts through it too
  bool renameCode = false;         // a rename is carried into the code that names the control or form
};

// Exit statuses. With --keep-going, the highest status of the runs.
inline constexpr int RunOk = 0;            // every run ended without an error; all asked for was written
inline constexpr int RunScriptError = 1;   // a script reported an error (or an input was skipped)
inline constexpr int RunCannotRun = 2;     // the command could not run; nothing was written
inline constexpr int RunStopped = 3;       // stopped by --timeout or an interrupt
inline constexpr int RunCheckChanged = 4;  // --check: the script would change a form
inline constexpr int RunPartlyWritten =
    5;  // a file could not be replaced after others were: stderr lists both

// Texts are shown and typed in `codePage`; names of forms and controls hold its
// letters, and Option Compare Text folds them.
void UseCodePage(int codePage);

// Runs the whole command; writes to the given streams (tests pass files).
int RunBatch(const RunOptions& options, std::FILE* out, std::FILE* err);

// Maps an --answer word to a button number (IDOK..IDNO); 0 when unknown.
int AnswerFromWord(const std::string& word);

// Installs the SIGINT and SIGTERM handling of a run (the first stops the run, a second ends the
// program, unless files are being put in place: the save then finishes or rolls back first).
void InstallInterruptHandler();

// A Ctrl+C as the handler takes it (tests stand in for the terminal).
void RequestInterrupt();

// Called once every run of a batch is done, just before its files are saved
// (tests and fuzzers stand in there for another program that changes them);
// nullptr: none.
void SetBeforeSaveHook(void (*hook)());
