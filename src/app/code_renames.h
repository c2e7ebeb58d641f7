// A run's renames carried into the code that names the controls and forms:
// the forms' own code sections and the project's modules. The places are
// always found and reported; on request they are rewritten, all or nothing.
//
// The rewrite belongs to the run as its journal does, but is kept beside it:
// the journal tells (through its run hook) when a run starts and when Undo
// Script or Redo Script replays it, and the code goes back or comes again then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/code_names.h"

// One place in the code that names a control or form by the name a run changed.
struct CodePlace {
  std::string file;
  std::uint32_t line = 1, column = 1;
  std::string what;     // "event procedure cmdOK_Click", "reference Me.cmdOK"
  std::string subject;  // what was renamed: "Form1!cmdOK", "form Form1"
  std::string oldName, newName;
  designer::CodeAction action = designer::CodeAction::Rewrite;
  std::string why;         // Leave and Refuse: the reason
  bool rewritten = false;  // the new name is in place
};

struct CodeRenameReport {
  std::vector<CodePlace> places;   // file by file, in the order of their text
  bool asked = false;              // the rewrite was asked for
  bool refused = false;            // asked, but a place could not take the new name: nothing was rewritten
  std::vector<std::string> notes;  // files of the project that could not be read
};

// A run that opens one form of a project alone (--each): the project, whose
// other forms and modules its code may name. "" when the forms' own project
// (or none) is meant.
void SetCodeProject(std::string project);
// The files the batch's earlier runs changed, by path: the project's files are
// read from them rather than from the disk, and an open form takes its code
// section from them, so that each run builds on what the runs before it did.
void UseEarlierRunsFiles(const std::vector<std::pair<std::string, std::string>>& files);

// Registers the journal's run hook (once is enough; again does no harm).
void InstallCodeRenames();
// Forgets everything of the last run and every module's bytes (a new world).
void ResetCodeRenames();

// After a run: the renames it made and the places in the code that use the old
// names; with `rewrite`, those places get the new names (every file or none).
CodeRenameReport CarryRenamesIntoCode(bool rewrite);

// A module (a .bas or .cls file of the project, or the project file itself,
// whose Startup names a form) whose bytes a rewrite changed,
// as loaded and as they stand now (after Undo Script they are equal again).
struct ModuleChange {
  std::string path, loaded, now;
};
std::vector<ModuleChange> ChangedModules();
// The modules are saved: what they hold now is what they were loaded as.
void MarkModulesSaved();
// Writes every changed module, all or none (each beside its file first, then
// renamed over it), and marks them saved; false with `why` when one cannot be.
bool SaveChangedModules(std::string& why);

// The designer's run has ended (a run started since the last call): carries its
// renames into the code when Options > Environment asks for it, and tells how
// many places name them, offering the list.
void OfferCodeRenames(std::uint32_t owner);  // the owner window of its message boxes

// "FILE:LINE:COLUMN: ..." as the batch prints a place.
std::string CodePlaceMessage(const CodePlace& place, bool asked);
// The action as the trace writes it: "reported", "rewritten", "left", "refused".
const char* CodePlaceAction(const CodePlace& place, bool asked);
