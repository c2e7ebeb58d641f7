// The modal loop under dialogs, message boxes and file dialogs: its idle hook,
// its result, its nesting, and the responder as one of its idle hooks.
#include "platform/modal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/events.h"
#include "platform/filedlg.h"
#include "platform/responder.h"
#include "platform/responder_internal.h"
#include "platform_fixture.h"

namespace {

// Runs modal loops and checks what ends them, in which order and with what result. A run
// dispatches waiting messages first and calls the idle hooks once the queue is empty; a hook, or a
// window procedure that finds the run through CurrentModalRun, ends it with EndModal. ModalTest
// does this with bare runs and a scripted hook. ResponderHookTest puts a spy ahead of the
// responder's hook and opens real boxes, dialogs and file dialogs. The hook list and the logs are
// global, so they are reset between cases.
constexpr UINT Ping = WM_USER + 40;    // logged by the test window
constexpr UINT EndRun = WM_USER + 41;  // ends the current run with wParam

// The wParam of each Ping in the order dispatched; its size tells an idle hook how many have been
// handled.
std::vector<UINT> Heard;

// EndRun works only while a run is current; outside one the null check lets it fall through to the
// default handling.
LRESULT TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == Ping) Heard.push_back(static_cast<UINT>(wParam));
  if (message == EndRun && CurrentModalRun() != nullptr)
    EndModal(*CurrentModalRun(), static_cast<int>(wParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// What the idle hook of a test does on its n-th call (0-based), and what it saw.
struct IdleScript {
  HWND window = 0;
  std::vector<std::size_t> heardAtIdle;  // messages dispatched when each idle came
  std::function<void(ModalRun&, std::size_t call)> act;
};
// Points at a script on the running test's stack, or is null to make the hook do nothing. It must
// not outlive that script.
IdleScript* Script = nullptr;

// Takes part only in bare runs of kind Other, so dialogs and boxes are left alone. The call number
// is read before the push, which makes the first call 0.
void ScriptedHook(ModalRun& run) {
  if (Script == nullptr || run.kind != ModalKind::Other) return;
  const std::size_t call = Script->heardAtIdle.size();
  Script->heardAtIdle.push_back(Heard.size());
  // Runs last, so an idle that ends the run has already been counted.
  if (Script->act) Script->act(run, call);
}

class ModalTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Heard.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "modaltest";
    RegisterClass(&wc);
    window_ = CreateWindow("modaltest", "w", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    AddModalIdleHook(ScriptedHook);
  }
  void TearDown() override {
    // The hook list outlasts the fixture, so the hook has to be taken out here or it would be
    // called in later tests.
    RemoveModalIdleHook(ScriptedHook);
    Script = nullptr;
    PlatformTest::TearDown();
  }
  HWND window_ = 0;
};

TEST_F(ModalTest, IdleComesWhenTheQueueRunsEmptyAndNotWhileMessagesWait) {
  struct Case {
    const char* name;
    int posted;         // Ping messages waiting when the run starts
    bool endByMessage;  // an EndRun(5) waits after them
    std::function<void(ModalRun&, std::size_t)> act;
    std::vector<std::size_t> heardAtIdle;
    int result;
    bool forced;
  };
  const HWND w = window_;
  // Each list in heardAtIdle has one entry per idle call. In the second case one Ping is handled
  // before the first idle, which posts another, so the next idle sees 2. In the last case nothing
  // is ever posted and nobody ends the run: two idles see 0, then the run is forced to end with
  // IDCANCEL.
  const Case cases[] = {
      {"idle after every waiting message",
       3,
       false,
       [](ModalRun& run, std::size_t) { EndModal(run, 7); },
       {3},
       7,
       false},
      {"a message posted at idle comes before the next idle",
       1,
       false,
       [w](ModalRun& run, std::size_t call) {
         if (call == 0)
           PostMessage(w, Ping, 99, 0);
         else
           EndModal(run, 8);
       },
       {1, 2},
       8,
       false},
      {"ended by a message: no idle at all", 2, true, nullptr, {}, 5, false},
      {"a hook that never ends it: one last chance, then forced", 0, false, nullptr, {0, 0}, IDCANCEL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heard.clear();
    IdleScript script;
    script.act = c.act;
    Script = &script;
    for (int i = 0; i < c.posted; ++i) PostMessage(window_, Ping, static_cast<WPARAM>(i), 0);
    // Queued behind the pings, so they are all handled first and the run ends with 5 before the
    // queue is ever empty.
    if (c.endByMessage) PostMessage(window_, EndRun, 5, 0);
    ModalRun run;
    EXPECT_EQ(RunModal(run), c.result);
    EXPECT_EQ(script.heardAtIdle, c.heardAtIdle);
    EXPECT_EQ(run.forced, c.forced);
    // A finished run must no longer be the current one, or a late EndRun would reach a dead
    // object.
    EXPECT_EQ(CurrentModalRun(), nullptr);
    // script is about to leave scope.
    Script = nullptr;
  }
}

TEST_F(ModalTest, QuitEndsTheRunAndIsPostedAgainForTheOuterLoop) {
  // With no act set the hook never ends the run, which leaves the quit as the only cause.
  IdleScript script;
  Script = &script;
  PostMessage(window_, Ping, 1, 0);
  PostQuitMessage(3);
  ModalRun run;
  EXPECT_EQ(RunModal(run), IDCANCEL);
  EXPECT_TRUE(run.forced);
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  // The exit code survives being taken by the inner run and posted again.
  EXPECT_EQ(msg.wParam, 3u);
}

// ---------------------------------------------------------------------------
// The responder, one idle hook for every kind of modal run.

std::vector<ModalKind> Offered;
// Only takes notes and never ends a run, so the responder behind it still gets its turn.
void Spy(ModalRun& run) { Offered.push_back(run.kind); }

constexpr int NameFieldId = 100;

// The dialog parameter is the address of a std::string owned by the caller, kept as window user
// data until a button is pressed. The string must live until the dialog has closed.
BOOL NameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowUserData(dialog, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    char text[64] = {};
    // Read before EndDialog, while the edit field is still there. Both buttons store the text, and
    // the button's id becomes the result.
    GetDlgItemText(dialog, NameFieldId, text, sizeof text);
    *reinterpret_cast<std::string*>(GetWindowUserData(dialog)) = text;
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

DialogTemplate NameTemplate() {
  constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
  DialogTemplate t;
  t.cx = 120;
  t.cy = 40;
  t.style = WS_POPUP | WS_CAPTION;
  t.caption = "Name";
  t.items = {
      {NameFieldId, "edit", "", 5, 5, 100, 12, Child | WS_BORDER | WS_TABSTOP},
      {IDOK, "button", "OK", 5, 20, 40, 14, Child | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDCANCEL, "button", "Cancel", 50, 20, 40, 14, Child | WS_TABSTOP},
  };
  return t;
}

class ResponderHookTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Offered.clear();
    // The spy first, so that it sees each run before the responder answers it.
    RemoveModalIdleHook(ResponderIdleHook);
    AddModalIdleHook(Spy);
    AddModalIdleHook(ResponderIdleHook);
  }
  void TearDown() override {
    RemoveModalIdleHook(Spy);
    // Removed before being added, so it is registered once whether or not the test took it out.
    // The last effect is a hook list without the spy.
    RemoveModalIdleHook(ResponderIdleHook);
    AddModalIdleHook(ResponderIdleHook);
    PlatformTest::TearDown();
  }
};

// One kind of modal window with its script and two expected answers, so the same table serves the
// tests with and without the responder.
struct AnswerCase {
  const char* name;
  std::function<void()> script;  // what the responder is given
  std::function<int()> show;     // shows the box or dialog and gives its answer
  ModalKind kind;
  int answer;      // with the responder
  int unanswered;  // with no responder: what the primitive falls back to
};

// The buffers are static because the lambdas use them without capturing and are called after this
// function has returned.
const std::vector<AnswerCase>& AnswerCases() {
  static std::string typed;
  static char file[260];
  // In the first box the scripted No differs from the fallback Yes, which tells an answered box
  // from an unanswered one. A yes/no box has no Abort button, so that script falls back to the
  // second button, No.
  static const std::vector<AnswerCase> cases = {
      {"message box takes the scripted button", [] { ResponderPushAnswer(IDNO); },
       [] { return MessageBox(0, "Save?", "Q", MB_YESNOCANCEL); }, ModalKind::MessageBox, IDNO, IDYES},
      {"message box with an answer it lacks: its default", [] { ResponderPushAnswer(IDABORT); },
       [] { return MessageBox(0, "Save?", "Q", MB_YESNO | MB_DEFBUTTON2); }, ModalKind::MessageBox, IDNO,
       IDNO},
      {"dialog gets the text typed and OK pressed", [] { ResponderPushText("Ann"); },
       [] {
         // The starting value cannot pass for typed text. Unless "Ann" arrives, the result is -2,
         // so pressing OK with the wrong text does not count.
         typed = "<none>";
         const int r =
             DialogBoxIndirectParam(0, NameTemplate(), 0, NameProc, reinterpret_cast<LPARAM>(&typed));
         return typed == "Ann" ? r : -2;
       },
       ModalKind::Dialog, IDOK, -2},
      {"file dialog takes the scripted name", [] { ResponderPushPath("/tmp/qm-modal-test-name.qmk"); },
       [] {
         // Emptied each time, so a name left by an earlier call cannot satisfy the comparison.
         std::memset(file, 0, sizeof file);
         OPENFILENAME ofn;
         ofn.lpstrFile = file;
         ofn.nMaxFile = sizeof file;
         const BOOL ok = GetSaveFileName(&ofn);
         // Gives 1 only if the dialog succeeded and the name came through whole.
         return ok != FALSE && std::string(file) == "/tmp/qm-modal-test-name.qmk" ? 1 : 0;
       },
       ModalKind::FileDialog, 1, 0},
      {"file dialog cancelled", [] { ResponderPushCancel(); },
       [] {
         std::memset(file, 0, sizeof file);
         OPENFILENAME ofn;
         ofn.lpstrFile = file;
         ofn.nMaxFile = sizeof file;
         return static_cast<int>(GetOpenFileName(&ofn));
       },
       ModalKind::FileDialog, 0, 0},
  };
  return cases;
}

TEST_F(ResponderHookTest, EveryModalKindIsAnsweredThroughTheIdleHook) {
  for (const AnswerCase& c : AnswerCases()) {
    SCOPED_TRACE(c.name);
    // An answer that was never used would otherwise be given to the next case.
    ResponderClear();
    Offered.clear();
    c.script();
    EXPECT_EQ(c.show(), c.answer);
    ASSERT_FALSE(Offered.empty());
    // Only the first entry is compared, since a run can be offered to the hooks more than once.
    EXPECT_EQ(Offered.front(), c.kind);
  }
}

TEST_F(ResponderHookTest, WithoutTheResponderHookNothingIsAnswered) {
  // The spy stays registered but ends nothing, so each run reaches its own fallback. TearDown puts
  // the responder back.
  RemoveModalIdleHook(ResponderIdleHook);
  for (const AnswerCase& c : AnswerCases()) {
    SCOPED_TRACE(c.name);
    ResponderClear();
    c.script();
    EXPECT_EQ(c.show(), c.unanswered);
  }
}

// A message box over a dialog: the box is the inner run and ends first; the
// dialog goes on with the box's answer.
struct NestedCase {
  int boxAnswer;
  int dialogResult;
};

std::vector<std::string> NestLog;

BOOL ConfirmProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    NestLog.push_back("ok pressed");
    // Blocks inside the dialog's command handler: the box runs a loop of its own, and the lines
    // below wait for its answer.
    const int answer = MessageBox(dialog, "Sure?", "Confirm", MB_YESNO);
    NestLog.push_back(std::string("box answered ") + (answer == IDYES ? "yes" : "no"));
    // Checks that closing the box made the dialog's run current again, which EndDialog is about to
    // follow.
    NestLog.push_back(CurrentModalRun() != nullptr && CurrentModalRun()->kind == ModalKind::Dialog
                          ? "dialog current again"
                          : "dialog not current");
    // After No the dialog stays open, so something else has to close it.
    if (answer == IDYES) EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    NestLog.push_back("cancel pressed");
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ResponderHookTest, MessageBoxOverADialogEndsFirst) {
  const NestedCase cases[] = {{IDYES, IDOK}, {IDNO, IDCANCEL}};
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(c.boxAnswer);
    // The whole event record is compared below, so nothing from the previous case may remain in
    // it.
    PlatformReset();
    NestLog.clear();
    Offered.clear();
    // The one answer is meant for the box. The dialog opens first but has its OK pressed without
    // using it up.
    ResponderPushAnswer(c.boxAnswer);
    DialogTemplate t;
    t.cx = 100;
    t.cy = 40;
    t.style = WS_POPUP | WS_CAPTION;
    t.caption = "Outer";
    t.items = {{IDOK, "button", "OK", 5, 5, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
               {IDCANCEL, "button", "Cancel", 50, 5, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
    EXPECT_EQ(DialogBoxIndirectParam(0, t, 0, ConfirmProc, 0), c.dialogResult);
    std::vector<std::string> want = {
        "ok pressed", c.boxAnswer == IDYES ? "box answered yes" : "box answered no", "dialog current again"};
    // Yes closes the dialog from the OK handler. No leaves it open until Cancel is pressed, which
    // adds this entry and gives IDCANCEL.
    if (c.boxAnswer == IDNO) want.push_back("cancel pressed");
    EXPECT_EQ(NestLog, want);
    // Just two offers even in the No case: Cancel is pressed without the dialog being offered to
    // the hooks again.
    EXPECT_EQ(Offered, (std::vector<ModalKind>{ModalKind::Dialog, ModalKind::MessageBox}));
    EXPECT_EQ(CurrentModalRun(), nullptr);
    // The box's record comes before the dialog's: the inner run ended first.
    std::vector<std::string> names;
    for (const Event& e : RecordedEvents()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"msgbox", "dialog"}));
  }
}

}  // namespace
