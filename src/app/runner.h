// `quilmark run`: runs a script against forms exactly as Execute Script does in
// the editor, with nobody at the screen, and saves what changed if asked.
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
  double timeoutSeconds = 0;  // 0: none
  bool write = false;
  std::string outDir;
  bool diff = false;
  std::string trace;  // "" none, "-" standard output, else a file
  int codePage = 1252;  // how texts are shown and typed, and the letters of names
};

// Exit statuses.
inline constexpr int RunOk = 0;
inline constexpr int RunScriptError = 1;
inline constexpr int RunCannotRun = 2;

// Texts are shown and typed in `codePage`; names of forms and controls hold its
// letters, and Option Compare Text folds them.
void UseCodePage(int codePage);

// Runs the whole command; writes to the given streams (tests pass files).
int RunBatch(const RunOptions& options, std::FILE* out, std::FILE* err);

// Maps an --answer word to a button number (IDOK..IDNO); 0 when unknown.
int AnswerFromWord(const std::string& word);

// Installs the SIGINT handling of a run (first Ctrl+C stops the run, a second ends the program).
void InstallInterruptHandler();
