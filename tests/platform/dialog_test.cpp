// The dialog manager: templates in dialog units, the modal loop, the dialog's
// keys, the item helpers and the responder that answers dialogs headless.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/events.h"
#include "platform/hook.h"
#include "platform/responder.h"
#include "support/fixture.h"

namespace {

// Runs the dialog manager on small templates built in code and checks results, window states and
// recorded events. Many tests open a template with ScriptedProc, which takes its orders from
// g_script and writes back what it saw, so a test fills g_script, runs the dialog and compares
// afterwards. SetUp clears both scripts, so nothing carries over between tests. Without a front
// end the responder answers a modal dialog from its queue. The key tests feed messages to a
// modeless dialog instead, and the last group attaches a front end and queues its input before the
// dialog opens.
constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
constexpr int FieldId = 1002;
constexpr int PromptId = 1001;
constexpr int ExtraButtonId = 7;

// Item order is the tab order, and the key tests count on it: OK, Extra, the field, Cancel, with
// the static passed over. The field's start text matters too, since its five characters are the
// selection length checked after a Tab.
DialogTemplate FieldTemplate() {
  DialogTemplate t;
  t.resourceId = 9106;
  t.cx = 185;
  t.cy = 58;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.caption = "Field";
  t.items = {
      {IDOK, "button", "OK", 129, 6, 50, 14, Child | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {PromptId, "static", "Prompt", 6, 7, 114, 11, Child | SS_LEFT},
      {ExtraButtonId, "button", "Extra", 129, 24, 50, 14, Child | WS_TABSTOP},
      {FieldId, "edit", "start", 5, 40, 174, 13, Child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {IDCANCEL, "button", "Cancel", 60, 24, 50, 14, Child | WS_TABSTOP},
  };
  return t;
}

// Two numbers let both shapes be registered side by side. The one without OK makes the responder
// fall back to Cancel.
DialogTemplate ButtonsOnly(bool withOk) {
  DialogTemplate t;
  t.resourceId = withOk ? 9201 : 9202;
  t.cx = 100;
  t.cy = 40;
  t.style = WS_POPUP | WS_CAPTION;
  t.caption = "Buttons";
  if (withOk) t.items.push_back({IDOK, "button", "OK", 5, 5, 40, 14, Child | WS_TABSTOP | BS_DEFPUSHBUTTON});
  t.items.push_back({IDCANCEL, "button", "Cancel", 50, 5, 40, 14, Child | WS_TABSTOP});
  return t;
}

// A dialog procedure driven by a script of behaviour the tests set up.
struct ProcScript {
  // TRUE lets the dialog manager set the focus to the first tab stop; FALSE leaves it where the
  // procedure put it.
  BOOL initResult = TRUE;
  int focusOnInit = 0;       // with initResult FALSE: the control the procedure focuses
  int fieldLimit = 0;        // EM_LIMITTEXT in WM_INITDIALOG
  bool acceptOk = true;      // OK ends the dialog with okResult
  bool acceptCancel = true;  // Cancel ends it with IDCANCEL
  // Neither IDOK nor IDCANCEL, so a result of 42 proves that the value given to EndDialog came
  // through.
  int okResult = 42;
  LPARAM initParam = 0;
  std::vector<int> commands;  // ids of WM_COMMAND in order
  std::string fieldAtOk;      // the field's text when OK came
  // The -1 here and below means not looked at yet, which equals neither TRUE nor FALSE. An
  // expectation therefore fails when OK never came.
  BOOL ownerEnabledAtOk = -1;
  HWND dialog = 0;
  HWND owner = 0;
  HWND other = 0;
  BOOL otherEnabledAtOk = -1;
  RECT clientAtOk, windowAtOk;
  bool nestAtOk = false;  // OK opens a second dialog first
  int nestedResult = 0;
  BOOL outerEnabledDuringNested = -1;
};
ProcScript g_script;
ProcScript g_nested;

// Runs inside the OK handling of ScriptedProc, so g_script.dialog is the outer dialog and is still
// open. Ending with 5 sets the inner result apart from the outer 42.
BOOL NestedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    g_nested.outerEnabledDuringNested = IsWindowEnabled(g_script.dialog);
    EndDialog(dialog, 5);
    return TRUE;
  }
  return FALSE;
}

BOOL ScriptedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_script.dialog = dialog;
      g_script.initParam = lParam;
      if (g_script.fieldLimit > 0) SendDlgItemMessage(dialog, FieldId, EM_LIMITTEXT, g_script.fieldLimit, 0);
      if (g_script.focusOnInit != 0) SetFocus(GetDlgItem(dialog, g_script.focusOnInit));
      return g_script.initResult;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // An edit field reports its changes through WM_COMMAND as well, with codes other than
      // BN_CLICKED. Without this filter typing would add FieldId to the list and the exact
      // comparisons of commands would fail.
      if (CommandNotification(lParam) != BN_CLICKED) return FALSE;
      g_script.commands.push_back(id);
      if (id == IDOK) {
        // Everything is sampled before EndDialog, because afterwards the windows are enabled again
        // and the dialog with its field is destroyed.
        g_script.fieldAtOk = GetWindowTextString(GetDlgItem(dialog, FieldId));
        if (g_script.owner != 0) g_script.ownerEnabledAtOk = IsWindowEnabled(g_script.owner);
        if (g_script.other != 0) g_script.otherEnabledAtOk = IsWindowEnabled(g_script.other);
        GetClientRect(dialog, &g_script.clientAtOk);
        GetWindowRect(dialog, &g_script.windowAtOk);
        if (g_script.nestAtOk) {
          g_nested.nestedResult = DialogBoxParam(0, 9201, dialog, NestedProc, 0);
        }
        // A refused OK is still reported as handled. The dialog just stays open, which is what
        // sends the responder on to Cancel.
        if (g_script.acceptOk) EndDialog(dialog, g_script.okResult);
        return TRUE;
      }
      if (id == IDCANCEL && g_script.acceptCancel) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

LRESULT PlainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class DialogTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    g_script = ProcScript{};
    g_nested = ProcScript{};
    RegisterDialogResource(FieldTemplate());
    RegisterDialogResource(ButtonsOnly(true));
    RegisterDialogResource(ButtonsOnly(false));
    WNDCLASS wc;
    wc.lpfnWndProc = PlainWndProc;
    wc.lpszClassName = "DialogTestOwner";
    RegisterClass(&wc);
  }
  HWND MakeTopLevel(const char* caption) {
    return CreateWindow("DialogTestOwner", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0,
                        0, nullptr);
  }
  Event LastDialogEvent() {
    auto events = RecordedEventsNamed("dialog");
    return events.empty() ? Event{} : events.back();
  }
};

// A horizontal unit is a quarter of the font's base width and a vertical one an eighth of its base
// height. At 8 points the base is 6 by 13, so 117 units across are 117 * 6 / 4 = 175.5 pixels and
// 43 down are 43 * 13 / 8 = 69.875.
TEST(DialogUnits, ConvertByTheFontsBaseUnitsWithRounding) {
  struct Case {
    int x, y, cx, cy, points;
    RECT expected;
  };
  // Sizes are rounded by themselves and then added to the rounded corner. In the third row the
  // left edge is 1.5, so 2, and the width 1.5, so 2 again, which puts the right edge at 4;
  // rounding the edge at 2 units would give 3.
  const Case cases[] = {
      {0, 0, 117, 43, 8, {0, 0, 176, 70}},  // 175.5 and 69.875 round up
      {4, 8, 50, 14, 8, {6, 13, 81, 36}},   // 4 units across are one average character
      {1, 1, 1, 1, 8, {2, 2, 4, 4}},        // 1.5 and 1.625 round up
      {-1, -1, 0, 0, 8, {-2, -2, -2, -2}},  // rounded away from zero
      {129, 6, 50, 14, 8, {194, 10, 269, 33}},
      {4, 8, 4, 8, 10, {8, 16, 16, 32}},  // 10 points: base units 8 by 16
      {INT_MAX, INT_MIN, INT_MAX, 0, 8, {INT_MAX, INT_MIN, INT_MAX, INT_MIN}},  // clamped, never wrapped
  };
  for (const auto& c : cases) {
    DialogTemplate t;
    t.fontPoints = c.points;
    RECT r = DialogUnitsToPixels(t, c.x, c.y, c.cx, c.cy);
    EXPECT_EQ(r, c.expected) << c.x << "," << c.y << " " << c.cx << "x" << c.cy << " at " << c.points;
  }
}

TEST_F(DialogTest, ResourcesAreFoundByNumberAndByNameWithoutRegardToCase) {
  DialogTemplate about;
  about.name = "ABOUT_TEST";
  about.caption = "first";
  RegisterDialogResource(about);
  ASSERT_NE(FindDialogResource("About_Test"), nullptr);
  EXPECT_EQ(FindDialogResource("about_test")->caption, "first");
  about.caption = "second";
  RegisterDialogResource(about);
  EXPECT_EQ(FindDialogResource("ABOUT_TEST")->caption, "second") << "registering again replaces";
  EXPECT_EQ(FindDialogResource(9106)->caption, "Field");
  EXPECT_EQ(FindDialogResource("#9106")->caption, "Field");
  EXPECT_EQ(FindDialogResource(0), nullptr);
  EXPECT_EQ(FindDialogResource("nothing"), nullptr);
  EXPECT_EQ(DialogBoxParam(0, 4711, 0, ScriptedProc, 0), -1);
  EXPECT_EQ(DialogBoxParam(0, "nothing", 0, ScriptedProc, 0), -1);
}

TEST_F(DialogTest, ResponderTypesIntoTheFieldAndPressesOk) {
  g_script.fieldLimit = 200;
  // Fifty letters more than the limit. The event's typed entry keeps all 250 as they were queued,
  // while text1002 and fieldAtOk show the 200 the field accepted.
  ResponderPushText(std::string(250, 'a'));
  int result = DialogBoxParam(0, 9106, 0, ScriptedProc, 1234);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(g_script.initParam, 1234);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDOK});
  // Typing replaced the selected start text, and the limit held.
  EXPECT_EQ(g_script.fieldAtOk, std::string(200, 'a'));
  Event e = LastDialogEvent();
  EXPECT_EQ(e.Number("template"), 9106);
  EXPECT_EQ(e.Text("caption"), "Field");
  EXPECT_EQ(e.Text("text1001"), "Prompt");
  EXPECT_EQ(e.Text("text1002"), std::string(200, 'a'));
  EXPECT_EQ(e.Text("typed"), std::string(250, 'a'));
  EXPECT_EQ(e.Text("button"), "OK");
  EXPECT_EQ(e.Number("result"), 42);
  EXPECT_FALSE(IsWindow(g_script.dialog)) << "the dialog is destroyed when its loop ends";
}

TEST_F(DialogTest, WithoutScriptedTextOkIsPressedWithTheFieldAsItStands) {
  int result = DialogBoxParam(0, 9106, 0, ScriptedProc, 0);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(g_script.fieldAtOk, "start");
  EXPECT_FALSE(LastDialogEvent().Has("typed"));
}

TEST_F(DialogTest, DialogsWithoutFieldAreAnsweredByOkOrElseCancel) {
  EXPECT_EQ(DialogBoxParam(0, 9201, 0, ScriptedProc, 0), 42);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDOK});
  g_script.commands.clear();
  EXPECT_EQ(DialogBoxParam(0, 9202, 0, ScriptedProc, 0), IDCANCEL);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDCANCEL});
  EXPECT_EQ(LastDialogEvent().Text("button"), "Cancel");
}

TEST_F(DialogTest, RefusedOkIsFollowedByCancelAndAStuckDialogIsClosedByForce) {
  g_script.acceptOk = false;
  EXPECT_EQ(DialogBoxParam(0, 9106, 0, ScriptedProc, 0), IDCANCEL);
  EXPECT_EQ(g_script.commands, (std::vector<int>{IDOK, IDCANCEL}));
  EXPECT_FALSE(LastDialogEvent().Has("forced"));

  g_script = ProcScript{};
  g_script.acceptOk = false;
  g_script.acceptCancel = false;
  EXPECT_EQ(DialogBoxParam(0, 9106, 0, ScriptedProc, 0), IDCANCEL);
  // A forced end also returns IDCANCEL, so this entry is what tells it from a Cancel the procedure
  // accepted.
  EXPECT_TRUE(LastDialogEvent().Has("forced"));
  EXPECT_FALSE(IsWindow(g_script.dialog));
}

TEST_F(DialogTest, OwnerAndOtherWindowsAreDisabledOnlyWhileTheDialogRuns) {
  HWND owner = MakeTopLevel("owner");
  HWND other = MakeTopLevel("other");
  HWND alreadyDisabled = MakeTopLevel("disabled");
  EnableWindow(alreadyDisabled, FALSE);
  g_script.owner = owner;
  g_script.other = other;
  EXPECT_EQ(DialogBoxParam(0, 9201, owner, ScriptedProc, 0), 42);
  EXPECT_EQ(g_script.ownerEnabledAtOk, FALSE);
  EXPECT_EQ(g_script.otherEnabledAtOk, FALSE);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_FALSE(IsWindowEnabled(alreadyDisabled)) << "a window that was disabled stays disabled";
}

// Both dialogs come from template 9201, so one resource has to work twice at once. The outer
// dialog is the owner of the inner one and is disabled by it, just as the plain window is by the
// outer.
TEST_F(DialogTest, NestedDialogDisablesTheOuterOneAndReturnsItsOwnResult) {
  HWND owner = MakeTopLevel("owner");
  g_script.owner = owner;
  g_script.nestAtOk = true;
  EXPECT_EQ(DialogBoxParam(0, 9201, owner, ScriptedProc, 0), 42);
  EXPECT_EQ(g_nested.nestedResult, 5);
  EXPECT_EQ(g_nested.outerEnabledDuringNested, FALSE);
  EXPECT_TRUE(IsWindowEnabled(owner));
  auto events = RecordedEventsNamed("dialog");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Number("result"), 5) << "the inner dialog ends first";
  EXPECT_EQ(events[1].Number("result"), 42);
}

TEST_F(DialogTest, TemplateSizeIsTheClientAreaAndPositionIsInTheOwnersClientArea) {
  HWND owner = MakeTopLevel("owner");
  RECT ownerWindow, ownerClient;
  ASSERT_TRUE(GetWindowRect(owner, &ownerWindow));
  ASSERT_TRUE(GetClientRect(owner, &ownerClient));
  EXPECT_EQ(DialogBoxParam(0, 9201, owner, ScriptedProc, 0), 42);
  // 100 by 40 dialog units are 150 by 65 pixels of client area.
  EXPECT_EQ(g_script.clientAtOk, (RECT{0, 0, 150, 65}));
  // The borders are worked out from the difference between window and client size, taking the
  // bottom border to be as thick as the sides. A 300 wide window with a 298 wide client area would
  // have a border of 1; what is left of the height difference is the top border with the caption.
  int ownerBorder = ((ownerWindow.right - ownerWindow.left) - ownerClient.right) / 2;
  int ownerTop = (ownerWindow.bottom - ownerWindow.top) - ownerClient.bottom - ownerBorder;
  // The template's position 0, 0 is the top left corner of the owner's client area.
  EXPECT_EQ(g_script.windowAtOk.left, ownerWindow.left + ownerBorder);
  EXPECT_EQ(g_script.windowAtOk.top, ownerWindow.top + ownerTop);
}

// A window whose procedure runs a dialog when it is sent a message: a dialog
// started from inside another modal loop.
int g_fromLoopResult = 0;
// The window procedure stays in this call until the dialog has ended, while the loop that
// dispatched the message waits further down the stack.
LRESULT DialogStarterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    g_fromLoopResult = DialogBoxParam(0, 9201, hwnd, ScriptedProc, 0);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(DialogTest, RunsInsideAnotherModalLoop) {
  WNDCLASS wc;
  wc.lpfnWndProc = DialogStarterProc;
  wc.lpszClassName = "DialogStarter";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND starter = CreateWindow("DialogStarter", "starter", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0,
                              0, 0, nullptr);
  // Posted, not sent: a sent message would run the dialog right here, before the outer loop has
  // started.
  PostMessage(starter, WM_USER + 1, 0, 0);
  struct Done {
    // Zero means no result yet. A dialog that could not be opened gives -1, which ends the loop
    // too and then fails the comparison with 42.
    static bool Check(void*) { return g_fromLoopResult != 0; }
  };
  RunModalLoop(Done::Check, nullptr);
  EXPECT_EQ(g_fromLoopResult, 42);
  EXPECT_TRUE(IsWindowEnabled(starter));
}

BOOL EndsAtOnce(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, 77);
    return TRUE;
  }
  if (message == WM_COMMAND) g_script.commands.push_back(LOWORD(wParam));
  return FALSE;
}

TEST_F(DialogTest, EndDialogDuringInitialisationEndsWithoutAnswer) {
  ResponderPushText("unused");
  EXPECT_EQ(DialogBoxParam(0, 9106, 0, EndsAtOnce, 0), 77);
  EXPECT_TRUE(g_script.commands.empty()) << "nothing was pressed";
  EXPECT_FALSE(LastDialogEvent().Has("typed"));
  // The text stays queued for the next dialog that asks for one.
  EXPECT_EQ(DialogBoxParam(0, 9106, 0, ScriptedProc, 0), 42);
  EXPECT_EQ(g_script.fieldAtOk, "unused");
}

// The keys of a dialog, on a modeless dialog fed messages directly.
class DialogKeysTest : public DialogTest {
 protected:
  // A modeless dialog returns at once and has no loop of its own, so the tests decide which
  // messages it gets. initResult and the focus have to be in g_script before the call because
  // WM_INITDIALOG is handled inside it.
  HWND Open(BOOL initResult, int focusOnInit = 0) {
    g_script.initResult = initResult;
    g_script.focusOnInit = focusOnInit;
    HWND d = CreateDialogIndirectParam(0, FieldTemplate(), 0, ScriptedProc, 0);
    EXPECT_NE(d, 0u);
    return d;
  }
  // Addresses the message to the focused control, as the system does with key input, and to the
  // dialog itself when nothing has the focus. IsDialogMessage must report each of these keys as
  // consumed.
  void Key(HWND dialog, int vk) {
    MSG msg;
    msg.hwnd = GetFocus() != 0 ? GetFocus() : dialog;
    msg.message = WM_KEYDOWN;
    msg.wParam = static_cast<WPARAM>(vk);
    msg.lParam = 1;
    EXPECT_TRUE(IsDialogMessage(dialog, &msg));
  }
};

TEST_F(DialogKeysTest, TrueFromInitFocusesTheFirstTabStop) {
  HWND d = Open(TRUE);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, IDOK));
}

TEST_F(DialogKeysTest, FalseFromInitKeepsTheProceduresFocus) {
  HWND d = Open(FALSE, FieldId);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, FieldId));
}

TEST_F(DialogKeysTest, TabAndShiftTabMoveBetweenTabStopsAndWrap) {
  HWND d = Open(TRUE);
  const int forward[] = {ExtraButtonId, FieldId, IDCANCEL, IDOK};  // the static has no tab stop
  for (int id : forward) {
    Key(d, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, id)) << "forward to " << id;
  }
  // Tab into an edit field selects its whole text.
  Key(d, VK_TAB);
  Key(d, VK_TAB);
  ASSERT_EQ(GetFocus(), GetDlgItem(d, FieldId));
  // EM_GETSEL packs the start of the selection into the low word and its end into the high word: 0
  // and 5 cover the whole word "start".
  LRESULT sel = SendDlgItemMessage(d, FieldId, EM_GETSEL, 0, 0);
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sel)), 0);
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(sel)), 5);
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
  HWND d = Open(FALSE, FieldId);
  Key(d, VK_RETURN);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDOK}) << "from the field: the default push button";
  g_script.commands.clear();
  // The OK just pressed went through EndDialog, but the modeless dialog's window remains until it
  // is destroyed, so the same one can be used again.
  SetFocus(GetDlgItem(d, ExtraButtonId));
  Key(d, VK_RETURN);
  EXPECT_EQ(g_script.commands, std::vector<int>{ExtraButtonId}) << "a focused push button is pressed itself";
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, EscSendsCancelAndTheirCharactersNeverReachTheField) {
  HWND d = Open(FALSE, FieldId);
  Key(d, VK_ESCAPE);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDCANCEL});
  // Enter, Tab and Esc as characters. In a message loop TranslateMessage makes them from the key
  // presses, and the dialog has to swallow them or the field would receive them as text.
  for (int c : {13, 9, 27}) {
    MSG msg;
    msg.hwnd = GetDlgItem(d, FieldId);
    msg.message = WM_CHAR;
    msg.wParam = static_cast<WPARAM>(c);
    EXPECT_TRUE(IsDialogMessage(d, &msg));
  }
  EXPECT_EQ(GetWindowTextString(GetDlgItem(d, FieldId)), "start");
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, MessagesOfOtherWindowsAreNotTheDialogs) {
  HWND d = Open(TRUE);
  HWND other = MakeTopLevel("other");
  MSG msg;
  msg.hwnd = other;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_RETURN;
  // FALSE tells the caller's loop to dispatch the message itself. Taken by mistake, this Enter
  // would press OK and appear in commands.
  EXPECT_FALSE(IsDialogMessage(d, &msg));
  EXPECT_TRUE(g_script.commands.empty());
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, ClickingAButtonSendsItsCommand) {
  HWND d = Open(TRUE);
  HWND extra = GetDlgItem(d, ExtraButtonId);
  SendMessage(extra, WM_LBUTTONDOWN, 0, 0);
  SendMessage(extra, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(g_script.commands, std::vector<int>{ExtraButtonId});
  EXPECT_EQ(GetFocus(), extra);
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, ItemTextAndNumbers) {
  HWND d = Open(TRUE);
  EXPECT_TRUE(SetDlgItemText(d, FieldId, "hello"));
  char buffer[4];
  EXPECT_EQ(GetDlgItemText(d, FieldId, buffer, static_cast<int>(sizeof buffer)), 3u);
  EXPECT_STREQ(buffer, "hel");
  // An unknown id still writes an empty string, so the "hel" from before is gone.
  EXPECT_EQ(GetDlgItemText(d, 999, buffer, static_cast<int>(sizeof buffer)), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(SetDlgItemText(d, 999, "x"));
  EXPECT_EQ(SendDlgItemMessage(d, 999, WM_GETTEXTLENGTH, 0, 0), 0);

  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  // Blanks around the number are allowed, but a stray letter makes the whole text invalid. The
  // limits follow isSigned: 4294967295 is the largest unsigned value, 2147483648 is one too many
  // for a signed one, and -2147483648 just fits and comes back as the bits 0x80000000.
  const Case cases[] = {
      {"42", FALSE, TRUE, 42u},
      {" 42 ", FALSE, TRUE, 42u},
      {"-42", TRUE, TRUE, static_cast<UINT>(-42)},
      {"-42", FALSE, FALSE, 0u},
      {"7x", FALSE, FALSE, 0u},
      {"", FALSE, FALSE, 0u},
      {"4294967295", FALSE, TRUE, 4294967295u},
      {"4294967296", FALSE, FALSE, 0u},
      {"2147483648", TRUE, FALSE, 0u},
      {"-2147483648", TRUE, TRUE, 0x80000000u},
  };
  for (const auto& c : cases) {
    SetDlgItemText(d, FieldId, c.text);
    // Starts as neither TRUE nor FALSE, so the call must set it on failure as well.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(d, FieldId, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, TheCloseBoxMeansCancel) {
  HWND d = Open(TRUE);
  SendMessage(d, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDCANCEL});
  DestroyWindow(d);
}

TEST_F(DialogKeysTest, EndDialogOfAnUnknownWindowFails) { EXPECT_FALSE(EndDialog(12345, 1)); }

// Check boxes and option buttons: automatic ones change themselves on a click
// (by mouse, Space or BM_CLICK) before the dialog hears of it; plain ones only
// report the click. Two groups of option buttons do not touch each other.
constexpr int AutoBoxId = 21, PlainBoxId = 22, ThreeStateId = 23, RadioA = 31, RadioB = 32, RadioC = 33,
              OtherRadioA = 41, OtherRadioB = 42;

// A group runs from one WS_GROUP item up to the next. RadioA starts the first set of options,
// OtherRadioA the second, and the flag on OK closes that one. Within each set just the first
// option is a tab stop; the arrow keys reach the others.
DialogTemplate ChecksTemplate() {
  DialogTemplate t;
  t.cx = 160;
  t.cy = 120;
  t.style = WS_POPUP | WS_CAPTION;
  t.caption = "Checks";
  t.items = {
      {AutoBoxId, "button", "&Auto", 5, 5, 60, 10, Child | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX},
      {PlainBoxId, "button", "&Plain", 5, 17, 60, 10, Child | WS_TABSTOP | BS_CHECKBOX},
      {ThreeStateId, "button", "&Three", 5, 29, 60, 10, Child | WS_TABSTOP | BS_AUTO3STATE},
      {RadioA, "button", "A", 5, 41, 60, 10, Child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
      {RadioB, "button", "B", 5, 53, 60, 10, Child | BS_AUTORADIOBUTTON},
      {RadioC, "button", "C", 5, 65, 60, 10, Child | BS_AUTORADIOBUTTON},
      {OtherRadioA, "button", "X", 80, 41, 60, 10, Child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
      {OtherRadioB, "button", "Y", 80, 53, 60, 10, Child | BS_AUTORADIOBUTTON},
      {IDOK, "button", "OK", 80, 5, 50, 14, Child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
  };
  return t;
}

// The order is that of the step table: automatic, plain and three-state box, then A, B, C and then
// X, Y. Values are 0 for clear, 1 for checked and 2 for gray.
std::vector<UINT> Checks(HWND d) {
  std::vector<UINT> out;
  for (int id : {AutoBoxId, PlainBoxId, ThreeStateId, RadioA, RadioB, RadioC, OtherRadioA, OtherRadioB})
    out.push_back(IsDlgButtonChecked(d, id));
  return out;
}

TEST_F(DialogKeysTest, CheckBoxesAndOptionButtonsKeepTheirStateAndAutomaticOnesChangeOnAClick) {
  HWND d = CreateDialogIndirectParam(0, ChecksTemplate(), 0, ScriptedProc, 0);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(Checks(d), (std::vector<UINT>{0, 0, 0, 0, 0, 0, 0, 0})) << "all clear at first";
  EXPECT_EQ(IsDlgButtonChecked(d, IDOK), 0u) << "a push button has no check";
  SendDlgItemMessage(d, IDOK, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(IsDlgButtonChecked(d, IDOK), 0u) << "and takes none";

  auto click = [&](int id) {
    HWND b = GetDlgItem(d, id);
    SendMessage(b, WM_LBUTTONDOWN, 0, 0);
    SendMessage(b, WM_LBUTTONUP, 0, 0);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<UINT> after;
  };
  // The steps build on one another, and each row holds the state of all eight controls after it. A
  // step added or moved in the middle can change the rows that follow.
  const Step steps[] = {
      {"a click checks an automatic box", [&] { click(AutoBoxId); }, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"a second click clears it", [&] { click(AutoBoxId); }, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"Space on the focused box checks it",
       [&] { SendMessage(GetDlgItem(d, AutoBoxId), WM_KEYUP, VK_SPACE, 0); },
       {1, 0, 0, 0, 0, 0, 0, 0}},
      {"a plain box only reports the click", [&] { click(PlainBoxId); }, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"its owner checks it", [&] { CheckDlgButton(d, PlainBoxId, BST_CHECKED); }, {1, 1, 0, 0, 0, 0, 0, 0}},
      {"a three-state box goes checked", [&] { click(ThreeStateId); }, {1, 1, 1, 0, 0, 0, 0, 0}},
      {"then gray", [&] { click(ThreeStateId); }, {1, 1, 2, 0, 0, 0, 0, 0}},
      {"then clear", [&] { click(ThreeStateId); }, {1, 1, 0, 0, 0, 0, 0, 0}},
      {"the third state is a three-state box's only",
       [&] { CheckDlgButton(d, AutoBoxId, BST_INDETERMINATE); },
       {1, 1, 0, 0, 0, 0, 0, 0}},
      {"an option button is chosen by a click", [&] { click(RadioB); }, {1, 1, 0, 0, 1, 0, 0, 0}},
      {"another of its group takes the choice", [&] { click(RadioC); }, {1, 1, 0, 0, 0, 1, 0, 0}},
      {"the other group keeps its own", [&] { click(OtherRadioA); }, {1, 1, 0, 0, 0, 1, 1, 0}},
      {"the up arrow chooses the one before",
       [&] {
         // Arrows move from the focused option, and the last click left the focus in the other
         // group, so it is put back on the chosen one first.
         SetFocus(GetDlgItem(d, RadioC));
         Key(d, VK_UP);
       },
       {1, 1, 0, 0, 1, 0, 1, 0}},
      {"the down arrow wraps around the group",
       [&] {
         // B is chosen at this point: the first press chooses C and the second wraps to A, without
         // crossing into the other group.
         Key(d, VK_DOWN);
         Key(d, VK_DOWN);
       },
       {1, 1, 0, 1, 0, 0, 1, 0}},
      {"CheckRadioButton chooses one of a range",
       [&] { CheckRadioButton(d, RadioA, RadioC, RadioC); },
       {1, 1, 0, 0, 0, 1, 1, 0}},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Checks(d), step.after) << step.what;
  }
  // The last step moved the choice to C, but CheckRadioButton leaves the focus alone, so it is
  // still on A.
  EXPECT_EQ(GetFocus(), GetDlgItem(d, RadioA)) << "the arrows move the focus with the choice";
  // The dialog heard every click, automatic or not.
  EXPECT_EQ(std::count(g_script.commands.begin(), g_script.commands.end(), PlainBoxId), 1);
  EXPECT_EQ(std::count(g_script.commands.begin(), g_script.commands.end(), RadioA), 1);

  // A front end sees the states in the snapshot; a push button has none.
  PublishSnapshot();
  std::shared_ptr<const DisplaySnapshot> snap = LatestSnapshot();
  ASSERT_NE(snap, nullptr);
  std::map<int, int> seen;
  for (const WindowSnapshot& top : snap->topLevel)
    if (top.hwnd == d)
      for (const WindowSnapshot& c : top.children) seen[c.id] = c.check;
  EXPECT_EQ(seen[AutoBoxId], 1);
  EXPECT_EQ(seen[ThreeStateId], 0);
  EXPECT_EQ(seen[RadioC], 1);
  EXPECT_EQ(seen[RadioB], 0);
  // A value of -1 marks a control that has no check, as distinct from 0 for a clear one.
  EXPECT_EQ(seen[IDOK], -1);
  DestroyWindow(d);
}

TEST_F(DialogTest, TheDialogEventRecordsEachBoxsState) {
  struct Proc {
    static BOOL Run(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
      if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, ThreeStateId, BST_INDETERMINATE);
        CheckRadioButton(dialog, RadioA, RadioC, RadioB);
        return TRUE;
      }
      if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return EndDialog(dialog, IDOK), TRUE;
      return FALSE;
    }
  };
  EXPECT_EQ(DialogBoxIndirectParam(0, ChecksTemplate(), 0, &Proc::Run, 0), IDOK);
  Event e = LastDialogEvent();
  EXPECT_EQ(e.Number("check" + std::to_string(ThreeStateId)), 2);
  EXPECT_EQ(e.Number("check" + std::to_string(RadioB)), 1);
  EXPECT_EQ(e.Number("check" + std::to_string(RadioA)), 0);
  EXPECT_FALSE(e.Has("check" + std::to_string(IDOK)));
}

// With a front end the dialog waits for input in its own loop. The input is
// queued before the dialog opens; a last F12 detaches the front end from a
// keyboard hook, so a dialog that failed to end is finished by the responder
// instead of waiting forever.
std::vector<int> g_focusAtKeys;  // id of the focused control at each key press
LRESULT DetachOnF12(int code, WPARAM key, LPARAM data) {
  // The hook runs before the key is delivered, so this is the focus the key finds, not the one it
  // causes. Releases are left out.
  if (code == HC_ACTION && (data & KF_UP_BIT) == 0) g_focusAtKeys.push_back(GetDlgCtrlID(GetFocus()));
  if (code == HC_ACTION && key == static_cast<WPARAM>(VK_F12)) {
    DetachFrontEnd();
    return 1;
  }
  return 0;
}

class FrontEndDialogTest : public DialogTest {
 protected:
  void TearDown() override {
    // F12 stays unread when a dialog ends as it should, so the front end may still be attached at
    // this point.
    DetachFrontEnd();
    DialogTest::TearDown();
  }
  static void Post(InputKind kind, int vk) {
    InputEvent e;
    e.kind = kind;
    e.virtualKey = vk;
    PostInputEvent(e);
  }
  static void Press(int vk) {
    Post(InputKind::KeyDown, vk);
    Post(InputKind::KeyUp, vk);
  }
};

TEST_F(FrontEndDialogTest, KeysDriveTheDialogInItsNestedLoop) {
  HWND owner = MakeTopLevel("owner");
  g_script.owner = owner;
  g_focusAtKeys.clear();
  SetWindowsHookEx(WH_KEYBOARD, DetachOnF12, 0, 0);
  AttachFrontEnd();
  Press(VK_TAB);  // OK -> Extra
  // Shift goes down before Tab and up after it, since the direction is taken from the key state at
  // the time of the Tab press.
  Post(InputKind::KeyDown, VK_SHIFT);
  Press(VK_TAB);  // Extra -> OK
  Post(InputKind::KeyUp, VK_SHIFT);
  Press(VK_TAB);  // OK -> Extra
  Press(VK_TAB);  // Extra -> field, its text selected
  Press('H');
  Press('I');
  Press(VK_RETURN);
  Press(VK_F12);
  // The whole sequence is already queued, and this call works through it until Enter ends the
  // dialog. F12 is then never reached, which is why the focus list has eight entries and no ninth.
  int result = DialogBoxParam(0, 9106, owner, ScriptedProc, 0);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDOK});
  EXPECT_EQ(g_script.fieldAtOk, "hi");
  EXPECT_EQ(g_script.ownerEnabledAtOk, FALSE);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Focus at each press: Tab, Shift, Tab, Tab, Tab, H, I, Enter.
  const std::vector<int> expected{IDOK,          ExtraButtonId, ExtraButtonId, IDOK,
                                  ExtraButtonId, FieldId,       FieldId,       FieldId};
  EXPECT_EQ(g_focusAtKeys, expected);
  Event e = LastDialogEvent();
  EXPECT_EQ(e.Text("button"), "OK");
  EXPECT_FALSE(e.Has("typed")) << "typed by a person, not the responder";
}

TEST_F(FrontEndDialogTest, EscEndsTheDialogThroughCancel) {
  SetWindowsHookEx(WH_KEYBOARD, DetachOnF12, 0, 0);
  AttachFrontEnd();
  Press(VK_ESCAPE);
  // Matters if Esc fails to end the dialog: the responder would then press OK and the result would
  // be 42, not IDCANCEL.
  Press(VK_F12);
  EXPECT_EQ(DialogBoxParam(0, 9106, 0, ScriptedProc, 0), IDCANCEL);
  EXPECT_EQ(g_script.commands, std::vector<int>{IDCANCEL});
}

}  // namespace
