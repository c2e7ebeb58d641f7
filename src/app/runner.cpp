#include "app/runner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <compare>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/code_renames.h"
#include "app/diff.h"
#include "app/trace.h"
#include "app/world.h"
#include "common/file.h"
#include "common/text.h"
#include "designer/designer.h"
#include "editor/editor.h"
#include "host/host_services.h"
#include "host/lifecycle.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/responder.h"
#include "resources/resources.h"
#include "script/eval/compare.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "undo/journal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Button {
  const char* word;
  int id;
};
constexpr Button kButtons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                               {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                               {"no", IDNO}};

const char* WordFromAnswer(std::int64_t id) {
  for (const Button& b : kButtons)
    if (b.id == id) return b.word;
  return "?";
}

// Every line feed not already behind a carriage return gets one.
std::string WithCrLfLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

// A form file begins with VERSION and its number (text forms) or has 0xCC as
// its second byte (the binary forms of the oldest designer); a script never does.
bool LooksLikeFormFile(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[1]) == 0xCC) return true;
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  static constexpr char kVersion[] = "VERSION ";
  for (std::size_t k = 0; kVersion[k] != '\0'; ++k, ++i)
    if (i >= bytes.size() || (bytes[i] & ~0x20) != (kVersion[k] & ~0x20)) return false;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  return i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9';
}

// Stopping a run from outside: the deadline of --timeout and Ctrl+C.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gInterruptCount{0};
// Set while the files are being put in place: a second interrupt then waits
// for the save to finish or roll back instead of ending the program midway.
std::atomic<bool> gSaving{false};
Clock::time_point gDeadline;
bool gHasDeadline = false;
// Open while the stop hook can say yes: a deadline is set, or Ctrl+C came.
std::atomic<bool> gStopGate{false};

// What stopped the run from outside: "" nothing, else "interrupt" or "timeout".
const char* gStoppedBy = "";

bool StopRequested() {
  if (gInterrupted.load(std::memory_order_relaxed)) {
    gStoppedBy = "interrupt";
    return true;
  }
  if (gHasDeadline && Clock::now() >= gDeadline) {
    gStoppedBy = "timeout";
    return true;
  }
  return false;
}

void OnInterrupt(int sig) {
  if (gInterruptCount.fetch_add(1) >= 1 && !gSaving.load()) _exit(128 + sig);  // as the shell reports it
  gInterrupted.store(true);
  gStopGate.store(true);
}

// The deadline of one run. A limit too far away for the clock is no limit at all.
void StartDeadline(double seconds) {
  gStoppedBy = "";
  gHasDeadline = seconds > 0;
  gStopGate.store(gHasDeadline || gInterrupted.load());
  if (!gHasDeadline) return;
  const Clock::time_point now = Clock::now();
  const double room = std::chrono::duration<double>(Clock::time_point::max() - now).count();
  gDeadline = seconds >= room / 2
                  ? Clock::time_point::max()
                  : now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Where the events of a run go while it runs. Nothing is kept beyond what the
// end of the run reads: the platform's record is emptied after each event, so
// an endless loop under --timeout runs in bounded memory.
struct Sink {
  std::FILE* out = nullptr;    // the human-readable lines, or nullptr
  std::FILE* trace = nullptr;  // JSON lines, or nullptr
  std::string lastMessage;     // the text of the last message box
  bool haveError = false;      // a script error was reported: a message box, then the caret
  std::string errorMessage;
  std::int64_t errorPos = 0;
};

// A text as a person reads it: the bytes of the chosen code page as UTF-8.
std::string Shown(std::string_view bytes) { return common::CodePageToUtf8(bytes, common::DisplayCodePage()); }

// What the batch prints in --diff and on stderr. With --codepage (or a code
// page other than the default) the forms' texts, which are bytes of the
// project's code page, are shown as UTF-8 and a byte that does not convert as
// \xNN, never dropped; paths and the words of the command line, which are the
// system's own bytes already, are kept as they are wherever a message holds
// them. Without --codepage every byte is printed as it is.
struct Display {
  bool mapTexts = false;
  std::set<std::string> verbatim;  // paths and words above ASCII, kept as they are
};
Display gDisplay;

// Keeps `s` as it is in messages, and the folder it lies in (which a file
// found through a project shares).
void KeepVerbatim(const std::string& s) {
  if (!gDisplay.mapTexts) return;
  auto aboveAscii = [](std::string_view v) {
    return std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  if (!aboveAscii(s)) return;
  gDisplay.verbatim.insert(s);
  const std::string folder = fs::path(s).parent_path().string();
  if (aboveAscii(folder)) gDisplay.verbatim.insert(folder + "/");
}

// A form's text as a person reads it (see Display).
std::string ShownText(std::string_view bytes) {
  if (!gDisplay.mapTexts) return std::string(bytes);
  return common::CodePageToUtf8(bytes, common::DisplayCodePage(), common::Unconvertible::Escaped);
}

// A message that holds forms' texts beside paths and command-line words.
std::string ShownMessage(std::string_view message) {
  if (!gDisplay.mapTexts || message.empty()) return std::string(message);
  std::vector<std::string_view> kept(gDisplay.verbatim.begin(), gDisplay.verbatim.end());
  std::sort(kept.begin(), kept.end(),
            [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  std::vector<bool> verbatim(message.size(), false);
  for (std::string_view k : kept)
    for (std::size_t at = message.find(k); at != std::string_view::npos; at = message.find(k, at + 1))
      if (!verbatim[at])
        std::fill(verbatim.begin() + static_cast<std::ptrdiff_t>(at),
                  verbatim.begin() + static_cast<std::ptrdiff_t>(at + k.size()), true);
  std::string out;
  for (std::size_t i = 0; i < message.size();) {
    std::size_t j = i;
    while (j < message.size() && verbatim[j] == verbatim[i]) ++j;
    const std::string_view part = message.substr(i, j - i);
    out += verbatim[i] ? std::string(part) : ShownText(part);
    i = j;
  }
  return out;
}

// What a person typed (--input, --select), as the bytes of the chosen code page.
std::string Typed(std::string_view utf8) { return common::Utf8ToCodePage(utf8, common::DisplayCodePage()); }

void WriteEvent(const Event& e, void* ctx) {
  auto* sink = static_cast<Sink*>(ctx);
  if (sink->trace) {
    std::string line = EventToJson(e);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), sink->trace);
  }
  if (e.name == "msgbox") {
    sink->lastMessage = e.Text("text");
  } else if (e.name == "caret" && !sink->haveError) {
    sink->haveError = true;
    sink->errorMessage = sink->lastMessage;
    sink->errorPos = e.Number("pos");
  }
  if (sink->out) {
    if (e.name == "msgbox") {
      std::string line = Shown(e.Text("caption")) + ": " + Shown(e.Text("text"));
      if ((e.Number("style") & MB_TYPEMASK) != MB_OK)
        line += std::string(" [") + WordFromAnswer(e.Number("answer")) + "]";
      line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), sink->out);
    } else if (e.name == "inputbox") {
      std::string line =
          Shown(e.Text("title")) + ": " + Shown(e.Text("prompt")) + " > " + Shown(e.Text("answer")) + "\n";
      std::fwrite(line.data(), 1, line.size(), sink->out);
    }
  }
  ClearRecordedEvents();
}

// A file's identity: two names of one file compare equal.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  auto operator<=>(const FileId&) const = default;
};
bool IdentityOf(const std::string& path, FileId& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// The files a batch reads, by identity, each under the first name it was given
// by: a batch may name thousands, so each is looked up, never searched for.
using Inputs = std::map<FileId, std::string>;

// An output that is one of the inputs, or "" when it is none of them.
std::string InputAt(const Inputs& inputs, const std::string& output) {
  FileId id;
  if (!IdentityOf(output, id)) return {};
  const auto at = inputs.find(id);
  return at == inputs.end() ? std::string() : at->second;
}

// The file name of a path on disk, where only '/' separates (a byte 0x5C may be
// the trail of a double-byte character of a name kept in its code page).
std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Where --out puts another side file a form's lines name ("pics.frx",
// "res\\pics.frx"): where the copied lines look for it, each part of the path
// spelt as it was found on disk.
std::string OtherSideFileTarget(const std::string& outDir, const std::string& name,
                                const std::string& found) {
  const fs::path referred = fs::path(common::PathWithSlashes(name, designer::CodePage())).lexically_normal();
  const fs::path read = fs::path(found).lexically_normal();
  std::vector<fs::path> parts(read.begin(), read.end());
  const auto wanted = static_cast<std::size_t>(std::distance(referred.begin(), referred.end()));
  if (found.empty() || wanted > parts.size()) return (fs::path(outDir) / referred).string();
  fs::path target(outDir);
  for (std::size_t i = parts.size() - wanted; i < parts.size(); ++i) target /= parts[i];
  return target.string();
}

// Where --out puts the form's own side file: in the folder its name gives
// ("sub\\real.frx" under sub/), so that the copied lines find it there, spelt
// as it was found on disk.
std::string OwnSideFileTarget(const std::string& outDir, const std::string& frxName,
                              const std::string& frxPath) {
  std::error_code ec;
  return OtherSideFileTarget(outDir, frxName, !frxPath.empty() && fs::exists(frxPath, ec) ? frxPath : "");
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// An advisory lock on a folder of forms for the length of the run: shared for
// a run that only reads, exclusive for --write, so that a second writer waits
// for the first. The folder, not each form: a save puts a new file under each
// form's name, while the folder stays the one file it was (and a lock held on
// a replaced form would keep its old bytes on disk until the run ends).
class FormLock {
 public:
  FormLock() = default;
  FormLock(const FormLock&) = delete;
  FormLock& operator=(const FormLock&) = delete;
  FormLock(FormLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  ~FormLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the file gives the lock back
  }

  // "" when locked, else why not.
  std::string Take(const std::string& path, bool exclusive, double timeoutSeconds, std::FILE* err) {
    const Clock::time_point start = Clock::now();
    bool told = false;
    for (;;) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_DIRECTORY);
      if (fd < 0) return path + ": cannot be opened: " + std::strerror(errno);
      if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
        // The folder may have been moved away and another put under its name;
        // the lock must be on the folder the name has now.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
          fd_ = fd;
          return {};
        }
        ::close(fd);
        continue;
      }
      const int e = errno;
      if (e == ENOLCK || e == EOPNOTSUPP || e == EINVAL) {
        // A file system without locks: the run goes on as it did before locks.
        fd_ = fd;
        return {};
      }
      ::close(fd);
      if (e != EWOULDBLOCK) return path + ": cannot be locked: " + std::strerror(e);
      if (timeoutSeconds >= 0 && SecondsSince(start) >= timeoutSeconds) {
        char waited[64];
        std::snprintf(waited, sizeof waited, "%.1f", timeoutSeconds);
        return path + ": another quilmark run is using this folder; gave up after " + waited +
               " s (--lock-timeout)";
      }
      if (gInterrupted)
        return path + ": interrupted while waiting for another quilmark run to finish with this folder";
      if (!told) {
        std::fprintf(err, "quilmark: %s: another quilmark run is using this folder; waiting\n", path.c_str());
        told = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  int fd_ = -1;
};

// One run's forms: the files given, or the sample project.
struct Unit {
  std::vector<std::string> forms;  // as given; empty: the sample project
  bool skip = false;               // could not be opened (with --keep-going)
  std::string problem;             // known before opening: why it cannot be (a project's missing form)
  std::string project;  // --each: the project that listed the form, whose other files its code names
};

// A file the batch will write once every run is done.
struct Output {
  std::string path;
  common::FileContent bytes;  // a side file's copied in part from the file read
  bool sideFile = false;      // put in place before the forms, which point into it
};

struct RunResult {
  int status = RunOk;
  bool started = false;         // the add-in was loaded, and is unloaded at the end of the run
  std::vector<Output> outputs;  // what the run asks to be written
  std::vector<std::pair<ControlRef, designer::RenderedForm>> saved;  // --write: to mark once written
  std::vector<Output> sideFiles;  // the new bytes of the side files it adds to, by their own paths
  std::vector<Output>
      codeFiles;  // the new bytes of the forms and modules it changed, for later runs to build on
};

// The form files a set of forms describes, joined for a message.
std::string FormFiles(bool sample) {
  std::string s;
  for (ControlRef f : designer::Forms()) {
    if (!s.empty()) s += ", ";
    s += sample ? designer::PathOf(f) : designer::FormFilePath(f);
  }
  return s;
}

// Opens a unit's forms and applies --select: "" when done, else the reason.
std::string OpenUnit(const RunOptions& o, const Unit& unit) {
  ResetWorld();
  // The reset takes the stop hook away with the rest of the run's state:
  // --timeout and Ctrl+C watch every run.
  SetStopRequestHook(&StopRequested, &gStopGate);
  SetProfileReadOnly(true);  // the window placement belongs to the interactive editor
  designer::Status st = unit.forms.empty() ? designer::OpenSampleProject() : designer::OpenFiles(unit.forms);
  if (!st.ok) return st.message;
  for (const std::string& ref : o.selects) {
    ControlRef c = designer::FindByPath(Typed(ref));
    if (c == 0) return "--select " + ref + ": no such form or control";
    if (designer::PathOf(c).find('!') == std::string::npos)
      return "--select " + ref + ": is a form; only controls can be selected";
  }
  return {};
}

// The places in the code that use a name the run changed, on stderr and as
// code-reference events; with --rename-code they are rewritten first. True
// when the rewrite was refused: the run then saves nothing.
bool ReportCodeRenames(const RunOptions& o, std::FILE* err) {
  const CodeRenameReport report = CarryRenamesIntoCode(o.renameCode);
  for (const std::string& note : report.notes)
    std::fprintf(err, "quilmark: warning: %s\n", ShownMessage(note).c_str());
  for (const CodePlace& p : report.places) {
    KeepVerbatim(p.file);
    std::fprintf(err, "%s\n", ShownMessage(CodePlaceMessage(p, report.asked)).c_str());
    Event e{"code-reference", {}};
    e.Add("file", p.file);
    e.Add("line", p.line);
    e.Add("column", p.column);
    e.Add("what", p.what);
    e.Add("old", p.oldName);
    e.Add("new", p.newName);
    e.Add("action", CodePlaceAction(p, report.asked));
    if (!p.why.empty()) e.Add("why", p.why);
    RecordEvent(std::move(e));
  }
  return report.refused;
}

// One whole run: open the forms, start the add-in, run, replay; then what it
// would write. The add-in stays loaded until EndRun, so that --write can mark
// the forms saved once their files are in place.
RunResult RunOnce(const RunOptions& o, const std::string& script, const Unit& unit, Sink& sink,
                  std::FILE* out, std::FILE* err, const std::vector<Output>& earlierSideFiles,
                  const std::vector<Output>& earlierCodeFiles) {
  RunResult result;
  const bool sample = unit.forms.empty();
  if (std::string why = OpenUnit(o, unit); !why.empty()) {
    // Under --each --keep-going a run that cannot start (a --select that names
    // nothing in its form) is skipped as an unreadable form is: the other runs
    // go on and are saved, so the batch exits 1, never 2 after writing.
    const bool skipped = o.each && o.keepGoing;
    std::fprintf(err, "quilmark: %s%s\n", ShownMessage(why).c_str(), skipped ? "; skipped" : "");
    result.status = skipped ? RunScriptError : RunCannotRun;
    return result;
  }
  // A run of --each reads the project's other files, as the batch's earlier runs left them.
  SetCodeProject(unit.project);
  std::vector<std::pair<std::string, std::string>> earlierCode;
  for (const Output& f : earlierCodeFiles) earlierCode.emplace_back(f.path, f.bytes.tail);
  UseEarlierRunsFiles(earlierCode);
  for (const std::string& ref : o.selects) designer::SetSelected(designer::FindByPath(Typed(ref)), true);
  designer::SetRunMode(o.running);
  for (const std::string& a : o.answers) ResponderPushAnswer(AnswerFromWord(a));
  for (const std::string& t : o.inputs) ResponderPushText(Typed(t));

  RegisterResources();
  if (LibMain(1, 0, 0, "") == 0 || EditorWindow == 0 || EditControl == 0) {
    std::fprintf(err, "quilmark: the editor could not be started\n");
    result.status = RunCannotRun;
    return result;
  }
  result.started = true;
  (void)VBINITCC(0, FALSE);
  SetWindowText(EditControl, script.c_str());

  const bool refused = HostGetMode() == HostModeRunning || FindWindow(FormWindowClass, nullptr) == 0;
  sink.haveError = false;
  sink.lastMessage.clear();
  // Each event goes to the trace and the output as it happens and is not kept;
  // without a trace, the events only a trace reads are not built.
  SetEventListener(&WriteEvent, &sink,
                   sink.trace != nullptr ? ListenerTakes::Everything : ListenerTakes::WhatIsShown);
  SetEventKeeping(false);
  const Clock::time_point start = Clock::now();
  StartDeadline(o.timeoutSeconds);
  InstallCodeRenames();
  SendMessage(EditorWindow, WM_COMMAND, CmdExecuteScript, 0);
  const std::int16_t flag = refused ? std::int16_t{1} : EngineState.ErrorFlag;
  const ControlRef errorControl = EngineState.CurrentControl;
  // A quiet end (flag 2) is Exit Script, the stop keys, or the runner's own
  // stop; the last says which, so that a trace tells a timeout from the script's end.
  const std::string stoppedBy = flag == 2 ? gStoppedBy : "";
  Event end{"end", {}};
  end.Add("flag", static_cast<int>(flag));
  if (!stoppedBy.empty()) end.Add("stopped", stoppedBy);
  RecordEvent(std::move(end));
  const bool codeRefused = ReportCodeRenames(o, err);
  // The replays count against the same deadline.
  std::string replayStoppedBy;
  int replays = 0;
  for (; replays < o.replay; ++replays) {
    if (StopRequested()) {
      replayStoppedBy = gStoppedBy;
      Event e{"replay", {}};
      e.Add("done", replays);
      e.Add("stopped", replayStoppedBy);
      RecordEvent(std::move(e));
      break;
    }
    SendMessage(EditorWindow, WM_COMMAND, CmdUndoScript, 0);
  }
  const JournalMisses misses = JournalMissesOfRun();
  if (misses.notRecorded != 0 || misses.renamesNotMade != 0) {
    Event e{"journal-full", {}};
    e.Add("not-recorded", misses.notRecorded);
    e.Add("renames-not-made", misses.renamesNotMade);
    RecordEvent(std::move(e));
  }
  SetEventListener(nullptr, nullptr);
  SetEventKeeping(true);
  const double elapsed = SecondsSince(start);
  gHasDeadline = false;
  gStopGate.store(gInterrupted.load());

  const std::string where = FormFiles(sample);
  if (flag == 1) {
    result.status = RunScriptError;
    if (sink.haveError) {
      // SCRIPT:LINE:COLUMN: MESSAGE (FORM), as editors and CI annotate.
      const std::size_t pos = std::min<std::size_t>(
          static_cast<std::size_t>(std::max<std::int64_t>(sink.errorPos, 0)), script.size());
      const auto before = script.begin() + static_cast<std::ptrdiff_t>(pos);
      const std::size_t line = 1 + static_cast<std::size_t>(std::count(script.begin(), before, '\n'));
      const std::size_t lineStart = pos == 0 ? 0 : script.rfind('\n', pos - 1) + 1;  // npos + 1 is 0
      std::string message = sink.errorMessage;
      if (std::size_t at = message.rfind(" in line "); at != std::string::npos) message.erase(at);
      // The form of the control last named, or every form of the run.
      std::string form = where;
      if (errorControl != 0 && designer::FindByPath(designer::PathOf(errorControl)) == errorControl) {
        const std::string path = designer::PathOf(errorControl);
        form = sample ? path.substr(0, path.find('!')) : designer::FormFilePath(errorControl);
      }
      std::fprintf(err, "%s:%zu:%zu: %s (%s)\n", o.script.c_str(), line, pos - lineStart + 1,
                   ShownText(message).c_str(), ShownMessage(form).c_str());
    } else {
      std::fprintf(err, "%s: %s (%s)\n", o.script.c_str(), ShownText(sink.lastMessage).c_str(),
                   ShownMessage(where).c_str());
    }
  }
  if (codeRefused) {
    // Forms renamed with their code left behind would not work: --rename-code asked for both.
    result.status = std::max(result.status, RunScriptError);
    std::fprintf(err, "quilmark: %s: the renames could not be carried into the code (%s)\n", o.script.c_str(),
                 ShownMessage(where).c_str());
  }
  const std::string& stop = !stoppedBy.empty() ? stoppedBy : replayStoppedBy;
  if (!stop.empty()) {
    result.status = RunStopped;
    const std::string during = replayStoppedBy.empty() ? "" : " in replay " + std::to_string(replays + 1);
    std::fprintf(err, "quilmark: %s: stopped by %s after %.1f s%s (%s)\n", o.script.c_str(),
                 stop == "timeout" ? "--timeout" : "an interrupt", elapsed, during.c_str(),
                 ShownMessage(where).c_str());
  }
  if (misses.notRecorded != 0 || misses.renamesNotMade != 0) {
    // A rename the journal cannot take is not made at all; other changes are made but cannot be undone.
    std::string what;
    if (misses.notRecorded != 0)
      what = std::to_string(misses.notRecorded) + " changes were made without being recorded for Undo Script";
    if (misses.renamesNotMade != 0)
      what +=
          (what.empty() ? "" : ", and ") + std::to_string(misses.renamesNotMade) + " renames were not made";
    std::fprintf(err, "quilmark: %s: the undo journal was full: %s (%s)\n", o.script.c_str(), what.c_str(),
                 ShownMessage(where).c_str());
  }

  // What a failed or stopped run had done is kept only when asked for.
  const bool keep = result.status == RunOk || o.keepPartial;
  if (!keep) return result;
  const std::vector<ControlRef> changed = designer::ChangedForms();
  // Rendered all together, so that forms sharing a side file add to it one after
  // the other, behind what the batch's earlier runs added to it.
  for (const Output& earlier : earlierSideFiles) designer::BuildOnSideFile(earlier.path, earlier.bytes);
  const std::vector<ControlRef> all = designer::Forms();
  // Only a copy into --out needs a side file's bytes that no form adds to.
  std::vector<designer::RenderedForm> rendered = designer::RenderForms(
      o.outDir.empty() ? changed : all,
      o.outDir.empty() ? designer::SideFileCopy::WhenChanged : designer::SideFileCopy::Whole);
  for (const designer::RenderedForm& r : rendered)
    if (r.status.ok && r.frxChanged) result.sideFiles.push_back({r.frxPath, r.frx});
  for (const designer::RenderedForm& r : rendered)
    if (r.status.ok && r.frm != r.loaded) result.codeFiles.push_back({r.path, r.frm});
  for (const ModuleChange& m : ChangedModules()) result.codeFiles.push_back({m.path, m.now});
  auto render = [&](ControlRef form, designer::RenderedForm& r) {
    const std::vector<ControlRef>& order = o.outDir.empty() ? changed : all;
    const auto at = std::find(order.begin(), order.end(), form);
    r = rendered[static_cast<std::size_t>(at - order.begin())];
    if (r.status.ok) return true;
    std::fprintf(err, "quilmark: %s: cannot be saved: %s\n", designer::FormFilePath(form).c_str(),
                 ShownMessage(r.status.message).c_str());
    return false;
  };
  std::vector<Output> outputs;
  std::unordered_set<std::string> sideFilesWritten;
  for (ControlRef form : changed) {
    designer::RenderedForm r;
    if (!render(form, r)) {
      result.status = RunCannotRun;
      return result;
    }
    if (o.diff) {
      // Against the bytes loaded, which the disk may no longer hold (a pipe,
      // another writer); the sample has no file and shows as a new one.
      const ShowLine show = gDisplay.mapTexts ? &ShownText : nullptr;
      std::string d = sample ? UnifiedDiff("", r.frm, "/dev/null", r.path, 3, show)
                             : UnifiedDiff(r.loaded, r.frm, r.path, r.path, 3, show);
      std::fwrite(d.data(), 1, d.size(), out);
    }
    if (o.check) {
      std::FILE* to = o.trace == "-" ? err : out;
      std::fprintf(to, "%s: would be changed\n", r.path.c_str());
    }
    if (o.write) {
      // A side file is never written through a link that leads out of the form's folder.
      std::error_code ec;
      if (r.frxChanged && !r.frx.empty() && fs::exists(fs::symlink_status(r.frxPath, ec)) &&
          !common::LiesWithin(r.frxPath, fs::path(r.path).parent_path().string()) &&
          !common::LiesWithin(r.frxPath, fs::path(common::ResolveLinks(r.path)).parent_path().string())) {
        std::fprintf(err, "quilmark: %s: cannot be saved: its side file %s lies outside the form's folder\n",
                     r.path.c_str(), r.frxPath.c_str());
        result.status = RunCannotRun;
        return result;
      }
      outputs.push_back({r.path, r.frm});
      // A side file another changed form shares is written once: each carries the whole.
      if (r.frxChanged && !r.frx.empty() && sideFilesWritten.insert(r.frxPath).second)
        outputs.push_back({r.frxPath, r.frx, true});
      result.saved.emplace_back(form, std::move(r));
    }
  }
  // The project's modules that a rename was carried into are saved with the forms, all together.
  const std::vector<ModuleChange> modules = ChangedModules();
  for (const ModuleChange& m : modules) {
    if (o.diff) {
      const ShowLine show = gDisplay.mapTexts ? &ShownText : nullptr;
      const std::string d = UnifiedDiff(m.loaded, m.now, m.path, m.path, 3, show);
      std::fwrite(d.data(), 1, d.size(), out);
    }
    if (o.check) std::fprintf(o.trace == "-" ? err : out, "%s: would be changed\n", m.path.c_str());
    if (o.write) outputs.push_back({m.path, m.now});
    if (!o.outDir.empty()) outputs.push_back({(fs::path(o.outDir) / FileNameOf(m.path)).string(), m.now});
  }
  if (o.check && (!changed.empty() || !modules.empty()) && result.status == RunOk)
    result.status = RunCheckChanged;
  if (!o.outDir.empty()) {
    for (ControlRef form : designer::Forms()) {
      designer::RenderedForm r;
      if (!render(form, r)) {
        result.status = RunCannotRun;
        result.saved.clear();
        return result;
      }
      // The form's own side file goes beside it, replacing whatever the folder held under that name.
      outputs.push_back({(fs::path(o.outDir) / FileNameOf(r.path)).string(), r.frm});
      if (!r.frx.empty() && !r.frxName.empty())
        outputs.push_back({OwnSideFileTarget(o.outDir, r.frxName, r.frxPath), r.frx, true});
      // Other side files its lines refer to go where those lines look for them.
      for (const auto& other : r.otherSideFiles)
        outputs.push_back({OtherSideFileTarget(o.outDir, other.name, other.path), other.bytes, true});
    }
  }
  result.outputs = std::move(outputs);
  return result;
}

// The next run, and the end of the batch, start from a fresh world.
void EndRun(const RunResult& run) {
  if (run.started) VBTERMCC();
}

// A folder below --out's that is a symbolic link: "" when there is none. A
// side file named with a folder goes into that folder, never through a link.
std::string LinkBelow(const std::string& outDir, const std::string& path) {
  const fs::path base = fs::path(outDir).lexically_normal();
  const fs::path rel = fs::path(path).lexically_normal().lexically_relative(base);
  fs::path at = base;
  for (auto part = rel.begin(); part != rel.end() && std::next(part) != rel.end(); ++part) {
    at /= *part;
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return at.string();
  }
  return {};
}

// What stands in for another program between the runs and the save (tests, fuzzers).
void (*gBeforeSave)() = nullptr;

// Puts every output in place, or none: every file's bytes are written and
// synced beside it first; only when every target still holds what was read
// are they renamed over their targets, each side file before the forms that
// point into it, so that a save cut short leaves every form readable.
int CommitAll(const RunOptions& o, std::vector<Output>& outputs, std::FILE* err) {
  if (gBeforeSave) gBeforeSave();
  if (outputs.empty()) return RunOk;
  if (!o.outDir.empty()) {
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    for (const Output& w : outputs)
      if (std::string link = LinkBelow(o.outDir, w.path); !link.empty()) {
        std::fprintf(err,
                     "quilmark: %s: is a symbolic link; %s is not written through it; nothing was written\n",
                     link.c_str(), w.path.c_str());
        return RunCannotRun;
      }
    // A side file a form names inside a folder of its own ("res\\pics.frx") goes into that folder.
    for (const Output& w : outputs)
      if (!ec) fs::create_directories(fs::path(w.path).parent_path(), ec);
    if (ec) {
      std::fprintf(err, "quilmark: %s: the folder cannot be made: %s; nothing was written\n",
                   o.outDir.c_str(), ec.message().c_str());
      return RunCannotRun;
    }
  }
  std::stable_partition(outputs.begin(), outputs.end(), [](const Output& w) { return w.sideFile; });
  common::SaveTransaction save;
  for (Output& w : outputs) {
    // --write replaces what was read, or creates what was not there when it was looked for.
    std::optional<common::FileStamp> expected;
    if (o.write) {
      common::FileStamp read;
      expected = common::StampWhenRead(w.path, read) ? read : common::FileStamp{};
    }
    save.Add(w.path, std::move(w.bytes), o.write ? common::Links::Keep : common::Links::Replace, expected);
  }
  common::SaveTransaction::Options options;
  options.force = o.force;
  options.interrupted = &gInterrupted;
  std::string why;
  std::vector<std::string> notes;
  gSaving = true;
  const common::SaveTransaction::Result result = save.Run(options, why, notes);
  gSaving = false;
  using Result = common::SaveTransaction::Result;
  if (result == Result::Done || result == Result::Partly)
    for (const std::string& note : notes) std::fprintf(err, "quilmark: warning: %s\n", note.c_str());
  switch (result) {
    case Result::Done:
      if (gInterrupted) {
        std::fprintf(err, "quilmark: interrupted while the files were put in place; all %zu were written\n",
                     save.size());
        return RunStopped;
      }
      return RunOk;
    case Result::NotWritten:
      std::fprintf(err, "quilmark: %s%s; nothing was written\n", why.c_str(),
                   why.find(": is read-only") != std::string::npos ? " (--force replaces it)" : "");
      return RunCannotRun;
    case Result::Interrupted:
      std::fprintf(err, "quilmark: interrupted while the files were being written; nothing was written\n");
      return RunStopped;
    case Result::Partly: break;
  }
  std::fprintf(err, "quilmark: %s\n", why.c_str());
  std::string done, notDone;
  for (std::size_t k = 0; k < save.size(); ++k) {
    std::string& list = k < save.replaced() ? done : notDone;
    list += "\n  " + save.path(k);
  }
  std::fprintf(err, "quilmark: these files were replaced:%s\n", done.c_str());
  std::fprintf(err, "quilmark: these files were not replaced (they hold their old bytes):%s\n",
               notDone.c_str());
  return RunPartlyWritten;
}

}  // namespace

int AnswerFromWord(const std::string& word) {
  for (const Button& b : kButtons)
    if (word == b.word) return b.id;
  return 0;
}

void InstallInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = &OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // A terminating signal (a service manager's, `timeout`'s, `kill`'s) stops the run as Ctrl+C does.
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void RequestInterrupt() { OnInterrupt(SIGINT); }

void SetBeforeSaveHook(void (*hook)()) { gBeforeSave = hook; }

void UseCodePage(int codePage) {
  common::SetDisplayCodePage(codePage);
  designer::SetCodePage(codePage);
  SetTextCodePage(codePage);
}

namespace {

// Says why the batch cannot run, before any file is written.
int Refuse(std::FILE* err, const std::string& message) {
  std::fprintf(err, "quilmark: %s\n", ShownMessage(message).c_str());
  return RunCannotRun;
}

// What one step of a batch hands to the next.
struct Batch {
  std::string script;       // the script's text, with the line ends the editor reads
  Inputs inputs;            // every file the batch read: no output may replace one
  std::vector<Unit> units;  // the runs, in the order they run
  // Nothing is written until the runs are done, so each folder of forms is
  // listed once for the whole batch, not once for every form in it.
  std::optional<designer::FolderListingScope> listings;
  int status = RunOk;
  std::vector<std::string> lockPaths;                           // the forms whose folders are locked
  std::vector<std::pair<std::string, std::string>> outTargets;  // target, the file it comes from
  std::vector<FormLock> locks;                                  // held until the batch returns
  Sink sink;
  std::FILE* traceFile = nullptr;  // --trace FILE, opened by the batch
  bool streamFailed = false;       // the trace or standard output lost something written to it
  std::vector<Output> outputs;     // what is left to save once the runs are done
  bool discarded = false;          // the outputs were dropped: nothing more is written
};

// Shows the run's texts in its code page, and the options' own texts as they were typed.
void StartDisplay(const RunOptions& o) {
  gDisplay = {};
  gDisplay.mapTexts = o.codePageGiven || o.codePage != common::kDefaultCodePage;
  for (const std::string* s : {&o.script, &o.outDir, &o.trace}) KeepVerbatim(*s);
  for (const auto* words : {&o.forms, &o.selects, &o.inputs, &o.answers})
    for (const std::string& w : *words) KeepVerbatim(w);
}

// Refuses options that cannot go together or hold values out of range.
int CheckOptions(const RunOptions& o, std::FILE* err) {
  for (const std::string& a : o.answers)
    if (AnswerFromWord(a) == 0)
      return Refuse(err, "--answer " + a + ": expected ok, cancel, abort, retry, ignore, yes or no");
  if (o.replay < 0) return Refuse(err, "--replay must not be negative");
  if (!std::isfinite(o.timeoutSeconds) || o.timeoutSeconds < 0)
    return Refuse(err, "--timeout must be a finite number of seconds above 0");
  if (std::isnan(o.lockTimeoutSeconds) || std::isinf(o.lockTimeoutSeconds))
    return Refuse(err, "--lock-timeout must be a finite number of seconds");
  if (o.write && !o.outDir.empty())
    return Refuse(err,
                  "--out and --write cannot be used together: --out saves copies instead of the form files");
  if (o.check && (o.write || !o.outDir.empty()))
    return Refuse(err, "--check writes nothing: it cannot be used with --write or --out");
  if (o.write && o.forms.empty())
    return Refuse(err,
                  "--write needs form files: the built-in sample project has none (--out saves its forms)");
  if (o.each && o.forms.empty()) return Refuse(err, "--each needs form files");
  return RunOk;
}

// Records a file the batch read, by what it is on disk, so that no output replaces it.
void AddInput(Inputs& inputs, const std::string& path) {
  KeepVerbatim(path);
  FileId id;
  if (IdentityOf(path, id)) inputs.emplace(id, path);
}

// Reads the script whole, refusing what the editor would not open as a script.
int ReadScript(const RunOptions& o, Batch& b, std::FILE* err) {
  // Every input is read before any output is opened; a save checks that what
  // it replaces is what this batch read, and nothing read before it.
  common::ForgetReads();
  std::string script, why;
  if (!common::ReadWholeFile(o.script, script, why))
    return Refuse(err, o.script + ": cannot read the script: " + why);
  // The editor opens files shorter than this as they are on disk.
  if (script.size() >= static_cast<std::size_t>(ScriptFileLimit)) {
    char limit[160];
    std::snprintf(limit, sizeof limit, ": a script must be shorter than %ld bytes (it has %zu)",
                  ScriptFileLimit, script.size());
    return Refuse(err, o.script + limit);
  }
  if (script.find('\0') != std::string::npos)
    return Refuse(err, o.script + ": a script cannot hold a zero byte");
  if (LooksLikeFormFile(script))
    return Refuse(
        err, o.script + ": is a form file, not a script (is an option such as --trace missing its file?)");
  // The editor, as the edit control it stands for, ends a line at CR LF only;
  // a script written with line feeds alone (as on Linux) gets CR LF here, so
  // that an error names the line it is on.
  b.script = WithCrLfLineEnds(script);
  AddInput(b.inputs, o.script);
  return RunOk;
}

// Lists the runs: all forms together, or one run per form (a file named twice runs once).
void ListUnits(const RunOptions& o, Batch& b) {
  if (!o.each) {
    b.units.push_back({o.forms, false, {}, {}});
    return;
  }
  // A project stands for the forms it lists, one run each; a form it lists
  // that cannot be found is a run that cannot open, so that --keep-going
  // names every such form and runs the others.
  std::set<FileId> seen;
  auto addUnit = [&](const std::string& f, const std::string& project) {
    FileId id;
    if (IdentityOf(f, id) && !seen.insert(id).second) return;
    b.units.push_back({{f}, false, {}, project});
  };
  for (const std::string& f : o.forms) {
    const std::vector<designer::ProjectForm> listed = designer::ListProjectForms(f);
    if (listed.empty()) {
      addUnit(f, {});
      continue;
    }
    AddInput(b.inputs, f);
    for (const designer::ProjectForm& form : listed) {
      if (form.missing.empty())
        addUnit(form.path, f);
      else
        b.units.push_back({{}, false, form.missing, f});
    }
  }
}

// A batch starts with no interrupt seen, and stops on its deadline only when one is set.
void ClearStops() {
  gInterrupted = false;
  gInterruptCount = 0;
  gStopGate = gHasDeadline;
}

// With --each the forms of several runs are opened side by side here (each
// run later opens its own alone), so that the designer is not set up again
// for every run; once it holds a few dozen it starts afresh, so that what is
// looked at for a run stays the size of the run however many the batch has.
constexpr std::size_t kFormsSideBySide = 64;

// Opens one run's forms to look at them: "" when they open, else why not.
std::string OpenToCheck(const RunOptions& o, const Unit& unit) {
  if (!unit.problem.empty()) return unit.problem;
  if (!o.each) return OpenUnit(o, unit);
  if (designer::FormCount() >= kFormsSideBySide) ResetWorld();
  SetProfileReadOnly(true);
  const designer::Status st = designer::OpenFiles(unit.forms);
  return st.ok ? std::string() : st.message;
}

// Notes what an open form was read from, where its folder is locked, and where --out would save it.
void NoteFormFiles(const RunOptions& o, const Unit& unit, ControlRef form, Batch& b) {
  const designer::RenderedForm r = designer::RenderForm(form, designer::SideFileCopy::WhenChanged);
  const std::string path = designer::FormFilePath(form);
  if (!unit.forms.empty()) {
    AddInput(b.inputs, path);
    if (r.status.ok && r.frxSize != 0) AddInput(b.inputs, r.frxPath);
    // So are the other side files its lines name: they were read too.
    if (r.status.ok)
      for (const auto& other : r.otherSideFiles) AddInput(b.inputs, other.path);
    b.lockPaths.push_back(path);
  }
  if (!o.outDir.empty()) {
    b.outTargets.emplace_back((fs::path(o.outDir) / FileNameOf(path)).string(), path);
    if (r.status.ok && !r.frxName.empty())
      b.outTargets.emplace_back(OwnSideFileTarget(o.outDir, r.frxName, r.frxPath), r.frxPath);
    if (r.status.ok)
      for (const auto& other : r.otherSideFiles)
        b.outTargets.emplace_back(OtherSideFileTarget(o.outDir, other.name, other.path), other.path);
  }
}

// Checks every input first: each run's forms open, and what the outputs would be.
int CheckEveryInput(const RunOptions& o, Batch& b, std::FILE* err) {
  std::unordered_set<ControlRef> seenForms;
  std::unordered_set<std::string> notesShown;  // what loading found wrong, once per form file
  ResetWorld();
  for (Unit& unit : b.units) {
    const std::string problem = OpenToCheck(o, unit);
    // A form named on the command line is an input even when its run is
    // skipped: no output may replace it.
    for (const std::string& f : unit.forms) AddInput(b.inputs, f);
    if (!problem.empty()) {
      if (!o.each || !o.keepGoing) {
        ResetWorld();
        return Refuse(err, problem + (o.write || !o.outDir.empty() ? "; nothing was written" : ""));
      }
      std::fprintf(err, "quilmark: %s; skipped\n", ShownMessage(problem).c_str());
      unit.skip = true;
      b.status = std::max(b.status, RunScriptError);
      continue;
    }
    for (const std::string& note : designer::LoadNotes())
      if (notesShown.insert(note).second)
        std::fprintf(err, "quilmark: warning: %s\n", ShownMessage(note).c_str());
    for (ControlRef form : designer::Forms())
      if (seenForms.insert(form).second) NoteFormFiles(o, unit, form, b);
  }
  ResetWorld();
  return RunOk;
}

// Refuses outputs that would replace an input, or two forms saved to one file.
int CheckTargets(const RunOptions& o, const Batch& b, std::FILE* err) {
  std::unordered_map<std::string, std::size_t> targetNames;
  for (std::size_t i = 0; i < b.outTargets.size(); ++i) {
    const auto& [target, from] = b.outTargets[i];
    KeepVerbatim(target);
    if (std::string in = InputAt(b.inputs, target); !in.empty())
      return Refuse(err, "--out " + o.outDir + ": " + target + " would replace the input " + in +
                             "; nothing was written");
    const auto [at, fresh] = targetNames.emplace(Lower(target), i);
    if (!fresh && b.outTargets[at->second].second != from)
      return Refuse(err, "--out " + o.outDir + ": " + b.outTargets[at->second].second + " and " + from +
                             " would both be saved as " + target + "; nothing was written");
  }
  if (!o.trace.empty() && o.trace != "-")
    if (std::string in = InputAt(b.inputs, o.trace); !in.empty())
      return Refuse(err, "--trace " + o.trace + ": is the input " + in + "; it is not replaced");
  return RunOk;
}

// The folders the forms' saves write in (a link's target's), each once, in the order of their full paths.
std::set<std::string> FoldersToLock(const std::vector<std::string>& lockPaths) {
  std::set<std::string> lockFolders;
  std::unordered_map<std::string, std::string> resolvedFolders;  // each folder resolved once
  for (const std::string& path : lockPaths) {
    const std::string folder = fs::path(common::ResolveLinks(path)).parent_path().string();
    auto [at, added] = resolvedFolders.try_emplace(folder, folder.empty() ? "." : folder);
    if (added) {
      char resolved[PATH_MAX];
      if (::realpath(at->second.c_str(), resolved) != nullptr) at->second = resolved;
      lockFolders.insert(at->second);
    }
  }
  return lockFolders;
}

// Locks the folder of every form for the length of the batch.
int LockFolders(const RunOptions& o, Batch& b, std::FILE* err) {
  // The folder of each form (where its save writes: a link's target's) is
  // locked for the length of the batch, once however many forms it holds (a
  // second lock on it would wait for the first, held by this very run), in one
  // order for every run: that of the folders' full paths with links resolved,
  // which no save changes, so two runs never each hold what the other waits for.
  std::set<FileId> lockedIds;
  for (const std::string& folder : FoldersToLock(b.lockPaths)) {
    if (FileId id; IdentityOf(folder, id) && !lockedIds.insert(id).second) continue;
    FormLock lock;
    if (std::string problem = lock.Take(folder, o.write, o.lockTimeoutSeconds, err); !problem.empty())
      return Refuse(err, problem + (o.write || !o.outDir.empty() ? "; nothing was written" : ""));
    b.locks.push_back(std::move(lock));
  }
  return RunOk;
}

// Points the run's lines and its trace at their streams, opening --trace's file.
int OpenTrace(const RunOptions& o, Batch& b, std::FILE* out, std::FILE* err) {
  b.sink.out = o.trace == "-" ? nullptr : out;
  if (o.trace == "-") {
    b.sink.trace = out;
  } else if (!o.trace.empty()) {
    b.traceFile = std::fopen(o.trace.c_str(), "wb");
    if (!b.traceFile) return Refuse(err, o.trace + ": cannot write the trace: " + std::strerror(errno));
    b.sink.trace = b.traceFile;
  }
  return RunOk;
}

// What the runs printed must reach its files before anything is saved: a
// trace or diff lost to a full disk is an error, not a success.
bool StreamsWritten(const RunOptions& o, Batch& b, std::FILE* out, std::FILE* err) {
  if (b.streamFailed) return false;
  auto failed = [](std::FILE* f) {
    errno = 0;
    return std::fflush(f) != 0 || std::ferror(f) != 0;
  };
  const char* what = nullptr;
  std::string name;
  if (b.traceFile && failed(b.traceFile)) {
    what = "cannot write the trace";
    name = o.trace;
  } else if (failed(out)) {
    what = o.trace == "-" ? "cannot write the trace" : "cannot write what the run prints";
    name = o.trace == "-" ? "--trace -: standard output" : "standard output";
  }
  if (what == nullptr) return true;
  const int e = errno;
  std::fprintf(err, "quilmark: %s: %s: %s\n", name.c_str(), what,
               e != 0 ? std::strerror(e) : "a write failed");
  b.streamFailed = true;
  return false;
}

// Keeps the forms and modules a run changed, each once with its newest bytes, for the next runs to read.
void KeepCodeFiles(std::vector<Output>& codeFiles, std::vector<Output>& changed) {
  for (Output& c : changed) {
    const auto same =
        std::find_if(codeFiles.begin(), codeFiles.end(), [&](const Output& w) { return w.path == c.path; });
    if (same != codeFiles.end())
      same->bytes = std::move(c.bytes);
    else
      codeFiles.push_back(std::move(c));
  }
}

// Adds a run's outputs to the batch's, each file once.
void AddOutputs(std::vector<Output>& outputs, std::unordered_map<std::string, std::size_t>& outputAt,
                std::vector<Output>& added) {
  // A file an earlier run writes too (a side file both add to) takes the later bytes, which hold the
  // earlier.
  for (Output& out1 : added) {
    const auto [same, fresh] = outputAt.try_emplace(out1.path, outputs.size());
    if (!fresh)
      outputs[same->second].bytes = std::move(out1.bytes);
    else
      outputs.push_back(std::move(out1));
  }
}

// Saves what the one run of the batch asks to be written, while its forms are still open.
void SaveTheRun(const RunOptions& o, Batch& b, const RunResult& r, std::FILE* err) {
  // The forms are still open: once their files are in place they count as saved.
  b.listings.reset();
  const int s = CommitAll(o, b.outputs, err);
  b.status = std::max(b.status, s);
  if (s == RunOk)
    for (const auto& [form, rendered] : r.saved) designer::MarkFormSaved(form, rendered);
}

// Runs the script on each run's forms in turn, until one fails without --keep-going.
void RunEveryUnit(const RunOptions& o, Batch& b, std::FILE* out, std::FILE* err) {
  SetStopRequestHook(&StopRequested, &gStopGate);
  std::unordered_map<std::string, std::size_t> outputAt;  // each output's place in `outputs`, by path
  std::vector<Output> sideFiles;  // what the runs so far add to side files, for the next runs to add behind
  std::vector<Output> codeFiles;  // the forms and modules the runs so far changed, for the next runs to read
  bool halted = false;            // a run failed and there is no --keep-going
  int haltStatus = RunOk;
  const bool progress = o.each && isatty(fileno(err)) != 0;
  std::size_t done = 0;
  for (const Unit& unit : b.units) {
    ++done;
    if (unit.skip) continue;
    if (progress) std::fprintf(err, "\r[%zu/%zu] %s\033[K", done, b.units.size(), unit.forms[0].c_str());
    RunResult r = RunOnce(o, b.script, unit, b.sink, out, err, sideFiles, codeFiles);
    KeepCodeFiles(codeFiles, r.codeFiles);
    b.status = std::max(b.status, r.status);
    AddOutputs(b.outputs, outputAt, r.outputs);
    if (!r.outputs.empty())
      for (Output& s1 : r.sideFiles) sideFiles.push_back(std::move(s1));
    const bool failed = r.status != RunOk && r.status != RunCheckChanged;
    if (failed && (!o.each || !o.keepGoing || gInterrupted)) {
      halted = true;
      haltStatus = r.status;
    }
    // Without --keep-partial, a batch that failed writes nothing at all.
    b.discarded = halted && (haltStatus == RunCannotRun || !o.keepPartial);
    if (!b.discarded && !o.each && !StreamsWritten(o, b, out, err)) b.discarded = true;
    if (b.discarded) {
      b.outputs.clear();
      outputAt.clear();
    }
    if (!o.each && !b.discarded) {
      SaveTheRun(o, b, r, err);
      b.outputs.clear();
      outputAt.clear();
    }
    EndRun(r);
    if (halted) break;
  }
  if (progress) std::fprintf(err, "\n");
  SetStopRequestHook(nullptr);
  b.listings.reset();
}

// Saves what the runs left to write, all of it or none, unless the batch dropped it.
void SaveOutputs(const RunOptions& o, Batch& b, std::FILE* out, std::FILE* err) {
  if (!b.discarded && !b.outputs.empty() && !StreamsWritten(o, b, out, err)) b.discarded = true;
  if (b.discarded) {
    if (o.write || !o.outDir.empty()) std::fprintf(err, "quilmark: nothing was written\n");
  } else {
    b.status = std::max(b.status, CommitAll(o, b.outputs, err));
  }
}

// Closes the streams and says how the batch ended: the worst of what happened.
int FinalStatus(const RunOptions& o, Batch& b, std::FILE* out, std::FILE* err) {
  (void)StreamsWritten(o, b, out, err);
  if (b.traceFile && std::fclose(b.traceFile) != 0 && !b.streamFailed) {
    std::fprintf(err, "quilmark: %s: cannot write the trace: %s\n", o.trace.c_str(), std::strerror(errno));
    b.streamFailed = true;
  }
  if (b.streamFailed) b.status = std::max(b.status, RunCannotRun);
  // An interrupt that came when nothing was left to stop still means the command did not end as asked.
  if (gInterrupted && b.status < RunStopped) {
    std::fprintf(err, "quilmark: interrupted\n");
    b.status = RunStopped;
  }
  return b.status;
}

}  // namespace

int RunBatch(const RunOptions& o, std::FILE* out, std::FILE* err) {
  StartDisplay(o);
  if (!common::IsKnownCodePage(o.codePage))
    return Refuse(
        err, "--codepage " + std::to_string(o.codePage) + ": expected 932, 936, 949, 950 or 1250 to 1258");
  struct CodePageForTheRun {
    explicit CodePageForTheRun(int cp) { UseCodePage(cp); }
    ~CodePageForTheRun() { UseCodePage(common::kDefaultCodePage); }
  } codePageForTheRun(o.codePage);
  if (const int s = CheckOptions(o, err); s != RunOk) return s;

  Batch b;
  if (const int s = ReadScript(o, b, err); s != RunOk) return s;
  ListUnits(o, b);
  b.listings.emplace();
  ClearStops();
  if (const int s = CheckEveryInput(o, b, err); s != RunOk) return s;
  if (const int s = CheckTargets(o, b, err); s != RunOk) return s;
  if (const int s = LockFolders(o, b, err); s != RunOk) return s;
  if (const int s = OpenTrace(o, b, out, err); s != RunOk) return s;

  RunEveryUnit(o, b, out, err);
  SaveOutputs(o, b, out, err);
  ResetWorld();
  return FinalStatus(o, b, out, err);
}
