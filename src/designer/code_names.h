// The Basic code of a project (a form's code section, .bas and .cls modules)
// read by the language's own rules, and the places in it that name a control,
// a control array or a form by a name that a run changed.
//
// A rename in the designer does not reach the code: event procedures named
// after the old name stop receiving their events and references to it fail.
// The finder lists every such place and says for each whether it can be
// rewritten to the new name, or why it is left (a local declaration shadows
// the control) or refused (the new name is taken there, the line grows too long).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostapi/contract.h"

namespace designer {

// Bracketed names ([Old Name]) exist from the second generation of the
// language on; the first reads '[' as an error.
enum class CodeDialect : std::uint8_t { Brackets, NoBrackets };

// The longest physical line the code editor keeps.
inline constexpr std::size_t MaxCodeLineLength = 1023;

enum class CodeTokenKind : std::uint8_t {
  Name,       // a name as written: letters, digits and '_'; off/len cover it
  Bracketed,  // [a name]: off/len cover the brackets too
  String,     // "..." with "" inside
  Number,     // 12, 1.5E3, &H1F&, &O17
  Comment,    // ' or Rem up to the line end (and on over " _" continuations)
  Punct,      // any other character: . ! ( ) , = : and the rest
  End,        // the end of a statement: a line end that no " _" continues, or ':'
};

struct CodeToken {
  CodeTokenKind kind = CodeTokenKind::Punct;
  std::uint32_t off = 0;  // in the bytes given
  std::uint32_t len = 0;
  std::uint32_t line = 1;    // 1-based physical line of its first byte
  std::uint32_t column = 1;  // 1-based byte column
  // The name itself (without brackets) for Name and Bracketed.
  std::string_view Text(std::string_view bytes) const;
};

// The tokens of `bytes` from `start` on (a form's code begins after its
// description); lines are counted from the file's first byte.
std::vector<CodeToken> TokenizeCode(std::string_view bytes, std::size_t start, CodeDialect dialect,
                                    int codePage);

// One rename a run made in the designer.
struct CodeRename {
  enum class What : std::uint8_t { Control, Form } what = What::Control;
  std::string oldName, newName;
  // The form of the control (for a form: the form itself), before and after the run.
  std::string formOld, formNew;
  std::string fileClass;  // a control's class as the form file writes it ("VB.CommandButton")
};

// A file of code to look through.
struct CodeFile {
  std::string path;
  std::string_view bytes;  // the whole file
  std::size_t start = 0;   // where its code begins
  std::string ownForm;     // the form whose code this is (its name after the run); "" for a module
  CodeDialect dialect = CodeDialect::Brackets;
  int codePage = 1252;
};

enum class CodeAction : std::uint8_t {
  Rewrite,  // means the renamed control or form: the new name goes here
  Leave,    // a local, parameter or module-level declaration of the name shadows it here
  Refuse,   // means it, but the new name cannot go here (taken in this scope, line too long)
};

struct CodeUse {
  std::size_t off = 0, len = 0;  // the bytes replaced: the old name as written (without brackets)
  std::uint32_t line = 1, column = 1;
  CodeAction action = CodeAction::Rewrite;
  std::string replacement;  // the new name
  std::string what;         // what the place is, for a message: "event procedure cmdOK_Click", ...
  std::string why;          // Leave and Refuse: the reason
};

// Every place of `file` that names what `rename` renamed, in the order of the text.
std::vector<CodeUse> FindCodeUses(const CodeFile& file, const CodeRename& rename);

// The event names of a control class as a form file writes it; empty for a
// class it does not know (a custom control: every Sub Old_Word is taken as one).
const std::vector<std::string_view>& EventsOfClass(std::string_view fileClass);

// The bytes with every Rewrite use in place; Leave and Refuse uses are kept as
// written. Nothing is produced (false) when a use is refused, or when a changed
// line would grow beyond MaxCodeLineLength (its uses then become Refuse).
bool ApplyCodeUses(std::string_view bytes, std::vector<CodeUse>& uses, std::string& out);

// The lines of a project file that name a form by its name (Startup="frmMain",
// IconForm="frmMain"): the places of `rename`, a form's, as FindCodeUses gives
// places in code.
std::vector<CodeUse> FindProjectUses(const CodeFile& project, const CodeRename& rename);

// The files of code a project file lists beside its forms: .bas and .cls modules
// ("Module=Name; file.bas", "Class=Name; file.cls", or bare names in an old
// project, where the global module may end in .glb), by the names the project
// gives them.
std::vector<std::string> ProjectModules(std::string_view projectBytes);

// ---------------------------------------------------------------------------
// The open forms' code, as the designer keeps it.

// A form's file as loaded or last saved, with its code section as it stands now.
struct FormCode {
  std::string path;
  std::string bytes;
  std::size_t start = 0;  // where the code section begins (after the form's End line)
  int version = 2;        // the digit of VERSION
  bool text = true;       // false: a binary form of the oldest designer, whose code is no text
};
FormCode FormCodeOf(ControlRef form);
// Puts `code` in place of the form's code section; a save writes it, and the
// form counts as changed while it differs from the section loaded.
void SetFormCode(ControlRef form, std::string code);

// A form's controls by name, index and class (as the file writes it).
struct NamedControl {
  ControlRef ref = 0;
  std::string name;
  std::int16_t index = -1;
  std::string fileClass;
};
std::vector<NamedControl> ControlsOf(ControlRef form);

// The project file the forms were opened from; "" when none.
std::string ProjectPath();

}  // namespace designer
