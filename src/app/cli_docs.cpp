// The manual page and the completions, from the option table. Each reads the
// options through the same formatter --help uses: a tag in the manual is the
// name and value text --help prints, and a description is its description.
#include "app/cli_docs.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// An option or an argument, as the manual and the shells see it.
struct Arg {
  std::string tagName;  // "-h,--help", "SCRIPT": as --help prints it
  std::string tagOpts;  // " INT:{932,...}", " TEXT REQUIRED": what --help prints after it
  std::string description;
  std::string label;               // the argument's name, or the option's long name without dashes
  std::vector<std::string> names;  // "-h", "--help" (options only)
  // False for flags. The bash completion uses it to skip the word after the option, the zsh one to
  // write "=" and an action for the value.
  bool takesValue = false;
  bool repeats = false;
  bool required = false;
  // When not empty, these win over kind in both shells.
  std::vector<std::string> values;  // the values a check admits, when it lists them
  ValueKind kind = ValueKind::Any;
};

// One level of the command line, copied out of CLI11 by Describe. The manual and both completions
// are written from these copies; only the zsh writer goes back to CLI11, to recognise the help and
// version flags.
struct Command {
  std::string name;  // "" for the top level
  std::string description;
  std::string about;
  std::vector<Arg> arguments;
  std::vector<Arg> options;
};

// The values of a membership check, as its description lists them: "{a,b,c}".
std::vector<std::string> ListedValues(const std::string& typeName) {
  // "INT:{932,936}" gives "932" and "936"; a type name without braces gives an empty list. A value
  // that itself held a comma or a brace would be cut apart.
  std::vector<std::string> values;
  const std::size_t open = typeName.find('{');
  // When there is no opening brace, this search starts past the end and finds nothing, so the test
  // below covers both cases.
  const std::size_t close = typeName.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return values;
  std::string item;
  // The loop runs onto the closing brace itself, since that is what ends the last value.
  for (std::size_t i = open + 1; i <= close; ++i) {
    if (typeName[i] == ',' || i == close) {
      if (!item.empty()) values.push_back(item);
      item.clear();
    } else {
      item.push_back(typeName[i]);
    }
  }
  return values;
}

// Both command and name must match, so FORMS of the top level and FORMS of run are separate
// entries. The first match wins, and a name that is not listed gets Any.
ValueKind KindOf(const CliDocs& docs, const std::string& command, const std::string& name) {
  for (const CliValueKind& k : docs.kinds)
    if (k.command == command && k.name == name) return k.kind;
  return ValueKind::Any;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Command Describe(const CLI::App& app, const std::string& name, const CliDocs& docs) {
  // The functions that make an option's name, value text and description belong to CLI::Formatter
  // and not to the base class the app hands out. With a formatter of another kind, a default one
  // stands in.
  auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter());
  if (!formatter) formatter = std::make_shared<CLI::Formatter>();
  Command c;
  c.name = name;
  c.description = app.get_description();
  // The footer is the fallback; a note in docs.about whose term is this command's name replaces
  // it.
  c.about = Trimmed(app.get_footer());
  for (const CliNote& n : docs.about)
    if (n.term == name) c.about = n.text;
  // Options with an empty group are the hidden ones, such as --generate; they stay out of the
  // manual and the completions.
  for (const CLI::Option* opt :
       app.get_options([](const CLI::Option* o) { return !o->get_group().empty(); })) {
    Arg a;
    const bool positional = opt->get_positional();
    a.tagName = formatter->make_option_name(opt, positional);
    a.tagOpts = formatter->make_option_opts(opt);
    a.description = formatter->make_option_desc(opt);
    // Either number being zero marks a flag, which takes no word after it.
    a.takesValue = opt->get_type_size() != 0 && opt->get_expected_max() != 0;
    // CLI11 uses this maximum for an option that collects values without a bound, so reaching it
    // means the option may be given again.
    a.repeats = opt->get_expected_max() >= CLI::detail::expected_max_vector_size;
    a.required = opt->get_required();
    a.values = ListedValues(opt->get_type_name());
    if (positional) {
      // Arguments keep the order they were defined in; both completions count positions by that
      // order.
      a.label = opt->get_name(true, false);
      a.kind = KindOf(docs, name, a.label);
      c.arguments.push_back(std::move(a));
    } else {
      // Short names go in first, so names.back() is a long name whenever the option has one.
      // ZshOptionLines asks CLI11 about that last name.
      for (const std::string& s : opt->get_snames()) a.names.push_back("-" + s);
      for (const std::string& l : opt->get_lnames()) a.names.push_back("--" + l);
      a.label = opt->get_lnames().empty() ? opt->get_snames().front() : opt->get_lnames().front();
      // The dashes are put back because docs.kinds lists options as they are typed, for example
      // "--out".
      a.kind = KindOf(docs, name, "--" + a.label);
      c.options.push_back(std::move(a));
    }
  }
  return c;
}

// The top level first, then each command in the order it was added.
std::vector<Command> Commands(const CLI::App& app, const CliDocs& docs) {
  // The top level is always element 0. The writers rely on it: they take front() for the top and
  // start at 1 for the commands.
  std::vector<Command> commands{Describe(app, "", docs)};
  // The filter that accepts everything is needed: without one, CLI11 returns the subcommands met
  // while parsing, and here run has usually not been given.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    commands.push_back(Describe(*sub, sub->get_name(), docs));
  return commands;
}

// ---- the manual page ---------------------------------------------------------

// Text for roff: one line (prose is reflowed), every hyphen a minus (so that
// options copied from the page work), quotes kept straight.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\e"; break;
      case '-': out += "\\-"; break;
      case '\'': out += "\\(aq"; break;
      case '`': out += "\\(ga"; break;
      // A line break becomes one space, or nothing after a space or at the start, so "a\nb" gives
      // "a b". The result is thus a single line, which the callers need where they put it after a
      // request such as .B.
      case '\n':
        if (!out.empty() && out.back() != ' ') out += ' ';
        break;
      default:
        // A dot at the start of a line would be read as a roff request, and a space there would
        // force a break; \& prints nothing and shields both. Testing the start of the text is
        // enough, because no line break is ever written out.
        if (out.empty() && (c == '.' || c == ' ')) out += "\\&";
        out += c;
    }
  }
  return out;
}

std::string Synopsis(const Command& c) {
  // .B makes the rest of its own line bold, so the options and arguments go on the next line. For
  // run this gives "[OPTIONS] SCRIPT" and then FORMS in brackets, with "..." if it repeats.
  std::string s = ".B " + Roff(c.name.empty() ? "quilmark" : "quilmark " + c.name) + "\n[\\fIOPTIONS\\fR]";
  for (const Arg& a : c.arguments) {
    std::string arg = "\\fI" + Roff(a.label) + "\\fR" + (a.repeats ? "..." : "");
    s += " " + (a.required ? arg : "[" + arg + "]");
  }
  return s + "\n";
}

std::string Entries(const std::vector<Arg>& args) {
  std::string s;
  for (const Arg& a : args) {
    // .TP takes the next line as the tag and what follows as its indented text, so the tag has to
    // fit on one line.
    s += ".TP\n\\fB" + Roff(a.tagName) + "\\fR";
    if (!a.tagOpts.empty()) {
      // A long list of values may break after a comma (\: is a break point).
      std::string opts;
      // The break points are added after Roff has run, because Roff would turn their backslash
      // into a printed one. "{932,936}" becomes "{932,\:936}".
      for (char c : Roff(a.tagOpts)) opts += c == ',' ? std::string(",\\:") : std::string(1, c);
      s += "\\fI" + opts + "\\fR";
    }
    s += "\n" + Roff(a.description) + "\n";
  }
  return s;
}

std::string Notes(const std::vector<CliNote>& notes) {
  std::string s;
  for (const CliNote& n : notes) s += ".TP\n.B " + Roff(n.term) + "\n" + Roff(n.text) + "\n";
  return s;
}

// ---- the shells ------------------------------------------------------------

std::string Joined(const std::vector<std::string>& items, const char* between) {
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : between) + i;
  return s;
}

// A word for a single-quoted shell string.
std::string Quoted(std::string_view text) {
  std::string s = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string opened again: it's becomes 'it'\''s'.
  for (char c : text) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return s + "'";
}

std::string BashValues(const Arg& a) {
  // Gives one shell command that fills COMPREPLY from $cur, for use as the body of a case branch.
  // compgen -W splits its list at spaces, so a value must not contain one.
  if (!a.values.empty()) return "COMPREPLY=($(compgen -W " + Quoted(Joined(a.values, " ")) + " -- \"$cur\"))";
  switch (a.kind) {
    case ValueKind::Folder: return "_quilmark_folders";
    // The empty argument tells the helper to offer files of every extension.
    case ValueKind::File: return "_quilmark_files ''";
    case ValueKind::Script:
    case ValueKind::Forms: return "_quilmark_files " + Quoted(Joined(KindExtensions(a.kind), " "));
    case ValueKind::Any: break;
  }
  return "COMPREPLY=()";
}

std::string ZshAction(const Arg& a) {
  // Gives the action part of an _arguments spec; "(ok cancel)" is a plain list of words to choose
  // from.
  if (!a.values.empty()) return "(" + Joined(a.values, " ") + ")";
  switch (a.kind) {
    case ValueKind::Folder: return "_files -/";
    case ValueKind::File: return "_files";
    case ValueKind::Script:
    // (#i) ignores letter case and (-.) admits plain files, links to them included. For forms this
    // yields *.(#i)(frm|mak|vbp)(-.).
    case ValueKind::Forms: return "_files -g \"*.(#i)(" + Joined(KindExtensions(a.kind), "|") + ")(-.)\"";
    case ValueKind::Any: break;
  }
  // A single space is the action for a value that cannot be completed: zsh shows the message and
  // offers nothing. An empty action would not say that.
  return " ";
}

// A message of _arguments, between colons.
std::string ZshMessage(std::string_view text) {
  std::string s;
  for (char c : text) {
    // An unescaped colon would end the message early, and the rest of the text would be taken for
    // the action.
    if (c == '\\' || c == ':') s += '\\';
    s += c == '\n' ? ' ' : c;
  }
  return s;
}

// A description inside _arguments' brackets.
std::string ZshExplanation(std::string_view text) {
  std::string s;
  for (char c : text) {
    // A closing bracket in the text would end the explanation, so brackets are escaped as well.
    // The colon matters where this text follows a command's name in the list for _describe.
    if (c == '[' || c == ']' || c == '\\' || c == ':') s += '\\';
    if (c == '\n') c = ' ';
    s += c;
  }
  return s;
}

std::string ZshOptionLines(const Command& c, const CLI::App& app) {
  // The help and version flags are not marked in Command, so the matching CLI11 object is looked
  // up again; the empty name stands for app itself.
  const CLI::App* sub = c.name.empty() ? &app : app.get_subcommand(c.name);
  std::string s;
  for (const Arg& a : c.options) {
    const bool alone = sub->get_help_ptr() != nullptr && sub->get_help_ptr()->check_name(a.names.back());
    const bool version =
        sub->get_version_ptr() != nullptr && sub->get_version_ptr()->check_name(a.names.back());
    // "(- *)" stops zsh from offering anything else beside help or version. For other options with
    // two spellings, the list keeps the second from being offered once the first is typed.
    std::string exclusion = alone || version     ? "(- *)"
                            : a.names.size() > 1 ? "(" + Joined(a.names, " ") + ")"
                                                 : "";
    // Two spellings become {-h,--help}, which zsh must expand itself. That is why the names are
    // left unquoted below while the parts around them are quoted: '(- *)'{-h,--help}'[...]' turns
    // into two full specs with the same explanation.
    std::string names = a.names.size() > 1 ? "{" + Joined(a.names, ",") + "}" : a.names.front();
    std::string prefix = exclusion + (a.repeats ? "*" : "");
    // The "=" lets the value follow in the same word or in the next one, so both --port=80 and
    // --port 80 complete.
    std::string tail = (a.takesValue ? "=" : "") + std::string("[") + ZshExplanation(a.description) + "]";
    if (a.takesValue) tail += ":" + a.label + ":" + ZshAction(a);
    // The line ends in a backslash, so the caller has to write a further line of the same shell
    // command after the last option.
    s += "    " + (prefix.empty() ? "" : Quoted(prefix)) + (a.names.size() > 1 ? names : Quoted(names)) +
         Quoted(tail) + " \\\n";
  }
  return s;
}

std::string ZshArguments(const Command& c) {
  std::string s;
  int position = 1;
  for (const Arg& a : c.arguments) {
    // "1:" is the first argument, and "*:" stands for those left over. With SCRIPT followed by a
    // repeating FORMS, the lines start with '1: and '*:.
    const std::string where = a.repeats ? "*" : std::to_string(position++);
    s += "    " + Quoted(where + ":" + ZshMessage(a.description) + ":" + ZshAction(a)) + " \\\n";
  }
  return s;
}

}  // namespace

// Extensions are in lower case and without the dot: the bash helper lowers a file's extension
// before comparing, and the zsh pattern adds the dot and ignores case. An empty list means the
// kind has no extensions of its own.
std::vector<std::string> KindExtensions(ValueKind kind) {
  switch (kind) {
    case ValueKind::Script: return {"qmk"};
    case ValueKind::Forms: return {"frm", "mak", "vbp"};
    case ValueKind::Any:
    case ValueKind::File:
    case ValueKind::Folder: break;
  }
  return {};
}

std::string ManualPage(const CLI::App& app, const CliDocs& docs) {
  const std::vector<Command> commands = Commands(app, docs);
  const Command& top = commands.front();
  std::string summary = top.description;
  // The NAME section wants a short phrase, so "Quilmark: scripts that ... designer." loses the
  // part up to the colon and its full stop.
  if (const std::size_t colon = summary.find(": "); colon != std::string::npos) summary.erase(0, colon + 2);
  if (!summary.empty() && summary.back() == '.') summary.pop_back();

  std::string m = ".\\\" Generated from the options of quilmark at build time; not to be edited.\n";
  // The date field is left empty, so the page does not change with the day it is built.
  m += ".TH QUILMARK 1 \"\" \"" + Roff(docs.versionLine) + "\" \"User Commands\"\n";
  m += ".SH NAME\nquilmark \\- " + Roff(summary) + "\n";
  m += ".SH SYNOPSIS\n";
  // Without .br before the later commands, roff would run their synopses into one paragraph with
  // the first.
  for (std::size_t i = 0; i < commands.size(); ++i) m += (i > 0 ? ".br\n" : "") + Synopsis(commands[i]);
  m += ".SH DESCRIPTION\n" + Roff(top.description) + "\n";
  if (!top.about.empty()) m += ".PP\n" + Roff(top.about) + "\n";
  if (!top.arguments.empty()) m += ".SS Arguments\n" + Entries(top.arguments);
  if (!top.options.empty()) m += ".SS Options\n" + Entries(top.options);
  if (commands.size() > 1) {
    m += ".SH COMMANDS\n";
    for (std::size_t i = 1; i < commands.size(); ++i) {
      const Command& c = commands[i];
      m += ".SS \"quilmark " + Roff(c.name) + "\"\n" + Roff(c.description) + "\n";
      if (!c.about.empty()) m += ".PP\n" + Roff(c.about) + "\n";
      m += Entries(c.arguments) + Entries(c.options);
    }
  }
  if (!docs.exitStatuses.empty()) {
    m += ".SH \"EXIT STATUS\"\n" + Notes(docs.exitStatuses);
    if (!docs.exitNote.empty()) m += ".PP\n" + Roff(docs.exitNote) + "\n";
  }
  if (!docs.environment.empty()) m += ".SH ENVIRONMENT\n" + Notes(docs.environment);
  if (!docs.files.empty()) m += ".SH FILES\n" + Notes(docs.files);
  if (!docs.examples.empty()) {
    m += ".SH EXAMPLES\n";
    // The explanation comes first as prose, then the command between .nf and .fi, so that it is
    // not refilled with other text.
    for (const CliNote& e : docs.examples)
      m += ".PP\n" + Roff(e.text) + "\n.PP\n.RS\n.nf\n" + Roff(e.term) + "\n.fi\n.RE\n";
  }
  return m;
}

std::string BashCompletion(const CLI::App& app, const CliDocs& docs) {
  // The script works in steps: it walks the words before the cursor to find the command (cmd), an
  // option still waiting for its value (want) and the number of arguments so far (n). Then it
  // completes that value, or else option names after a dash, or else the argument at position n.
  // The generated branches below fill in the case statements of these steps.
  const std::vector<Command> commands = Commands(app, docs);
  std::string s =
      "# bash completion for quilmark, generated from its options at build time; not to be edited.\n"
      "\n"
      "# Files of the kinds named (in any letter case; none named: any file) and folders to go into.\n"
      "_quilmark_files() {\n"
      "  local IFS=$'\\n' f e\n"
      "  COMPREPLY=()\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  for f in $(compgen -f -- \"$cur\"); do\n"
      "    if [[ -d $f || -z $1 ]]; then\n"
      "      COMPREPLY+=(\"$f\")\n"
      "    elif [[ $f == *.* ]]; then\n"
      "      e=${f##*.}\n"
      "      if [[ \" $1 \" == *\" ${e,,} \"* ]]; then COMPREPLY+=(\"$f\"); fi\n"
      "    fi\n"
      "  done\n"
      "}\n"
      "\n"
      "_quilmark_folders() {\n"
      "  local IFS=$'\\n'\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  COMPREPLY=($(compgen -d -- \"$cur\"))\n"
      "}\n"
      "\n"
      "_quilmark() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} cmd= want= n=0 i w\n"
      "  # The words before the cursor: the command, the options waiting for a value, the\n"
      "  # arguments given. bash splits --codepage=932 into \"--codepage\" \"=\" \"932\".\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    w=${COMP_WORDS[i]}\n"
      "    if [[ -n $want ]]; then\n"
      "      [[ $w == = ]] || want=\n"
      "      continue\n"
      "    fi\n"
      "    case \"$cmd $w\" in\n";
  // The case looks at "$cmd $w". Before a command is found cmd is empty, so the key is " run";
  // after it the same word reads "run run" and counts as an argument. n starts again at 0, since
  // the arguments are counted per command.
  for (std::size_t i = 1; i < commands.size(); ++i)
    s += "    " + Quoted(" " + commands[i].name) + ") cmd=" + Quoted(commands[i].name) +
         "; n=0; continue ;;\n";
  // Keys such as "run --out" put the option in want, and the walk then skips its value. Otherwise
  // the folder in "run --out fixed a.qmk" would be counted as the script.
  for (const Command& c : commands) {
    std::vector<std::string> valued;
    for (const Arg& a : c.options)
      if (a.takesValue)
        for (const std::string& n : a.names) valued.push_back(Quoted(c.name + " " + n));
    // A command without such options must write nothing, as a branch with no pattern is a syntax
    // error in bash.
    if (!valued.empty()) s += "    " + Joined(valued, " | ") + ") want=$w; continue ;;\n";
  }
  // Catches the remaining words that start with a dash, the flags, without counting them. It must
  // come after the branches above, because the first matching pattern wins. Further down, a cursor
  // word that is just "=" is emptied, so --codepage= offers the whole list of values.
  s += "    *\" -\"*) continue ;;\n"
       "    esac\n"
       "    n=$((n + 1))\n"
       "  done\n"
       "  if [[ -n $want ]]; then\n"
       "    [[ $cur == = ]] && cur=\n"
       "    case \"$cmd $want\" in\n";
  for (const Command& c : commands)
    for (const Arg& a : c.options) {
      if (!a.takesValue) continue;
      std::vector<std::string> keys;
      for (const std::string& n : a.names) keys.push_back(Quoted(c.name + " " + n));
      s += "    " + Joined(keys, " | ") + ") " + BashValues(a) + " ;;\n";
    }
  s += "    esac\n"
       "    return 0\n"
       "  fi\n"
       "  if [[ $cur == -* ]]; then\n"
       "    case $cmd in\n";
  // The branch for the top level has the pattern '', which matches while no command has been
  // typed.
  for (const Command& c : commands) {
    std::vector<std::string> names;
    for (const Arg& a : c.options) names.insert(names.end(), a.names.begin(), a.names.end());
    s += "    " + Quoted(c.name) + ") COMPREPLY=($(compgen -W " + Quoted(Joined(names, " ")) +
         " -- \"$cur\")) ;;\n";
  }
  s += "    esac\n"
       "    return 0\n"
       "  fi\n"
       "  case $cmd in\n";
  for (const Command& c : commands) {
    s += "  " + Quoted(c.name) + ")\n    case $n in\n";
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
      const Arg& a = c.arguments[i];
      // The pattern is the argument's position, or * for one that repeats. For run, n = 0 offers
      // scripts and a repeating FORMS takes the positions after it.
      s += "    " + (a.repeats ? std::string("*") : std::to_string(i)) + ") " + BashValues(a) + " ;;\n";
      // A branch after * could not be reached.
      if (a.repeats) break;
    }
    // Without a repeating argument there is no * branch yet, so one is added that offers nothing
    // past the last argument.
    if (c.arguments.empty() || !c.arguments.back().repeats) s += "    *) COMPREPLY=() ;;\n";
    s += "    esac\n";
    // Commands are offered for the first word only, beside the form files. They are appended with
    // += after the inner case, whose branches assign COMPREPLY and would wipe them out.
    if (c.name.empty() && commands.size() > 1) {
      std::vector<std::string> names;
      for (std::size_t i = 1; i < commands.size(); ++i) names.push_back(commands[i].name);
      s += "    if ((n == 0)); then COMPREPLY+=($(compgen -W " + Quoted(Joined(names, " ")) +
           " -- \"$cur\")); fi\n";
    }
    s += "    ;;\n";
  }
  s += "  esac\n"
       "  return 0\n"
       "}\n"
       "complete -F _quilmark quilmark\n";
  return s;
}

std::string ZshCompletion(const CLI::App& app, const CliDocs& docs) {
  const std::vector<Command> commands = Commands(app, docs);
  const Command& top = commands.front();
  // The outer _arguments call sends the first word to the state "first" and the words after it to
  // "rest". ret starts at 1 and drops to 0 once something has been offered, which tells zsh
  // whether the completion succeeded.
  std::string s =
      "#compdef quilmark\n"
      "# zsh completion for quilmark, generated from its options at build time; not to be edited.\n"
      "\n"
      "_quilmark() {\n"
      "  local curcontext=$curcontext state line ret=1\n"
      "  typeset -A opt_args\n"
      "  _arguments -C \\\n" +
      ZshOptionLines(top, app) +
      "    '1: :->first' \\\n"
      "    '*:: :->rest' && ret=0\n"
      "  case $state in\n"
      "  first)\n"
      "    local -a commands=(\n";
  // _describe splits an entry at its first plain colon into name and description, so colons inside
  // the description are escaped.
  for (std::size_t i = 1; i < commands.size(); ++i)
    s += "      " + Quoted(commands[i].name + ":" + ZshExplanation(commands[i].description)) + "\n";
  s += "    )\n    _alternative 'commands:command:_describe -t commands command commands'";
  // The first word may be a command or a form file, so the files are added as a second choice of
  // _alternative.
  if (!top.arguments.empty())
    s += " " + Quoted("files:" + ZshExplanation(top.arguments.front().label) + ":" +
                      ZshAction(top.arguments.front()));
  s += " && ret=0\n"
       "    ;;\n"
       "  rest)\n"
       "    case $words[1] in\n";
  for (std::size_t i = 1; i < commands.size(); ++i) {
    const Command& c = commands[i];
    // The command gets its own context name, so that zsh styles can be set for it alone. The lines
    // of both helpers end in a backslash, and "&& ret=0" closes the command they continue.
    s += "    " + c.name + ")\n      curcontext=\"${curcontext%:*:*}:quilmark-" + c.name +
         ":\"\n      _arguments \\\n" + ZshOptionLines(c, app) + ZshArguments(c) +
         "        && ret=0\n      ;;\n";
  }
  s += "    *)\n      ";
  // Reached when the first word is not a command, hence a form file: if the top level's last
  // argument repeats, more files are offered, otherwise a message says there is nothing more to
  // give.
  const Arg* forms = top.arguments.empty() ? nullptr : &top.arguments.back();
  s += forms != nullptr && forms->repeats ? ZshAction(*forms) + " && ret=0"
                                          : std::string("_message 'no more arguments'");
  s += "\n      ;;\n"
       "    esac\n"
       "    ;;\n"
       "  esac\n"
       "  return ret\n"
       "}\n"
       "\n"
       "_quilmark \"$@\"\n";
  return s;
}
