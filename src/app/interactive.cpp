#include "app/interactive.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/code_renames.h"
#include "app/designer_tools.h"
#include "app/designer_window.h"
#include "app/server.h"
#include "designer/designer.h"
#include "editor/editor.h"
#include "host/lifecycle.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "script/stmt/driver.h"

namespace {

std::atomic<bool> gQuit{false};

using Clock = std::chrono::steady_clock;
constexpr auto kRunningGrace = std::chrono::milliseconds(250);
// When the running script last polled its stop keys (0: not since the host loop last got control back).
std::atomic<Clock::rep> gLastPoll{0};
Clock::time_point gLastLiveSnapshot{};

// Polled by the run on every statement and loop pass: the clock is read only
// every so many polls, so a tight loop pays for a counter and a load.
bool LiveRunHook() {
  static unsigned polls = 0;
  if ((++polls & 31u) == 0) {
    const Clock::time_point now = Clock::now();
    gLastPoll.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    if (now - gLastLiveSnapshot >= std::chrono::milliseconds(kLiveSnapshotMs)) {
      gLastLiveSnapshot = now;
      PublishSnapshot();
    }
  }
  return gQuit.load(std::memory_order_relaxed);
}

// SIGINT and SIGTERM are taken by a thread of their own (blocked everywhere
// else), so the quit can wake the host thread without running in a handler.
class SignalWatcher {
 public:
  SignalWatcher() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    thread_ = std::thread([this] { Watch(); });
  }
  ~SignalWatcher() {
    stop_ = true;
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Watch() {
    int count = 0;
    while (!stop_) {
      timespec wait{0, 200 * 1000 * 1000};
      if (sigtimedwait(&set_, nullptr, &wait) < 0) continue;
      // The first asks to quit (the save prompt still comes on the page); a
      // second, for when nobody is at the page any more, ends at once.
      if (++count >= 2) _exit(130);
      static constexpr char kNote[] = "quilmark: quitting (press Ctrl+C again to end at once)\n";
      (void)!write(2, kNote, sizeof kNote - 1);
      RequestInteractiveQuit();
    }
  }

  sigset_t set_{};
  sigset_t previous_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

void RequestInteractiveQuit() {
  gQuit.store(true);
  WakeHostThread();
}

void ResetInteractiveQuit() { gQuit.store(false); }

static std::atomic<unsigned> gHelpRequests{0};

void InstallLiveRuns() {
  SetStopRequestHook(&LiveRunHook);
  // There is no help viewer: the page shows the reference when help is asked for.
  // Nothing else of the session reads the events, so none is kept (the record
  // would grow for as long as the page is open) and those only a trace reads
  // are not built.
  SetEventListener(
      [](const Event& e, void*) {
        if (e.name == "help") gHelpRequests.fetch_add(1);
      },
      nullptr, ListenerTakes::WhatIsShown);
  SetEventKeeping(false);
}

unsigned HelpRequests() { return gHelpRequests.load(); }

void RemoveLiveRuns() {
  SetStopRequestHook(nullptr);
  SetEventListener(nullptr, nullptr);
  SetEventKeeping(true);
  gLastPoll.store(0);
}

bool ScriptRunning() {
  const Clock::rep last = gLastPoll.load(std::memory_order_relaxed);
  return last != 0 && Clock::now() - Clock::time_point(Clock::duration(last)) < kRunningGrace;
}

void RunHostLoop() {
  for (;;) {
    // A quit that came while a message was being handled (or whose wake a
    // nested loop took) is woken again, so the wait below cannot sleep on.
    if (gQuit.load()) WakeHostThread();
    MSG msg;
    if (!GetMessage(&msg, 0, 0, 0)) {
      if (msg.message == WM_QUIT || gQuit.load()) return;
      continue;  // a stray wake
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    // Runs happen inside a dispatch: back here, none goes on.
    gLastPoll.store(0, std::memory_order_relaxed);
    OfferCodeRenames(DesignerWindow());
  }
}

namespace {

// The script named among the files, checked as Open checks it before anything
// starts: a regular file of fewer than 32000 bytes. Empty `why` when it can be opened.
std::string ScriptFault(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_size >= ScriptFileLimit) return "a script must be smaller than 32000 bytes";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace

int RunInteractive(const InteractiveOptions& options, std::FILE* out, std::FILE* err) {
  ResetInteractiveQuit();
  // A script (*.qmk) among the files opens in the editor; the rest are forms.
  std::vector<std::string> forms;
  std::string script;
  for (const std::string& name : options.forms) {
    if (!IsScriptFileName(name)) {
      forms.push_back(name);
      continue;
    }
    if (!script.empty()) {
      std::fprintf(err, "quilmark: one script at a time: %s and %s\n", script.c_str(), name.c_str());
      return 2;
    }
    script = name;
  }
  if (!script.empty()) {
    const std::string why = ScriptFault(script);
    if (!why.empty()) {
      std::fprintf(err, "quilmark: the script %s cannot be opened (%s)\n", script.c_str(), why.c_str());
      return 2;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(script, ec);
    if (!ec) script = full.lexically_normal().string();
  }
  designer::Status st = forms.empty() ? designer::OpenSampleProject() : designer::OpenFiles(forms);
  if (!st.ok) {
    std::fprintf(err, "quilmark: %s\n", st.message.c_str());
    return 2;
  }

  InstallCodeRenames();   // the runs' renames are offered to the code after each run
  SignalWatcher signals;  // before the server's thread, which inherits the mask
  PageServer server;
  server.SetRunningProbe(&ScriptRunning);
  server.SetHelpProbe(&HelpRequests);
  std::string why;
  if (!server.Start(options.port, &RequestInteractiveQuit, &why)) {
    std::fprintf(err, "quilmark: %s\n", why.c_str());
    return 2;
  }
  AttachFrontEnd();
  std::fprintf(out, "Quilmark is ready at %s\n", server.Url().c_str());
  std::fprintf(out, "Open it in a browser on this machine; press Ctrl+C (or Quit on the page) to end.\n");
  std::fflush(out);

  RegisterResources();
  // The designer's window first, so the editor made after it has the keyboard.
  (void)CreateDesignerWindow(&RequestInteractiveQuit);
  CreateDesignerTools();
  int status = 0;
  if (LibMain(1, 0, 0, "") == 0 || EditorWindow == 0 || EditControl == 0) {
    std::fprintf(err, "quilmark: the editor could not be started\n");
    status = 2;
  } else {
    (void)VBINITCC(0, FALSE);
    if (!script.empty() && OpenScriptPath(script.c_str()) == 0)
      std::fprintf(err, "quilmark: the script %s could not be read\n", script.c_str());
    InstallLiveRuns();
    for (;;) {
      RunHostLoop();
      // The prompts are answered on the page, which is still served; Cancel
      // on a changed form goes back to work.
      ResetInteractiveQuit();
      if (ConfirmLeavingForms(DesignerWindow())) break;
    }
    RemoveLiveRuns();
    VBTERMCC();
    PublishSnapshot();
  }
  DestroyDesignerTools();
  DestroyDesignerWindow();
  DetachFrontEnd();
  server.Stop();
  return status;
}
