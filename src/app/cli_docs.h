// The manual page and the shell completions of the command, written from the
// same CLI11 option table that --help prints, so that none of them can name an
// option, a value or a description the others do not.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

// What a value of an option or an argument is, for the shells to offer.
enum class ValueKind { Any, File, Folder, Script, Forms };

struct CliNote {
  std::string term;
  std::string text;
};

// Where an option's value is a file or a folder: `command` is "" for the
// top level, `name` an option's long name or an argument's name.
struct CliValueKind {
  std::string command;
  std::string name;
  ValueKind kind;
};

// What the manual says besides the options.
struct CliDocs {
  // The prose of each command ("" is the top level) in place of its --help footer.
  std::vector<CliNote> about;
  std::vector<CliNote> exitStatuses;
  std::string exitNote;
  std::vector<CliNote> environment;
  std::vector<CliNote> files;
  // term: the command line; text: what it does.
  std::vector<CliNote> examples;
  std::vector<CliValueKind> kinds;
  std::string versionLine;
};

// The options of `app` a user sees (hidden ones, in group "", are left out).
std::string ManualPage(const CLI::App& app, const CliDocs& docs);
std::string BashCompletion(const CLI::App& app, const CliDocs& docs);
std::string ZshCompletion(const CLI::App& app, const CliDocs& docs);

// The extensions of the files of a kind, in lower case ("" for none).
std::vector<std::string> KindExtensions(ValueKind kind);
