/*
 * Compares the form and control names held at the start of a run with the names after it, and
 * looks for the old ones in the project's code. OnJournal drives the cycle: a starting run
 * snapshots the names, and Undo or Redo swaps the recorded edits. CarryRenamesIntoCode joins the
 * two halves: RenamesOfRun works out what was renamed, SourcesOfProject gathers the code to
 * search. Both draw on the one State behind S(), so a run has to start before there is anything to
 * carry. Form edits go straight into the designer, while module edits stay in memory until
 * SaveChangedModules writes them.
 */
#include "app/code_renames.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "app/designer_window.h"
#include "common/file.h"
#include "common/text.h"
#include "designer/designer.h"
#include "designer/form_file.h"
#include "designer/form_reader.h"
#include "platform/platform.h"
#include "undo/journal.h"

namespace {

namespace fs = std::filesystem;

// The names at the start of the run, form by form.
struct FormNames {
  // The ref, not the name, ties this snapshot to the form after the run, since the name is what
  // may have changed.
  ControlRef form = 0;
  std::string name;
  std::vector<designer::NamedControl> controls;
};

// A code edit of the last run: a form's code section, or a module's whole bytes.
struct CodeEdit {
  // Decides how Swap puts the bytes back: a form's go through SetFormCode, a module's into
  // State::modules under `path`.
  ControlRef form = 0;  // 0: a module
  std::string path;
  std::string before, after;
};

// The bytes of one file that is not an open form: a module, the later designers' project file or
// an unopened form. A rewrite touches only `now`; while `loaded` differs from it, the file counts
// as changed and waits to be saved. Both empty means not read yet.
struct Module {
  std::string loaded, now;
};

struct State {
  std::string project;                         // SetCodeProject
  std::map<std::string, std::string> earlier;  // UseEarlierRunsFiles
  // Filled by Remember and compared by RenamesOfRun; meaningful only while haveBefore is set.
  std::vector<FormNames> before;
  bool haveBefore = false;
  // Cleared when the next run starts, so Undo and Redo reach only the edits of the latest run.
  std::vector<CodeEdit> edits;
  std::map<std::string, Module> modules;  // by path, once read
};

State& S() {
  // Built on first use, so callers need no set-up step, and kept until ResetCodeRenames replaces
  // it.
  static State state;
  return state;
}

// Names match without regard to letter case, in the designer's code page. A change from cmdok to
// cmdOK is therefore no rename here, and code spelled either way is left alone.
bool SameName(std::string_view a, std::string_view b) {
  return common::EqualsCodePageNoCase(a, b, designer::CodePage());
}

// Must run before the script changes a name: taken later, the snapshot would already hold the new
// names and RenamesOfRun would find nothing.
void Remember() {
  State& s = S();
  s.before.clear();
  s.edits.clear();
  for (ControlRef f : designer::Forms())
    s.before.push_back({f, designer::PathOf(f), designer::ControlsOf(f)});
  s.haveBefore = true;
}

// Each edit holds the full bytes of both sides, so nothing is recomputed, and Undo and Redo can
// alternate as often as wanted while the list of edits stays.
void Swap(bool undone) {
  State& s = S();
  for (const CodeEdit& e : s.edits) {
    const std::string& bytes = undone ? e.before : e.after;
    if (e.form != 0) {
      designer::SetFormCode(e.form, bytes);
    } else if (auto at = s.modules.find(e.path); at != s.modules.end()) {
      // Only memory changes here. If the module was saved in between, `now` differs from `loaded`
      // again and ChangedModules lists it anew.
      at->second.now = bytes;
    }
  }
}

void OnJournal(JournalMoment moment) {
  switch (moment) {
    case JournalMoment::RunStarted: Remember(); break;
    case JournalMoment::Undone: Swap(true); break;
    case JournalMoment::Redone: Swap(false); break;
  }
}

// A rename of the run, with what the old name stood for.
struct Renamed {
  designer::CodeRename rename;
  std::string subject;
  std::string several;  // the controls of the old name took different names: "a, b" (no rewrite)
};

// Yields one entry per old name, not per control, because code refers to a control array by one
// shared name. For each form that still exists, the form's own rename comes first, then those of
// its controls.
std::vector<Renamed> RenamesOfRun() {
  std::vector<Renamed> out;
  for (const FormNames& was : S().before) {
    const std::string now = designer::PathOf(was.form);
    if (now.empty()) continue;  // the form is gone
    if (!SameName(was.name, now)) {
      Renamed r;
      r.rename.what = designer::CodeRename::What::Form;
      r.rename.oldName = r.rename.formOld = was.name;
      r.rename.newName = r.rename.formNew = now;
      r.subject = "form " + was.name;
      out.push_back(std::move(r));
    }
    const std::vector<designer::NamedControl> controls = designer::ControlsOf(was.form);
    std::map<ControlRef, const designer::NamedControl*> byRef;
    for (const auto& c : controls) byRef[c.ref] = &c;
    std::vector<std::string> done;
    // Two controls that exchange names, A to B and B to A, give no rename: each old name still
    // belongs to a control of the form.
    for (const designer::NamedControl& c : was.controls) {
      // Members of a control array repeat the name in the snapshot. The first one handles the
      // whole group, and the rest are skipped here.
      if (std::any_of(done.begin(), done.end(), [&](const std::string& d) { return SameName(d, c.name); }))
        continue;
      done.push_back(c.name);
      // The old name still names a control of the form: the code that uses it still works.
      if (std::any_of(controls.begin(), controls.end(),
                      [&](const designer::NamedControl& n) { return SameName(n.name, c.name); }))
        continue;
      std::vector<std::string> newNames;
      std::string fileClass;
      bool array = false;
      // Gathers the distinct new names of the controls that shared the old one. If cmd(0) and
      // cmd(1) both became btn, the list is just "btn" and the code can follow; if they became a
      // and b, it holds two names and no single replacement exists.
      for (const designer::NamedControl& m : was.controls) {
        if (!SameName(m.name, c.name)) continue;
        array = array || m.index >= 0;
        // Matching by ref finds the same control under its new name; a ref that is gone means the
        // run deleted it.
        const auto at = byRef.find(m.ref);
        if (at == byRef.end()) continue;  // deleted
        if (fileClass.empty()) fileClass = m.fileClass;
        if (std::none_of(newNames.begin(), newNames.end(),
                         [&](const std::string& n) { return n == at->second->name; }))
          newNames.push_back(at->second->name);
      }
      // Every control of that name was deleted, so there is no new name to carry.
      if (newNames.empty()) continue;
      Renamed r;
      r.rename.what = designer::CodeRename::What::Control;
      r.rename.oldName = c.name;
      r.rename.newName = newNames[0];
      r.rename.formOld = was.name;
      r.rename.formNew = now;
      r.rename.fileClass = fileClass;
      // Joins the form's current name to the control's old one: cmdOK on Form1, itself renamed to
      // Main, reads "control Main!cmdOK".
      r.subject = (array ? "control array " : "control ") + now + "!" + c.name;
      // Stays empty for a single new name. For a, b and c, the first pass gives "a, b" and the
      // second appends ", c".
      for (std::size_t k = 1; k < newNames.size(); ++k)
        r.several += (k == 1 ? newNames[0] : "") + ", " + newNames[k];
      out.push_back(std::move(r));
    }
  }
  return out;
}

// A file of code the run looks through.
struct Source {
  ControlRef form = 0;  // 0: a module
  designer::CodeFile file;
  std::string bytes;
  bool project = false;  // the project file, whose Startup and IconForm lines name forms
};

bool LooksBinary(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

// Collects the open forms, then the project file, its modules and its unopened forms. A file that
// cannot be read leaves a note and is passed over; if that is the project file itself, the open
// forms alone are returned.
std::vector<Source> SourcesOfProject(std::vector<std::string>& notes) {
  std::vector<Source> out;
  for (ControlRef f : designer::Forms()) {
    designer::FormCode code = designer::FormCodeOf(f);
    if (!code.text) continue;
    Source s;
    s.form = f;
    s.bytes = std::move(code.bytes);
    s.file.path = code.path;
    s.file.start = code.start;
    s.file.ownForm = designer::PathOf(f);
    s.file.dialect = code.version >= 4 ? designer::CodeDialect::Brackets : designer::CodeDialect::NoBrackets;
    s.file.codePage = designer::CodePage();
    out.push_back(std::move(s));
  }
  // The designer's own project takes precedence; the one given to SetCodeProject serves only when
  // the designer has none.
  const std::string project = designer::ProjectPath().empty() ? S().project : designer::ProjectPath();
  if (project.empty()) return out;
  std::string bytes, why;
  if (!common::ReadWholeFile(project, bytes, why)) {
    notes.push_back(project + ": cannot be read again for its modules: " + why);
    return out;
  }
  const bool old =
      project.size() > 4 && common::EqualsAsciiNoCase(project.substr(project.size() - 4), ".mak");
  const std::string dir = fs::path(project).parent_path().string();
  // The later designers' project names its startup form and icon form by name.
  if (!old) {
    Module& m = S().modules[project];
    // Reads once per world: later runs find the bytes here, including earlier rewrites not yet
    // saved. Bytes from the batch's earlier runs are preferred to those on disk.
    if (m.loaded.empty() && m.now.empty()) {
      const auto e = S().earlier.find(project);
      m.loaded = e != S().earlier.end() ? e->second : bytes;
      m.now = m.loaded;
    }
    if (!LooksBinary(m.now)) {
      Source s;
      s.bytes = m.now;
      s.file.path = project;
      s.file.codePage = designer::CodePage();
      s.project = true;
      out.push_back(std::move(s));
    }
  }
  for (std::string name : designer::ProjectModules(bytes)) {
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string path = designer::ResolveCaseInsensitive(dir, name);
    // With no match on disk the plain joined path is used, so the read below fails and its reason
    // lands in the notes.
    if (path.empty()) path = (fs::path(dir) / name).string();
    Module& m = S().modules[path];
    if (m.loaded.empty() && m.now.empty()) {
      if (const auto e = S().earlier.find(path); e != S().earlier.end()) {
        m.loaded = e->second;
      } else if (!common::ReadWholeFile(path, m.loaded, why)) {
        // The lookup above already created the entry; erasing it keeps the map to files that were
        // really read.
        S().modules.erase(path);
        notes.push_back(project + ": the module " + name + " cannot be read: " + why);
        continue;
      }
      m.now = m.loaded;
    }
    if (LooksBinary(m.now)) continue;  // saved in the binary form: no text to read
    Source s;
    s.bytes = m.now;
    s.file.path = path;
    s.file.dialect = old ? designer::CodeDialect::NoBrackets : designer::CodeDialect::Brackets;
    s.file.codePage = designer::CodePage();
    out.push_back(std::move(s));
  }
  // The project's forms that the run has not opened: their code sections, as modules are read.
  std::vector<std::string> open;
  // Open forms were added from the designer's memory above; reading their files as well would
  // report each place twice.
  for (ControlRef f : designer::Forms()) open.push_back(designer::FormFilePath(f));
  for (const designer::ProjectForm& listed : designer::ListProjectForms(project)) {
    if (!listed.missing.empty()) continue;
    if (std::any_of(open.begin(), open.end(),
                    [&](const std::string& p) { return designer::IsSameFile(p, listed.path); }))
      continue;
    Module& m = S().modules[listed.path];
    if (m.loaded.empty() && m.now.empty()) {
      if (const auto e = S().earlier.find(listed.path); e != S().earlier.end()) {
        m.loaded = e->second;
      } else if (!common::ReadWholeFile(listed.path, m.loaded, why)) {
        S().modules.erase(listed.path);
        notes.push_back(project + ": the form " + listed.path + " cannot be read for its code: " + why);
        continue;
      }
      m.now = m.loaded;
    }
    if (m.now.size() >= 2 && static_cast<unsigned char>(m.now[1]) == 0xCC) continue;  // binary: no text
    const designer::FormText text = designer::ReadFormText(m.now, designer::CodePage());
    Source s;
    // Starts at the end of the file and moves to the first attribute or code line found. A form
    // with neither keeps the end as its start and is dropped by the check after the loop.
    s.file.start = m.now.size();
    for (const designer::TextItem& item : text.items) {
      if (item.kind == designer::TextItemKind::Begin && item.depth == 0 && s.file.ownForm.empty())
        s.file.ownForm = std::string(item.value);
      if (item.kind == designer::TextItemKind::Attribute || item.kind == designer::TextItemKind::Code) {
        s.file.start = item.off;
        break;
      }
    }
    if (!text.ok || s.file.start >= m.now.size()) continue;
    s.bytes = m.now;
    s.file.path = listed.path;
    s.file.dialect = text.version >= 4 ? designer::CodeDialect::Brackets : designer::CodeDialect::NoBrackets;
    s.file.codePage = designer::CodePage();
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

void InstallCodeRenames() { SetJournalRunHook(&OnJournal); }

void SetCodeProject(std::string project) { S().project = std::move(project); }

void UseEarlierRunsFiles(const std::vector<std::pair<std::string, std::string>>& files) {
  S().earlier.clear();
  for (const auto& [path, bytes] : files) S().earlier[path] = bytes;
  // An open form an earlier run rewrote the code of (it was not open then) takes that code.
  for (ControlRef f : designer::Forms()) {
    const auto e = S().earlier.find(designer::FormFilePath(f));
    if (e == S().earlier.end()) continue;
    const designer::FormCode code = designer::FormCodeOf(f);
    // The earlier file must begin with exactly the bytes that precede this form's code. With a
    // start of 1200, the first 1200 bytes are compared and only those from 1200 on are handed
    // over; otherwise the form keeps its code.
    if (code.text && e->second.size() >= code.start &&
        e->second.compare(0, code.start, code.bytes, 0, code.start) == 0)
      designer::SetFormCode(f, e->second.substr(code.start));
  }
}

// Drops the project, the earlier files and unsaved module bytes too. The journal hook stays
// registered, so the next run is still remembered.
void ResetCodeRenames() { S() = State{}; }

CodeRenameReport CarryRenamesIntoCode(bool rewrite) {
  CodeRenameReport report;
  report.asked = rewrite;
  if (!S().haveBefore) return report;
  // The snapshot is used up: a second call before another run starts returns an empty report
  // instead of listing the same renames again.
  S().haveBefore = false;
  const std::vector<Renamed> renames = RenamesOfRun();
  if (renames.empty()) return report;
  std::vector<Source> sources = SourcesOfProject(report.notes);
  std::vector<std::vector<designer::CodeUse>> uses(sources.size());
  std::vector<std::vector<const Renamed*>> whose(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i].file.bytes = sources[i].bytes;
    for (const Renamed& r : renames) {
      for (designer::CodeUse& u : sources[i].project ? designer::FindProjectUses(sources[i].file, r.rename)
                                                     : designer::FindCodeUses(sources[i].file, r.rename)) {
        // Only would-be rewrites are turned into Leave; a refusal keeps its action and reason.
        if (!r.several.empty() && u.action == designer::CodeAction::Rewrite) {
          u.action = designer::CodeAction::Leave;
          u.why = "stands for controls that took several names: " + r.several;
        }
        uses[i].push_back(std::move(u));
        // Runs parallel to `uses`, index by index, and points into `renames`, which therefore must
        // not change before the report is built.
        whose[i].push_back(&r);
      }
    }
  }
  // The rewrite: every file's new bytes first, and only when every one of them can be made.
  std::vector<std::optional<std::string>> rewritten(sources.size());
  if (rewrite) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (std::none_of(uses[i].begin(), uses[i].end(),
                       [](const designer::CodeUse& u) { return u.action != designer::CodeAction::Leave; }))
        continue;
      std::string out;
      if (designer::ApplyCodeUses(sources[i].bytes, uses[i], out))
        rewritten[i] = std::move(out);
      else
        report.refused = true;
    }
    // No form or module has been touched up to here, so one refused file leaves the whole project
    // as it was.
    if (!report.refused) {
      for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!rewritten[i] || *rewritten[i] == sources[i].bytes) continue;
        const Source& src = sources[i];
        CodeEdit e;
        e.form = src.form;
        e.path = src.file.path;
        if (src.form != 0) {
          // Only the code section is kept for a form, since SetFormCode takes just that: with a
          // start of 1200, both sides begin at byte 1200.
          e.before = src.bytes.substr(src.file.start);
          e.after = rewritten[i]->substr(src.file.start);
          designer::SetFormCode(src.form, e.after);
        } else {
          e.before = src.bytes;
          e.after = *rewritten[i];
          S().modules[src.file.path].now = e.after;
        }
        S().edits.push_back(std::move(e));
      }
    }
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // In the order of the text, whatever rename each place is of.
    std::vector<std::size_t> order(uses[i].size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Places were gathered rename by rename, so their offsets are mixed. Sorting indexes keeps
    // `uses` and `whose` aligned, and the stable sort leaves places at the same offset in the
    // order of their renames.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return uses[i][a].off < uses[i][b].off; });
    for (const std::size_t k : order) {
      const designer::CodeUse& u = uses[i][k];
      CodePlace p;
      p.file = sources[i].file.path;
      p.line = u.line;
      p.column = u.column;
      p.what = u.what;
      p.subject = whose[i][k]->subject;
      p.oldName = whose[i][k]->rename.oldName;
      p.newName = whose[i][k]->rename.newName;
      p.action = u.action;
      p.why = u.why;
      p.rewritten = rewrite && !report.refused && u.action == designer::CodeAction::Rewrite;
      report.places.push_back(std::move(p));
    }
  }
  return report;
}

std::vector<ModuleChange> ChangedModules() {
  std::vector<ModuleChange> out;
  for (const auto& [path, m] : S().modules)
    if (m.now != m.loaded) out.push_back({path, m.loaded, m.now});
  return out;
}

void MarkModulesSaved() {
  for (auto& [path, m] : S().modules) m.loaded = m.now;
}

const char* CodePlaceAction(const CodePlace& p, bool asked) {
  switch (p.action) {
    case designer::CodeAction::Leave: return "left";
    case designer::CodeAction::Refuse: return "refused";
    case designer::CodeAction::Rewrite: break;
  }
  if (!asked) return "reported";
  // "not-rewritten" is a place that could have taken the new name but was held back by a refusal
  // elsewhere.
  return p.rewritten ? "rewritten" : "not-rewritten";
}

std::string CodePlaceMessage(const CodePlace& p, bool asked) {
  std::string m =
      p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + p.what + " ";
  switch (p.action) {
    case designer::CodeAction::Leave: return m + "is left as it is: it " + p.why;
    case designer::CodeAction::Refuse:
      return m + "cannot take the new name " + p.newName + " of " + p.subject + ": " + p.why +
             "; no code was rewritten";
    case designer::CodeAction::Rewrite: break;
  }
  if (!asked) return m + "still uses the old name of " + p.subject + ", now " + p.newName;
  if (p.rewritten) return m + "now uses " + p.newName + ", the new name of " + p.subject;
  return m + "still uses the old name of " + p.subject + ", now " + p.newName +
         " (not rewritten: another place was refused)";
}

bool SaveChangedModules(std::string& why) {
  const std::vector<ModuleChange> modules = ChangedModules();
  // Every file is prepared before the first is committed, so a failed Prepare returns with no
  // module replaced.
  std::vector<common::PendingFile> pending(modules.size());
  for (std::size_t i = 0; i < modules.size(); ++i)
    if (!pending[i].Prepare(modules[i].path, modules[i].now, why)) {
      why = modules[i].path + ": cannot be written: " + why + "; no module was written";
      return false;
    }
  for (std::size_t i = 0; i < modules.size(); ++i)
    if (!pending[i].Commit(why)) {
      why = modules[i].path + ": " + why;
      return false;
    }
  // Reached only after the last Commit succeeded; until then the modules still count as changed.
  MarkModulesSaved();
  return true;
}

// Uses up the run's snapshot through CarryRenamesIntoCode, and stays silent when no place in the
// code names anything renamed.
void OfferCodeRenames(std::uint32_t owner) {
  if (!S().haveBefore) return;
  const CodeRenameReport report = CarryRenamesIntoCode(RenameInCode());
  if (report.places.empty()) return;
  std::size_t rewritten = 0, left = 0;
  for (const CodePlace& p : report.places) {
    if (p.rewritten) ++rewritten;
    // In a rewrite that went through, these are the places left alone: of 5 places with 4
    // rewritten, the text says that 4 now use the new name and 1 is left as it is.
    if (p.action != designer::CodeAction::Rewrite) ++left;
  }
  auto places = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " place" : " places"); };
  const std::string where =
      places(report.places.size()) + " in the code that name the renamed controls and forms";
  std::string text;
  if (report.refused)
    text = "The renames could not be carried into the code: of the " + where +
           ", some cannot take the new name. No code was changed.";
  else if (report.asked)
    text = "Of the " + where + ", " + std::to_string(rewritten) +
           (rewritten == 1 ? " now uses" : " now use") + " the new name" +
           (left != 0 ? " and " + std::to_string(left) + (left == 1 ? " is" : " are") + " left as " +
                            (left == 1 ? "it is." : "they are.")
                      : ".");
  else
    text = "The code still names the renamed controls and forms in " + places(report.places.size()) +
           " (Options > Environment > Rename in Code carries renames into the code).";
  text += "\n\nShow the list?";
  if (MessageBox(owner, text.c_str(), "Rename in Code", MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
  // Keeps the message box to a readable length: of 42 places, 30 are listed and the last line
  // reads "... and 12 more".
  constexpr std::size_t kShown = 30;
  std::string list;
  for (std::size_t i = 0; i < report.places.size() && i < kShown; ++i) {
    // A copy, so shortening the path to its file name leaves the report intact.
    CodePlace p = report.places[i];
    p.file = fs::path(p.file).filename().string();
    list += CodePlaceMessage(p, report.asked) + "\n";
  }
  if (report.places.size() > kShown)
    list += "... and " + std::to_string(report.places.size() - kShown) + " more\n";
  MessageBox(owner, list.c_str(), "Rename in Code", MB_OK);
}
