// The editor window and its commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/platform.h"
#include "resources/resources.h"

extern HWND EditorWindow;
extern HWND EditControl;

inline constexpr int EditControlId = 1;
inline constexpr int ScriptTextLimit = 32000;
inline constexpr const char* EditorClassName = "QuilmarkClass";

LRESULT QMKWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The journal's menu hook: item 103 of the editor's menu shows text, enabled.
void ShowUndoScriptMenuText(const char* text);
int PromptSaveChanges(UINT buttons);

// ---------------------------------------------------------------------------
// The script's file and state.
inline constexpr int ScriptPathSize = 260;
inline constexpr int ScriptFileTitleSize = 512;
// Files of this many bytes or more cannot be opened.
inline constexpr long ScriptFileLimit = 32000;

extern WORD ScriptModified;
extern char ScriptPath[ScriptPathSize];
extern char ScriptFileTitle[ScriptFileTitleSize];
// The one description shared by the Open and the Save As dialog.
extern OPENFILENAME ScriptFileDialog;

inline constexpr const char* UntitledText = "(Untitled)";
inline constexpr const char* HelpFileName = "quilmark.hlp";

// Messages of the editor.
inline constexpr const char* EditOutOfSpaceMessage = "Edit control out of space";
inline constexpr const char* ReadFailedMessage = "Could not read file %s";
inline constexpr const char* WriteFailedMessage = "Could not write file %s";
inline constexpr const char* ProgramRunningMessage =
    "Scripts can not be executed while a VB program is running";
inline constexpr const char* SavePromptMessage = "Save changes made in %s?";
inline constexpr const char* LineNumberRangeMessage = "Line number must be between 1 and 32000";

// Prepares the file dialog description (owner, filters, buffers, extension).
void PrepareFileDialog(HWND owner);
// Sets the caption from ScriptFileTitle.
void SetEditorCaption();
// Handles a menu command; the result is 1 after a successful Save or Save As, else 0.
LRESULT RunMenuCommand(UINT command);
// The commands themselves.
void NewScript();
void OpenScript();
// Opens the script file at `path` (a full path) as Open does once a name is
// chosen, with no prompt; 0, leaving an untitled script, when it cannot be read.
[[nodiscard]] int OpenScriptPath(const char* path);
// A script file's name: one that ends in .qmk, in any letter case.
bool IsScriptFileName(std::string_view name);
// A script file dropped on the editor window (WM_DROPFILES): after the save
// prompt its bytes replace the text, under its name but with no folder, so
// that Save asks where to keep it. A file that is no script (*.qmk), or that
// Open would refuse, changes nothing.
void OpenDroppedScript(WPARAM drop);
[[nodiscard]] int SaveScript();
[[nodiscard]] int SaveScriptAs();
void ExecuteScriptCommand();

// Script files: 1 on success, 0 on failure (no message shown here).
[[nodiscard]] int ReadScriptFile();
[[nodiscard]] int WriteScriptFile();
// Shows one of the file messages with the file's title.
void ShowFileMessage(const char* format);

// ---------------------------------------------------------------------------
// Keyboard shortcuts (the keyboard hook) and their two edit actions.
LRESULT EDITKEYHOOK(int code, WPARAM virtualKey, LPARAM keyData);
void DeleteForward();
void CutCurrentLine();

// ---------------------------------------------------------------------------
// The Go To Line and About dialogs.
inline constexpr int GoToLineFieldLimit = 5;
inline constexpr int LineNumberMaximum = 32000;
BOOL GOTOLINEWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUTWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The field's text as a decimal integer: blanks and tabs, an optional sign, digits.
int ParseLineNumber(const char* text);

// ---------------------------------------------------------------------------
// Find and Replace.
inline constexpr int FindFieldLimit = 127;
inline constexpr const char* CannotFindPrefix = "Cannot find \"";
// What was last looked for and put in its place, kept from one search to the next.
struct FindSettings {
  char what[FindFieldLimit + 1] = {};
  char with[FindFieldLimit + 1] = {};
  bool matchCase = false;
};
extern FindSettings FindState;
// Where `what` is first found in `text` at or after `from`, wrapping round to
// the start; with Match Case off letters match in either case. A match starts
// a character, never a double-byte character's trail byte.
std::optional<std::size_t> FindFrom(std::string_view text, std::string_view what, std::size_t from,
                                    bool matchCase, int codePage);
// Find Next: selects the next match after the selection, or shows that there
// is none; false when nothing was found (or nothing is looked for yet).
bool FindNextMatch();
BOOL FINDWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL REPLACEWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
