// The command line. CLI11 is slow to compile, so it lives in this file alone.
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/cli_docs.h"
#include "app/interactive.h"
#include "app/runner.h"
#include "app/version.h"

namespace {
// Plain range messages: CLI11's own print the bounds of a double in full.
double ParsedNumber(const std::string& text, bool& ok) {
  // strtod leaves end on the first character it could not read. It also accepts "inf" and "nan",
  // so ok alone does not mean a finite number; the validators below must test that themselves.
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE from an
  // earlier call would refuse a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text has to be read: "12" leaves end on the closing zero, "12x" leaves it on the x
  // and fails. Empty text needs its own test, because end then already stands on the closing zero.
  // ERANGE refuses a number too large for a double, such as 1e999.
  ok = !text.empty() && end != nullptr && *end == '\0' && errno != ERANGE;
  return v;
}

// CLI11 takes an empty string from a validator as acceptance and anything else as the error
// message. The text comes by reference and could be rewritten here; it is left as typed.
const CLI::Validator WholeNumberFrom0(
    [](std::string& text) -> std::string {
      bool ok = false;
      const double v = ParsedNumber(text, ok);
      // The test is written as !(v >= 0) so that a NaN, for which every ordering comparison is
      // false, is refused too. Infinity falls to the upper bound, the largest 32-bit signed
      // integer. 2.5 fails because its floor is 2.
      if (!ok || !(v >= 0) || v > 2147483647.0 || v != std::floor(v))
        return "expected a whole number from 0 to 2147483647, not " + text;
      return {};
    },
    "COUNT");

const CLI::Validator SecondsAbove0(
    [](std::string& text) -> std::string {
      bool ok = false;
      const double v = ParsedNumber(text, ok);
      // "inf" parses without ERANGE, so finiteness is tested apart; that test also catches NaN.
      // 0.5 passes, 0 does not.
      if (!ok || !std::isfinite(v) || !(v > 0)) return "expected a number of seconds above 0, not " + text;
      return {};
    },
    "SECONDS");

const CLI::Validator SecondsFrom0(
    [](std::string& text) -> std::string {
      bool ok = false;
      const double v = ParsedNumber(text, ok);
      // Differs from SecondsAbove0 in admitting 0, which as a lock timeout means no waiting at
      // all.
      if (!ok || !std::isfinite(v) || !(v >= 0)) return "expected a number of seconds from 0 up, not " + text;
      return {};
    },
    "SECONDS");

// Printed below the options by the top level's --help. Docs() has no note for the top level, so
// Describe carries this same text into the manual, where the line breaks become spaces.
const char* const kNoCommand =
    "With no command, quilmark opens the forms (none: the sample project) in the designer with the\n"
    "script editor, on a page served on 127.0.0.1 only; it prints the page's address to open.";
// Used twice: at the head of the run command's --help footer, and through Docs() as that command's
// text in the manual.
const char* const kRunPromises =
    "Every input is read before any output is opened; an output never replaces an input, except --write,\n"
    "which replaces the forms themselves. The files of a batch are written all together or not at all.";

// The exit statuses of `quilmark run`, for its --help and the manual page.
const CliNote kRunExitStatuses[] = {
    {"0", "every run ended without an error and everything asked for was written"},
    {"1", "a script reported an error (nothing is written unless --keep-partial)"},
    {"2", "the command could not run, and nothing was written"},
    {"3", "stopped by --timeout or an interrupt (nothing is written unless --keep-partial)"},
    {"4", "--check: the script would change a form"},
    {"5", "a file could not be replaced after others were (stderr lists which files hold their new bytes)"},
};
// Keep this a full sentence: RunFooter puts it after a full stop, and Docs() sets it between two
// other sentences.
const char* const kRunExitNote = "With --keep-going, the highest status of the runs.";

// Builds the footer from the same status table the manual uses, so the two cannot disagree. The
// entries are joined as "0 every run ...;\n1 a script ...", and the full stop comes after the last
// one.
std::string RunFooter() {
  std::string s = std::string(kRunPromises) + "\nExit status: ";
  bool first = true;
  for (const CliNote& n : kRunExitStatuses) {
    s += (first ? "" : ";\n") + n.term + " " + n.text;
    first = false;
  }
  return s + ". " + kRunExitNote;
}

// What the manual page says besides the options.
CliDocs Docs() {
  CliDocs d;
  d.versionLine = QuilmarkVersionLine();
  // The term must equal the command's name. Describe then takes this text in place of the
  // command's footer, which keeps the status list out of the command's section; the manual prints
  // it under EXIT STATUS instead.
  d.about = {{"run", kRunPromises}};
  d.exitStatuses.assign(std::begin(kRunExitStatuses), std::end(kRunExitStatuses));
  d.exitNote = std::string("The statuses of quilmark run. ") + kRunExitNote +
               " With no command, quilmark ends with 0 when the designer is quit, and with 2 when it cannot "
               "start (a form that cannot be opened, a port that is taken).";
  // Written by hand, since CLI11 knows the options and not these variables. A change to what the
  // program reads from its environment has to be repeated here.
  d.environment = {
      {"QUILMARK_CONFIG_DIR",
       "The folder of quilmark.ini, where the editor keeps its settings and the recovery files of "
       "scripts that could not be saved; quilmark run never leaves a recovery file there."},
      {"XDG_CONFIG_HOME", "When QUILMARK_CONFIG_DIR is not set, the folder is $XDG_CONFIG_HOME/quilmark."},
      {"HOME", "When neither is set, the folder is $HOME/.config/quilmark."},
      {"QM_PAGE_TIMING",
       "Set, and not 0: the page's server writes to standard error, for every tree it sends, the time "
       "from the input it received to the tree sent."},
      {"QM_PLAIN_READING",
       "Set, and not 0: a run reads its script's text afresh at every step, keeping none of what it would "
       "otherwise remember of it for the run's length (slower; the reference that memory is checked "
       "against)."},
  };
  d.files = {
      {"share/doc/quilmark/",
       "Under the install prefix (/usr for the package, /usr/local from source): language.md, the "
       "reference of the script language; runner.md, all that quilmark run promises; version-defaults.md; "
       "page.md; ci.md, the check in CI and pre-commit hooks; install.md."},
      {"share/quilmark/examples/", "Under the install prefix: scripts worth starting from."},
  };
  // The term is the command and the text its explanation; ManualPage prints the explanation first.
  d.examples = {
      {"quilmark run --diff accelerators.qmk Form1.frm",
       "Show what a script would change in a form, writing nothing:"},
      {"quilmark run --write accelerators.qmk project.vbp", "Change every form of a project in place:"},
      {"quilmark run --check accelerators.qmk project.vbp",
       "Use a script as a linter in a CI job: list the forms it would change, and exit with 4 if there "
       "are any (docs/ci.md):"},
      {"quilmark run --each --keep-going --out fixed renumber_tabindex.qmk *.frm",
       "Run a script once for each form, going on past failures, and save the results into a folder:"},
      {"quilmark run --input '&OK' --input '&Cancel' --trace run.jsonl captions_from_input.qmk Form1.frm",
       "Answer the script's input boxes, one after the other, and keep every event of the run:"},
      {"quilmark project.vbp",
       "Open a project in the designer and the script editor, on a page in a browser:"},
  };
  // Looked up by command and name: "" is the top level, an argument goes by its bare name, an
  // option by its long name with the dashes. Renaming one in DefineCli without changing it here
  // raises no error; its kind just falls back to Any, for which the shells offer no files.
  d.kinds = {
      {"", "FORMS", ValueKind::Forms},     {"run", "SCRIPT", ValueKind::Script},
      {"run", "FORMS", ValueKind::Forms},  {"run", "--out", ValueKind::Folder},
      {"run", "--trace", ValueKind::File},
  };
  return d;
}

// The command line as parsed: what each front end is to do.
struct Cli {
  // CLI11 writes parsed values through references to the fields below, so this object has to stay
  // in place from DefineCli until the parsed values have been used.
  CLI::App app{"Quilmark: scripts that read and change the forms and controls of a forms designer."};
  InteractiveOptions io;
  // Kept apart from io and o because the top level's --codepage serves both front ends;
  // QuilmarkMain decides where it goes.
  int pageCodePage = 1252;
  RunOptions o;
  // Set by DefineCli. The subcommand belongs to app, so the pointer lives as long as app does.
  CLI::App* run = nullptr;
};

// Every option of the command. The manual page and the completions are
// written from what this defines, so an option added here is in all of them.
void DefineCli(Cli& cli) {
  CLI::App& app = cli.app;
  InteractiveOptions& io = cli.io;
  int& pageCodePage = cli.pageCodePage;
  RunOptions& o = cli.o;
  app.set_version_flag("--version", QuilmarkVersionLine());
  // From none to one command: none has to be accepted, as it selects the interactive front end.
  app.require_subcommand(0, 1);
  app.footer(kNoCommand);
  app.add_option("FORMS", io.forms,
                 "Form files, or one project file, to open in the designer, and a script (.qmk) to open in "
                 "the editor (no command).");
  app.add_option("--port", io.port, "The page's port on 127.0.0.1 (no command; default: any free port).")
      ->check(CLI::Range(0, 65535));

  // One check shared by both --codepage options. The completions read their list of values back
  // out of this check's description, so a code page added here is offered by the shells as well.
  const auto codePages =
      CLI::IsMember({932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258});
  app.add_option("--codepage", pageCodePage,
                 "The code page of the project's texts, for how the page shows them and what is typed (no "
                 "command; default 1252).")
      ->check(codePages);

  CLI::App* run = app.add_subcommand("run", "Run a script against forms, headless, as Execute Script would.");
  run->footer(RunFooter());
  run->add_option("SCRIPT", o.script, "The script file (fewer than 32000 bytes).")->required();
  run->add_option("FORMS", o.forms,
                  "Form files, or one project file (.mak, .vbp). None: the built-in sample project.");
  // Without allow_extra_args(false), an option that collects values would go on taking the words
  // after it: in "--answer ok a.qmk Form1.frm" the script and the form would be read as answers.
  // With it, one use takes one value, and the uses add up in order.
  run->add_option("--answer", o.answers,
                  "The button answering the next message box with more than one button "
                  "(ok, cancel, abort, retry, ignore, yes, no). Repeatable, used in order.")
      ->allow_extra_args(false)
      ->check(CLI::IsMember({"ok", "cancel", "abort", "retry", "ignore", "yes", "no"}));
  run->add_option("--input", o.inputs, "Text typed into the next InputBox. Repeatable, used in order.")
      ->allow_extra_args(false);
  run->add_option("--select", o.selects, "Select a control before the run: Form1!Text1 or Form1!Option1(2).")
      ->allow_extra_args(false);
  run->add_flag("--running", o.running, "The designer is running a program (scripts are refused).");
  run->add_option("--replay", o.replay, "After the run, choose Undo Script / Redo Script N times.")
      ->check(WholeNumberFrom0);
  run->add_flag("--each", o.each, "Run the script once for each form file, with only that form open.");
  run->add_option("--timeout", o.timeoutSeconds,
                  "Stop each run (its replays included) after this many seconds; exit status 3.")
      ->check(SecondsAbove0);
  run->add_flag("--write", o.write, "Save the changed forms back to their files.");
  run->add_option("--out", o.outDir, "Save every form into this folder instead of --write, with its .frx.");
  run->add_flag("--diff", o.diff, "Print a unified diff of each changed form file against the bytes loaded.");
  run->add_flag("--check", o.check,
                "Write nothing; print the forms the script would change, and exit 4 if there are any.");
  run->add_flag("--rename-code", o.renameCode,
                "Carry a rename into the code that names the control or form: the forms' code and the "
                "project's modules (the places are reported either way).");
  run->add_flag("--keep-going", o.keepGoing,
                "With --each: go on after a run that failed and past forms that cannot be opened.");
  run->add_flag("--keep-partial", o.keepPartial,
                "Save what a run had done when a script error, --timeout or an interrupt ended it.");
  run->add_flag("--force", o.force,
                "Replace read-only files too (a save refuses them otherwise, and writes nothing).");
  run->add_option("--lock-timeout", o.lockTimeoutSeconds,
                  "Wait at most this many seconds for another quilmark run to finish with a form "
                  "(default: as long as it takes).")
      ->check(SecondsFrom0);
  run->add_option("--trace", o.trace,
                  "Write every event of the run as JSON lines to FILE ('-': standard output).");
  run->add_option("--codepage", o.codePage,
                  "The code page of the forms' texts: how the trace and output show them, how --input is "
                  "typed, which letters names hold (932, 936, 949, 950, 1250-1258; default 1252).")
      ->check(codePages);
  // Handed back so that QuilmarkMain can ask whether the command was given and which of its
  // options were.
  cli.run = run;
}

}  // namespace

int QuilmarkMain(int argc, char** argv) {
  Cli cli;
  DefineCli(cli);
  CLI::App& app = cli.app;
  CLI::App* run = cli.run;
  InteractiveOptions& io = cli.io;
  RunOptions& o = cli.o;
  const int& pageCodePage = cli.pageCodePage;
  // For the build: the manual page and the completions, from the options above.
  std::string generate;
  // The empty group hides the option from --help, and Describe skips options without a group, so
  // it does not appear in the pages it generates either.
  app.add_option("--generate", generate)->group("")->check(CLI::IsMember({"man", "bash", "zsh"}));

  try {
    // CLI11 reports --help and --version by throwing too. Their exception types derive from
    // ParseError, so their handlers must stand before the general one; otherwise asking for help
    // would end with RunCannotRun.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints. CLI11's own exit code is dropped, so that a wrong command
    // line ends with the same status as other failures to start.
    app.exit(e);
    return RunCannotRun;
  }

  // Comes before the run command is looked at, so --generate wins when both are given. The
  // membership check has already refused other words, which leaves zsh for the last branch.
  if (!generate.empty()) {
    const CliDocs docs = Docs();
    const std::string text = generate == "man"    ? ManualPage(app, docs)
                             : generate == "bash" ? BashCompletion(app, docs)
                                                  : ZshCompletion(app, docs);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // stdout is buffered, so a full disk may show only at the flush; ferror catches a write that
    // failed earlier. Either way the build gets a failing status instead of a cut-off page.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : RunCannotRun;
  }
  if (run->parsed()) {
    // `quilmark --codepage 932 run ...` means the run's code page too.
    if (run->count("--codepage") == 0 && app.count("--codepage") > 0) o.codePage = pageCodePage;
    // The code page alone cannot tell a typed 1252 from the default 1252, so the choice itself is
    // recorded. With "--codepage 932 run --codepage 1252" the command's own 1252 stands.
    o.codePageGiven = run->count("--codepage") > 0 || app.count("--codepage") > 0;
    InstallInterruptHandler();
    return RunBatch(o, stdout, stderr);
  }
  // The top level's --codepage is bound to a separate integer and not to io, so it is handed over
  // here, before the interactive front end starts.
  UseCodePage(pageCodePage);
  return RunInteractive(io);
}
