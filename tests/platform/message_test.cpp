// The message queue: posting, getting, translating, quitting, nested loops, key state.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/hook.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

// Follows messages from PostMessage or PostInputEvent to the point where GetMessage, PeekMessage
// or a modal loop takes them, with key translation and keyboard hooks on the way. Each test starts
// with one top-level window, and the log is cleared after it is made so that creation messages do
// not count. With no front end attached, an empty queue makes GetMessage return FALSE instead of
// waiting. Tests that feed raw input attach a front end first and detach it at the end, and they
// set the focus because key messages go to the focused window.
class MessageTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
    window = MakeTopLevel();
    MessageLog().clear();
  }
  HWND window = 0;
};

TEST_F(MessageTest, PostedMessagesComeInOrderAndTheQueueEndsWithoutAFrontEnd) {
  PostMessage(window, WM_USER + 1, 1, 0);
  PostMessage(window, WM_USER + 2, 2, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 2);
  // Nothing could ever arrive: GetMessage does not block.
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
}

TEST_F(MessageTest, PeekFiltersAndLeavesOrRemoves) {
  PostMessage(window, WM_USER + 1, 0, 0);
  PostMessage(window, WM_USER + 5, 0, 0);
  MSG msg;
  // Equal bounds select a single message number, so the peek reaches past the earlier WM_USER + 1
  // without disturbing it. PM_NOREMOVE leaves the match for the next call.
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 5);
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  // Bounds of 0 and 0 mean no filter, so the message that was skipped comes out now.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, QuitComesAfterWhatWasPostedBeforeIt) {
  PostMessage(window, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  // GetMessage fills in the message even when it returns FALSE; the exit code is read from it.
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageTest, DispatchOfAMessageForAGoneWindowIsHarmless) {
  PostMessage(window, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  // The window goes away between taking the message and dispatching it, so the handle in msg is
  // stale by then.
  DestroyWindow(window);
  EXPECT_EQ(DispatchMessage(&msg), 0);
}

// One key press with the modifiers held at that moment. caps is the lock being on, not the key
// being down.
struct KeyCase {
  int vk;
  bool shift, ctrl, caps;
  UINT want;  // 0: no character
};

TEST_F(MessageTest, TranslateTurnsKeysIntoCharacters) {
  // Shift and Caps Lock cancel out for letters, so both together give 'a'. Ctrl with a letter
  // gives its place in the alphabet, 1 for A and 25 for Y, while Ctrl with a digit gives no
  // character. The punctuation follows a US keyboard.
  const KeyCase cases[] = {
      {'A', false, false, false, 'a'},      {'A', true, false, false, 'A'},
      {'A', false, false, true, 'A'},       {'A', true, false, true, 'a'},
      {'A', false, true, false, 1},         {'Y', false, true, false, 25},
      {'1', true, false, false, '!'},       {'7', false, false, false, '7'},
      {VK_RETURN, false, false, false, 13}, {VK_BACK, false, false, false, 8},
      {VK_TAB, false, false, false, 9},     {VK_SPACE, false, false, false, ' '},
      {0xBE, false, false, false, '.'},     {0xDE, true, false, false, '"'},
      {VK_F5, false, false, false, 0},      {VK_LEFT, false, false, false, 0},
      {'1', false, true, false, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.vk);
    // Clears the Caps Lock toggle and held keys of the previous case, which would otherwise change
    // this one.
    PlatformReset();
    SetAsyncKeyDown(VK_SHIFT, c.shift);
    SetAsyncKeyDown(VK_CONTROL, c.ctrl);
    if (c.caps) {
      // A press and a release flip the lock and leave it on after the key is up.
      SetAsyncKeyDown(VK_CAPITAL, true);
      SetAsyncKeyDown(VK_CAPITAL, false);
    }
    const MSG key{window, WM_KEYDOWN, static_cast<WPARAM>(c.vk), 1, 0};
    EXPECT_EQ(TranslateMessage(&key) != 0, c.want != 0);
    MSG msg;
    if (c.want != 0) {
      ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, WM_CHAR);
      EXPECT_EQ(msg.wParam, c.want);
    }
    // Checks both outcomes: no second character after a translated key, and nothing at all for a
    // key without one.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  }
}

// Shared between NestProc and the test. order collects the numbers 1 to 5 at the points where they
// are expected, and the two flags are what the inner and outer loops wait for.
struct Nest {
  int depth = 0;
  int maxDepth = 0;
  std::vector<int> order;
  bool innerDone = false;
  bool outerDone = false;
};
// A global, because neither a window procedure nor a lambda without captures can carry state of
// its own.
Nest nest;

LRESULT NestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    // A box opened from inside a handler: its loop runs the messages in between.
    nest.order.push_back(1);
    ++nest.depth;
    nest.maxDepth = std::max(nest.maxDepth, nest.depth);
    // Both must be queued before the inner loop starts: the first shows that it dispatches, the
    // second sets innerDone and lets it end.
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    PostMessage(hwnd, WM_USER + 3, 0, 0);
    RunModalLoop([](void*) { return nest.innerDone; }, nullptr);
    --nest.depth;
    nest.order.push_back(4);
    // Posted after the inner loop has returned, so it is the outer loop that runs it and then
    // ends.
    PostMessage(hwnd, WM_USER + 4, 0, 0);
    return 0;
  }
  if (message == WM_USER + 2) {
    nest.order.push_back(2);
    return 0;
  }
  if (message == WM_USER + 3) {
    nest.order.push_back(3);
    nest.innerDone = true;
    return 0;
  }
  if (message == WM_USER + 4) {
    nest.order.push_back(5);
    nest.outerDone = true;
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(MessageTest, ModalLoopsNestAndEndWhenDone) {
  WNDCLASS wc;
  wc.lpfnWndProc = NestProc;
  wc.lpszClassName = "nest";
  RegisterClass(&wc);
  HWND h = CreateWindow("nest", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
  nest = {};
  PostMessage(h, WM_USER + 1, 0, 0);
  RunModalLoop([](void*) { return nest.outerDone; }, nullptr);
  EXPECT_EQ(nest.order, (std::vector<int>{1, 2, 3, 4, 5}));
  // Depth stays at 1 because the messages run by the inner loop never enter this branch again.
  EXPECT_EQ(nest.maxDepth, 1);
}

TEST_F(MessageTest, AQuitEndsEveryNestedLoop) {
  PostQuitMessage(0);
  // The condition is never true, so only the quit can end this loop.
  RunModalLoop([](void*) { return false; }, nullptr);
  // The quit is still there for the outer loop.
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(MessageTest, PumpRunsWhatIsQueuedAndReturns) {
  PostMessage(window, WM_USER + 7, 0, 0);
  PostMessage(window, WM_USER + 8, 0, 0);
  PumpPendingMessages();
  EXPECT_EQ(LoggedFor(window, {WM_USER + 7, WM_USER + 8}), (std::vector<UINT>{WM_USER + 7, WM_USER + 8}));
}

// Unrelated to the struct of the same name in the hook tests; the unnamed namespace keeps them
// apart.
struct HookLog {
  std::vector<std::pair<int, WPARAM>> seen;
  WPARAM swallow = 0;
};
HookLog hookLog;

// Notes every call before deciding. It swallows only under HC_ACTION, when the key is really being
// taken, and lets a mere peek through.
LRESULT TestHook(int code, WPARAM wParam, LPARAM lParam) {
  hookLog.seen.emplace_back(code, wParam);
  if (code == HC_ACTION && wParam == hookLog.swallow) return 1;
  return CallNextHookEx(0, code, wParam, lParam);
}

TEST_F(MessageTest, KeyMessagesPassTheHooksWhenTaken) {
  hookLog = {};
  hookLog.swallow = VK_F5;
  ASSERT_NE(SetWindowsHookEx(WH_KEYBOARD, TestHook, 0, GetCurrentTask()), 0u);
  SetFocus(window);
  PostMessage(window, WM_KEYDOWN, VK_F5, 1);
  PostMessage(window, WM_KEYDOWN, 'A', 1);
  MSG msg;
  // The peek shows F5 to the hook with HC_NOREMOVE and leaves it queued. GetMessage then offers it
  // with HC_ACTION, loses it to the hook and moves on to 'A' within the same call.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));  // F5 was swallowed
  const std::vector<std::pair<int, WPARAM>> want = {
      {HC_NOREMOVE, VK_F5}, {HC_ACTION, VK_F5}, {HC_ACTION, static_cast<WPARAM>('A')}};
  EXPECT_EQ(hookLog.seen, want);
}

TEST_F(MessageTest, KeyStateIsTheStateWhenTheKeyWasQueued) {
  AttachFrontEnd();
  SetFocus(window);
  InputEvent ctrl;
  ctrl.kind = InputKind::KeyDown;
  ctrl.virtualKey = VK_CONTROL;
  PostInputEvent(ctrl);
  InputEvent y = ctrl;
  y.virtualKey = 'Y';
  PostInputEvent(y);
  InputEvent up = ctrl;
  up.kind = InputKind::KeyUp;
  PostInputEvent(up);
  // By now the control key is up again, as far as the async state knows.
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  // The first call took the Ctrl press; this one takes Y.
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Y'));
  EXPECT_EQ(msg.hwnd, window);
  // GetKeyState follows the messages taken so far, and the key-up is still waiting, so Ctrl counts
  // as down (negative) although the async state already has it up.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  // The character goes ahead of the waiting key-up. Ctrl is still down for this purpose, which
  // makes Y into 25.
  EXPECT_TRUE(TranslateMessage(&msg));
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_CHAR);
  EXPECT_EQ(msg.wParam, 25u);
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_KEYUP);
  EXPECT_NE(msg.lParam & KF_UP_BIT, 0);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  DetachFrontEnd();
}

TEST_F(MessageTest, AltKeysAreSystemKeysWithBit29) {
  AttachFrontEnd();
  SetFocus(window);
  InputEvent alt;
  alt.kind = InputKind::KeyDown;
  alt.virtualKey = VK_MENU;
  PostInputEvent(alt);
  InputEvent f4 = alt;
  f4.virtualKey = VK_F4;
  // The Alt bit has to be added without disturbing this count in the low bits.
  f4.keyData = 3;  // repeat count
  PostInputEvent(f4);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
  EXPECT_NE(msg.lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_EQ(msg.lParam & KF_REPEAT_MASK, 3);
  DetachFrontEnd();
}

TEST_F(MessageTest, AltF4ClosesTheTopLevelWindowFromAnyChild) {
  HWND edit = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window, 1, 0, nullptr);
  SetFocus(edit);
  AttachFrontEnd();
  InputEvent alt;
  alt.kind = InputKind::KeyDown;
  alt.virtualKey = VK_MENU;
  PostInputEvent(alt);
  alt.virtualKey = VK_F4;
  PostInputEvent(alt);
  // Creating the child and moving the focus may have logged messages; only those caused by the
  // keys should remain.
  MessageLog().clear();
  PumpPendingMessages();
  EXPECT_EQ(LoggedFor(window, {WM_SYSCOMMAND, WM_CLOSE}), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
  EXPECT_FALSE(IsWindow(window));
  DetachFrontEnd();
}

TEST_F(MessageTest, AKeyHeldDownRepeatsWithBit30) {
  AttachFrontEnd();
  SetFocus(window);
  InputEvent f5;
  f5.kind = InputKind::KeyDown;
  f5.virtualKey = VK_F5;
  PostInputEvent(f5);
  // A second press with no release between them is what marks a repeat.
  PostInputEvent(f5);
  MSG first, second;
  ASSERT_TRUE(GetMessage(&first, 0, 0, 0));
  ASSERT_TRUE(GetMessage(&second, 0, 0, 0));
  EXPECT_EQ(first.lParam & (1L << 30), 0);
  EXPECT_NE(second.lParam & (1L << 30), 0);
  // The two presses stay separate messages with a count of 1 each, not one message with a count of
  // 2.
  EXPECT_EQ(second.lParam & KF_REPEAT_MASK, 1);
  DetachFrontEnd();
}

TEST_F(MessageTest, CommandLParamCarriesTheControlAndTheCode) {
  // The control value fills 32 bits, so the code must be packed beside it and not over its upper
  // half.
  const LPARAM l = MakeCommandLParam(0x12345678u, EN_MAXTEXT);
  EXPECT_EQ(CommandControl(l), 0x12345678u);
  EXPECT_EQ(CommandNotification(l), EN_MAXTEXT);
  EXPECT_EQ(CommandControl(0), 0u);
}

}  // namespace
