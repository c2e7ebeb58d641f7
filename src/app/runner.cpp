#include "app/runner.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/diff.h"
#include "app/trace.h"
#include "app/world.h"
#include "common/text.h"
#include "designer/designer.h"
#include "host/lifecycle.h"
#include "editor/editor.h"
#include "host/host_services.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "platform/responder.h"
#include "resources/resources.h"
#include "script/eval/compare.h"
#include "script/stmt/driver.h"
#include "script/stmt/engine_state.h"

namespace {

struct Button {
  const char* word;
  int id;
};
constexpr Button kButtons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                               {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};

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

// Stopping a run from outside: the deadline of --timeout and Ctrl+C.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gInterruptCount{0};
std::chrono::steady_clock::time_point gDeadline;
bool gHasDeadline = false;

// What stopped the run from outside, for the trace: "" nothing, else "interrupt" or "timeout".
const char* gStoppedBy = "";

bool StopRequested() {
  if (gInterrupted.load(std::memory_order_relaxed)) {
    gStoppedBy = "interrupt";
    return true;
  }
  if (gHasDeadline && std::chrono::steady_clock::now() >= gDeadline) {
    gStoppedBy = "timeout";
    return true;
  }
  return false;
}

void OnInterrupt(int) {
  if (gInterruptCount.fetch_add(1) >= 1) _exit(130);
  gInterrupted.store(true);
}

// Where the events of a run go while it runs.
struct Sink {
  std::FILE* out = nullptr;    // the human-readable lines, or nullptr
  std::FILE* trace = nullptr;  // JSON lines, or nullptr
};

// A text as a person reads it: the bytes of the chosen code page as UTF-8.
std::string Shown(std::string_view bytes) { return common::CodePageToUtf8(bytes, common::DisplayCodePage()); }

void WriteEvent(const Event& e, void* ctx) {
  auto* sink = static_cast<Sink*>(ctx);
  if (sink->trace) {
    std::string line = EventToJson(e);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), sink->trace);
  }
  if (!sink->out) return;
  if (e.name == "msgbox") {
    std::string line = Shown(e.Text("caption")) + ": " + Shown(e.Text("text"));
    if ((e.Number("style") & MB_TYPEMASK) != MB_OK) line += std::string(" [") + WordFromAnswer(e.Number("answer")) + "]";
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), sink->out);
  } else if (e.name == "inputbox") {
    std::string line = Shown(e.Text("title")) + ": " + Shown(e.Text("prompt")) + " > " + Shown(e.Text("answer")) + "\n";
    std::fwrite(line.data(), 1, line.size(), sink->out);
  }
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return false;
  }
  bytes = ss.str();
  return true;
}

// One whole run: open the forms, start the add-in, run, replay, save.
int RunOnce(const RunOptions& o, const std::string& script, const std::vector<std::string>& forms, Sink& sink,
            std::FILE* out, std::FILE* err) {
  ResetWorld();
  SetProfileReadOnly(true);  // the window placement belongs to the interactive editor

  designer::Status st = forms.empty() ? designer::OpenSampleProject() : designer::OpenFiles(forms);
  if (!st.ok) {
    std::fprintf(err, "quilmark: %s\n", st.message.c_str());
    return RunCannotRun;
  }
  for (const std::string& note : designer::LoadNotes()) std::fprintf(err, "quilmark: warning: %s\n", note.c_str());
  for (const std::string& ref : o.selects) {
    ControlRef c = designer::FindByPath(ref);
    if (c == 0) {
      std::fprintf(err, "quilmark: --select %s: no such form or control\n", ref.c_str());
      return RunCannotRun;
    }
    designer::SetSelected(c, true);
  }
  designer::SetRunMode(o.running);
  for (const std::string& a : o.answers) ResponderPushAnswer(AnswerFromWord(a));
  for (const std::string& t : o.inputs) ResponderPushText(common::Utf8ToCodePage(t, common::DisplayCodePage()));

  RegisterResources();
  if (LibMain(1, 0, 0, "") == 0 || EditorWindow == 0 || EditControl == 0) {
    std::fprintf(err, "quilmark: the editor could not be started\n");
    return RunCannotRun;
  }
  (void)VBINITCC(0, FALSE);
  SetWindowText(EditControl, script.c_str());

  const bool refused = HostGetMode() == HostModeRunning || FindWindow(FormWindowClass, nullptr) == 0;
  SetEventListener(&WriteEvent, &sink);
  gStoppedBy = "";
  SendMessage(EditorWindow, WM_COMMAND, CmdExecuteScript, 0);
  const std::int16_t flag = refused ? std::int16_t{1} : EngineState.ErrorFlag;
  // A quiet end (flag 2) is Exit Script, the stop keys, or the runner's own
  // stop; the last says which, so that a trace tells a timeout from the script's end.
  Event end{"end", {}};
  end.Add("flag", static_cast<int>(flag));
  if (flag == 2 && gStoppedBy[0] != '\0') end.Add("stopped", gStoppedBy);
  RecordEvent(std::move(end));
  for (int i = 0; i < o.replay; ++i) SendMessage(EditorWindow, WM_COMMAND, CmdUndoScript, 0);
  SetEventListener(nullptr, nullptr);
  int status = flag == 1 ? RunScriptError : RunOk;

  if (o.diff) {
    for (ControlRef form : designer::ChangedForms()) {
      const std::string path = designer::FormFilePath(form);
      std::string onDisk, why;
      if (!ReadFile(path, onDisk, why)) onDisk.clear();
      std::string d = UnifiedDiff(onDisk, designer::SerializeForm(form), path, path);
      std::fwrite(d.data(), 1, d.size(), out);
    }
  }
  if (o.write) {
    for (ControlRef form : designer::ChangedForms()) {
      designer::Status s = designer::SaveForm(form);
      if (!s.ok) {
        std::fprintf(err, "quilmark: %s\n", s.message.c_str());
        status = RunCannotRun;
      }
    }
  }
  if (!o.outDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    for (ControlRef form : designer::Forms()) {
      designer::Status s = designer::SaveFormTo(form, o.outDir);
      if (!s.ok) {
        std::fprintf(err, "quilmark: %s\n", s.message.c_str());
        status = RunCannotRun;
      }
    }
  }
  VBTERMCC();
  return status;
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
  sigaction(SIGINT, &sa, nullptr);
}

void UseCodePage(int codePage) {
  common::SetDisplayCodePage(codePage);
  designer::SetCodePage(codePage);
  SetTextCodePage(codePage);
}

int RunBatch(const RunOptions& o, std::FILE* out, std::FILE* err) {
  if (!common::IsKnownCodePage(o.codePage)) {
    std::fprintf(err, "quilmark: --codepage %d: expected 932, 936, 949, 950 or 1250 to 1258\n", o.codePage);
    return RunCannotRun;
  }
  struct CodePageForTheRun {
    explicit CodePageForTheRun(int cp) { UseCodePage(cp); }
    ~CodePageForTheRun() { UseCodePage(common::kDefaultCodePage); }
  } codePageForTheRun(o.codePage);
  for (const std::string& a : o.answers) {
    if (AnswerFromWord(a) == 0) {
      std::fprintf(err, "quilmark: --answer %s: expected ok, cancel, abort, retry, ignore, yes or no\n", a.c_str());
      return RunCannotRun;
    }
  }
  if (o.replay < 0) {
    std::fprintf(err, "quilmark: --replay must not be negative\n");
    return RunCannotRun;
  }
  std::string script, why;
  if (!ReadFile(o.script, script, why)) {
    std::fprintf(err, "quilmark: %s: cannot read the script: %s\n", o.script.c_str(), why.c_str());
    return RunCannotRun;
  }
  // The editor, as the edit control it stands for, ends a line at CR LF only;
  // a script written with line feeds alone (as on Linux) gets CR LF here, so
  // that an error names the line it is on.
  script = WithCrLfLineEnds(script);
  if (script.size() >= static_cast<std::size_t>(ScriptTextLimit)) {
    std::fprintf(err, "quilmark: %s: a script must be shorter than %d bytes (it has %zu)\n", o.script.c_str(),
                 ScriptTextLimit, script.size());
    return RunCannotRun;
  }
  if (script.find('\0') != std::string::npos) {
    std::fprintf(err, "quilmark: %s: a script cannot hold a zero byte\n", o.script.c_str());
    return RunCannotRun;
  }
  if (o.each && o.forms.empty()) {
    std::fprintf(err, "quilmark: --each needs form files\n");
    return RunCannotRun;
  }

  Sink sink;
  sink.out = o.trace == "-" ? nullptr : out;
  std::FILE* traceFile = nullptr;
  if (o.trace == "-") {
    sink.trace = out;
  } else if (!o.trace.empty()) {
    traceFile = std::fopen(o.trace.c_str(), "wb");
    if (!traceFile) {
      std::fprintf(err, "quilmark: %s: cannot write the trace: %s\n", o.trace.c_str(), std::strerror(errno));
      return RunCannotRun;
    }
    sink.trace = traceFile;
  }

  gInterrupted = false;
  gInterruptCount = 0;
  gHasDeadline = o.timeoutSeconds > 0;
  if (gHasDeadline)
    gDeadline = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(o.timeoutSeconds));
  SetStopRequestHook(&StopRequested);

  int status = RunOk;
  if (o.each) {
    const bool progress = isatty(fileno(err)) != 0;
    for (std::size_t i = 0; i < o.forms.size(); ++i) {
      if (progress) std::fprintf(err, "\r[%zu/%zu] %s\033[K", i + 1, o.forms.size(), o.forms[i].c_str());
      int s = RunOnce(o, script, {o.forms[i]}, sink, out, err);
      status = std::max(status, s);
      if (gInterrupted) break;
    }
    if (progress) std::fprintf(err, "\n");
  } else {
    status = RunOnce(o, script, o.forms, sink, out, err);
  }
  SetStopRequestHook(nullptr);
  ResetWorld();
  if (traceFile) std::fclose(traceFile);
  std::fflush(out);
  return status;
}
