// `quilmark` with no command: the designer and the add-in, shown on a local
// browser page, until the page asks to quit or the process is told to stop.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct InteractiveOptions {
  // Form files or one project file (none: the sample project), and at most one
  // script (*.qmk) to open in the editor.
  std::vector<std::string> forms;
  int port = 0;  // 0: any free port
};

// Runs the whole session on the calling thread (the host thread); the page's
// address goes to `out`, problems to `err`. Returns the process's exit status.
int RunInteractive(const InteractiveOptions& options, std::FILE* out = stdout, std::FILE* err = stderr);

// The host thread's message loop: runs until WM_QUIT or until RequestInteractiveQuit.
void RunHostLoop();
// Thread-safe: ends RunHostLoop at its next turn (the page's Quit, a signal).
void RequestInteractiveQuit();
// Clears a quit request (before a new session in the same process).
void ResetInteractiveQuit();

// While a script runs on the host thread: a snapshot at most every
// kLiveSnapshotMs so the page shows the forms changing, and a quit request
// (the page's Quit, Ctrl+C) stops the run as the stop keys do.
inline constexpr int kLiveSnapshotMs = 50;
void InstallLiveRuns();
void RemoveLiveRuns();
// Thread-safe: a run has polled its stop keys within the last moment (a run
// waiting in a message box does not count: the box is what the user sees).
bool ScriptRunning();
// Thread-safe: how many times help was asked for (F1, Help > Help) since start.
unsigned HelpRequests();
