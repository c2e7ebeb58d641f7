// Windows: classes, creation, z-order, lookups, show states, focus, destruction.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

// Exercises windows from registration to destruction, mostly by calling a function and then
// reading state back or checking the messages in the shared log. SetUp registers the "logger"
// class after the platform reset, because CreateWindow returns 0 for a class it does not know.
// Tests that care about one action clear the log just before it, since creating windows may log
// messages too. Top-level windows stack with the newest on top, and many expected handles follow
// from that.
class WindowTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
  }
};

TEST_F(WindowTest, ClassRegistrationRules) {
  WNDCLASS wc;
  wc.lpfnWndProc = LoggerProc;
  wc.lpszClassName = "LOGGER";  // names match without regard to case
  // A result of 0 means refused. This name collides with the "logger" class from SetUp; the next
  // two lack a name and a window procedure.
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = "other";
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(CreateWindow("nosuch", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  // The edit control is built in.
  EXPECT_NE(CreateWindow("EDIT", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
}

// What CreateProc saw in WM_CREATE. The name is a copy of the text, while params keeps the bare
// pointer just to compare its address.
struct CreateSeen {
  bool sawCreate = false;
  const void* params = nullptr;
  std::string name;
  int cx = 0;
};
// The window procedure has no other way to hand its findings to the test. It keeps its contents
// between windows, so the test resets it before creating one.
CreateSeen seen;

LRESULT CreateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // For WM_CREATE, lParam carries the address of the creation record.
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    seen.sawCreate = true;
    seen.params = cs->lpCreateParams;
    seen.name = cs->lpszName;
    seen.cx = cs->cx;
    // The window already answers messages while it is being created.
    seen.name += IsWindow(hwnd) ? "+" : "-";
    // Answering -1 to WM_CREATE makes CreateWindow give up and return 0. The name "refuse" selects
    // that path.
    return std::string(cs->lpszName) == "refuse" ? -1 : 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, CreateSendsCreateWithItsRecordAndMayBeRefused) {
  WNDCLASS wc;
  wc.lpfnWndProc = CreateProc;
  wc.lpszClassName = "creator";
  ASSERT_NE(RegisterClass(&wc), 0);
  int token = 0;
  seen = {};
  HWND h = CreateWindow("creator", "name", 0, 1, 2, 30, 40, 0, 0, 0, &token);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(seen.sawCreate);
  EXPECT_EQ(seen.params, &token);
  // The "+" says that IsWindow was already true inside WM_CREATE.
  EXPECT_EQ(seen.name, "name+");
  EXPECT_EQ(seen.cx, 30);
  EXPECT_EQ(CreateWindow("creator", "refuse", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetWindowTask(h), GetCurrentTask());
}

TEST_F(WindowTest, StaleHandlesAreSafe) {
  HWND h = MakeTopLevel();
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  // Calls on a dead handle answer with 0, false or an empty text.
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(GetWindowTextString(h), "");
  EXPECT_EQ(GetWindowTask(h), 0u);
  // A new window never takes an old handle.
  HWND again = MakeTopLevel();
  EXPECT_NE(again, h);
  PlatformReset();
  RegisterLogger();
  EXPECT_FALSE(IsWindow(again));
  // Handles are not reused across a reset either.
  EXPECT_NE(MakeTopLevel(), again);
}

TEST_F(WindowTest, ZOrderFindWindowAndGetWindow) {
  HWND a = MakeTopLevel("a");
  HWND b = MakeTopLevel("b");
  // This window is topmost but of another class, so searches for "logger" have to pass over it to
  // reach b.
  HWND c = CreateWindow("edit", "c", WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
  // The newest is on top.
  EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), 0u);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
  // A null title matches any text, and the topmost match wins.
  EXPECT_EQ(FindWindow("LOGGER", nullptr), b);
  EXPECT_EQ(FindWindow("logger", "a"), a);
  EXPECT_EQ(FindWindow(nullptr, "c"), c);
  EXPECT_EQ(FindWindow("logger", "zz"), 0u);
  // Raising a window also makes it the active one.
  BringWindowToTop(a);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(FindWindow("logger", nullptr), a);
  EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(WindowTest, ChildrenIdsParentsAndCoordinates) {
  HWND top = CreateWindow("logger", "t", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, 0, 0, 0, nullptr);
  HWND c1 = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE, 5, 6, 50, 20, top, 7, 0, nullptr);
  HWND c2 = CreateWindow("logger", "", WS_CHILD, 0, 0, 10, 10, top, 8, 0, nullptr);
  EXPECT_EQ(CreateWindow("logger", "", WS_CHILD, 0, 0, 1, 1, 0, 1, 0, nullptr),
            0u);  // a child needs a parent
  EXPECT_EQ(GetParent(c1), top);
  EXPECT_EQ(GetDlgItem(top, 8), c2);
  EXPECT_EQ(GetDlgItem(top, 9), 0u);
  EXPECT_EQ(GetDlgCtrlID(c1), 7);
  // Children are listed oldest first, the reverse of top-level windows.
  EXPECT_EQ(GetWindow(top, GW_CHILD), c1);  // in creation order
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  RECT r;
  ASSERT_TRUE(GetWindowRect(c1, &r));
  // A child's position counts from its parent: 100 + 5 = 105 and 50 + 6 = 56, then 50 wide and 20
  // high gives 155 and 76.
  EXPECT_EQ(r, (RECT{105, 56, 155, 76}));
  EXPECT_TRUE(IsWindowVisible(c1));
  // The child c2 was made without WS_VISIBLE, so a visible parent does not make it show.
  EXPECT_FALSE(IsWindowVisible(c2));
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(c1));  // hidden with its parent
  // Owned top-level windows report their owner as parent and go with it.
  HWND owned = CreateWindow("logger", "o", WS_POPUP, 0, 0, 5, 5, c1, 0, 0, nullptr);
  // It was created with the child c1 as parent, but ownership goes to the top-level window above
  // that child.
  EXPECT_EQ(GetParent(owned), top);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(c1));
  EXPECT_FALSE(IsWindow(c2));
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstThenNcDestroy) {
  HWND top = MakeTopLevel();
  HWND child = CreateWindow("logger", "", WS_CHILD, 0, 0, 10, 10, top, 1, 0, nullptr);
  MessageLog().clear();
  DestroyWindow(top);
  std::vector<std::pair<HWND, UINT>> order;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
  }
  // WM_DESTROY reaches the parent while its child still exists. WM_NCDESTROY runs the other way,
  // so the parent's comes last of all.
  const std::vector<std::pair<HWND, UINT>> want = {
      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
}

TEST_F(WindowTest, ShowStatesKeepTheRestoredRectangle) {
  HWND h = CreateWindow("logger", "t", WS_OVERLAPPEDWINDOW, 100, 100, 400, 400, 0, 0, 0, nullptr);
  EXPECT_FALSE(IsWindowVisible(h));
  struct Step {
    int command;
    bool visible, iconic, zoomed;
  };
  // The steps run on one window, each starting from the state the last one left. Hiding a
  // minimized window keeps it iconic, as the SW_HIDE row shows.
  const Step steps[] = {
      {SW_SHOWNORMAL, true, false, false},   {SW_MINIMIZE, true, true, false},
      {SW_RESTORE, true, false, false},      {SW_SHOWMAXIMIZED, true, false, true},
      {SW_SHOWMINIMIZED, true, true, false}, {SW_HIDE, false, true, false},
      {SW_SHOWNORMAL, true, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    ShowWindow(h, s.command);
    EXPECT_EQ(IsWindowVisible(h) != 0, s.visible);
    EXPECT_EQ(IsIconic(h) != 0, s.iconic);
    EXPECT_EQ(IsZoomed(h) != 0, s.zoomed);
    RECT restored;
    GetRestoredRect(h, &restored);
    // The rectangle to restore must stay the same in every state: 100 + 400 = 500 on both axes.
    EXPECT_EQ(restored, (RECT{100, 100, 500, 500}));
  }
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{100, 100, 500, 500}));
  // A move while minimized is where it comes back.
  ShowWindow(h, SW_MINIMIZE);
  MoveWindow(h, 10, 10, 200, 100, TRUE);
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{10, 10, 210, 110}));
}

TEST_F(WindowTest, MoveSendsSizeWithTheClientSize) {
  HWND h = CreateWindow("logger", "t", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, nullptr);
  MessageLog().clear();
  MoveWindow(h, 1, 2, 120, 80, TRUE);
  ASSERT_FALSE(MessageLog().empty());
  const LoggedMessage& last = MessageLog().back();
  // WM_SIZE must be the last message the move sends. A plain popup has no frame, so its client
  // size is the full 120 by 80.
  EXPECT_EQ(last.message, WM_SIZE);
  // The width travels in the low word of lParam and the height in the high word.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(last.lParam)), 120);
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(last.lParam)), 80);
  RECT client;
  HWND framed = CreateWindow("logger", "t", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
  GetClientRect(framed, &client);
  // The frame's exact thickness is left open here; the client area just has to be smaller than the
  // window.
  EXPECT_LT(client.right, 200);
  EXPECT_LT(client.bottom, 100);
  // A border and scroll bars come off a child's client area.
  HWND child = CreateWindow("logger", "", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0, 100, 100,
                            framed, 1, 0, nullptr);
  GetClientRect(child, &client);
  // The border takes one pixel from each side and a scroll bar takes 16, which leaves 82 each way.
  EXPECT_EQ(client, (RECT{0, 0, 100 - 2 - 16, 100 - 2 - 16}));
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocus) {
  HWND top = MakeTopLevel();
  HWND a = CreateWindow("logger", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1, 0, nullptr);
  HWND b = CreateWindow("logger", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 2, 0, nullptr);
  SetFocus(a);
  MessageLog().clear();
  // SetFocus returns the window that held the focus before.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(LoggedFor(a, {WM_KILLFOCUS, WM_SETFOCUS}), std::vector<UINT>{WM_KILLFOCUS});
  EXPECT_EQ(LoggedFor(b, {WM_KILLFOCUS, WM_SETFOCUS}), std::vector<UINT>{WM_SETFOCUS});
  // Disabling the window that holds the focus takes the focus away.
  EXPECT_FALSE(EnableWindow(b, FALSE));
  // EnableWindow reports whether the window was disabled before the call: false the first time,
  // true the second.
  EXPECT_TRUE(EnableWindow(b, FALSE));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_FALSE(IsWindowEnabled(b));
  EXPECT_NE(GetWindowStyle(b) & WS_DISABLED, 0u);
  SetFocus(a);
  // Destroying the focused window leaves no focus; it does not pass to b or to the parent.
  DestroyWindow(a);
  EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(WindowTest, ActivationGoesBackToTheOwnerWhenAWindowGoes) {
  HWND main = MakeTopLevel("main");
  // This window is newer than main and so lies above it. Activation going to main therefore
  // follows ownership and not the z-order.
  HWND other = MakeTopLevel("other");
  HWND popup = CreateWindow("logger", "popup", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, main, 0, 0, nullptr);
  EXPECT_EQ(GetActiveWindow(), popup);
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), main);
  (void)other;
}

// FindWindow by class alone, asked again and again as the z-order changes
// between the askings: every change shows in the next answer.
TEST_F(WindowTest, FindWindowByClassFollowsEveryChangeOfTheZOrder) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Other";
  ASSERT_NE(RegisterClass(&wc), 0);
  // Asking before any such window exists makes sure that an empty answer does not stick once one
  // is created.
  EXPECT_EQ(FindWindow("logger", nullptr), 0u);
  HWND a = MakeTopLevel("a");
  EXPECT_EQ(FindWindow("logger", nullptr), a);
  HWND other = CreateWindow("Other", "o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_EQ(FindWindow("logger", nullptr), a);  // a window of another class on top
  EXPECT_EQ(FindWindow("other", nullptr), other);
  HWND b = MakeTopLevel("b");
  EXPECT_EQ(FindWindow("LOGGER", nullptr), b);  // a new one is on top
  BringWindowToTop(a);
  EXPECT_EQ(FindWindow("logger", nullptr), a);
  SetWindowText(a, "renamed");  // the text does not count when only the class is asked
  EXPECT_EQ(FindWindow("logger", nullptr), a);
  EXPECT_EQ(FindWindow("logger", "b"), b);
  DestroyWindow(a);
  // With the topmost match gone, the search falls to the next one down.
  EXPECT_EQ(FindWindow("logger", nullptr), b);
  DestroyWindow(b);
  EXPECT_EQ(FindWindow("logger", nullptr), 0u);
  EXPECT_EQ(FindWindow("Other", nullptr), other);
  PlatformReset();
  EXPECT_EQ(FindWindow("Other", nullptr), 0u);
}

// Owned windows go before their owner, whichever of them went already and
// whether they were made with the owner or with one of its children as parent.
TEST_F(WindowTest, OwnedWindowsGoFirstAndOnlyTheLiveOnes) {
  HWND owner = MakeTopLevel("owner");
  HWND child = CreateWindow("logger", "", WS_CHILD, 0, 0, 10, 10, owner, 1, 0, nullptr);
  HWND first = CreateWindow("logger", "first", WS_POPUP, 0, 0, 10, 10, owner, 0, 0, nullptr);
  // Made with the child as parent, yet owned by the child's top-level window, so it must go when
  // that window goes.
  HWND second = CreateWindow("logger", "second", WS_POPUP, 0, 0, 10, 10, child, 0, 0, nullptr);
  HWND third = CreateWindow("logger", "third", WS_POPUP, 0, 0, 10, 10, owner, 0, 0, nullptr);
  HWND loner = MakeTopLevel("loner");
  ASSERT_EQ(GetParent(second), owner);
  // This one is already gone, so destroying the owner must not send it WM_DESTROY again.
  DestroyWindow(first);
  MessageLog().clear();
  DestroyWindow(owner);
  std::vector<HWND> destroyed;
  for (const LoggedMessage& m : MessageLog())
    if (m.message == WM_DESTROY) destroyed.push_back(m.hwnd);
  // The owned ones in z-order (the last made is topmost), then the owner and its child.
  const std::vector<HWND> want = {third, second, owner, child};
  // The owned windows are finished before the owner hears its own WM_DESTROY, and the owner hears
  // it before its child. The unrelated window is not in the list.
  EXPECT_EQ(destroyed, want);
  for (HWND h : {owner, child, first, second, third}) EXPECT_FALSE(IsWindow(h)) << h;
  EXPECT_TRUE(IsWindow(loner));
  // A window whose owned windows all went destroys alone.
  HWND again = MakeTopLevel("again");
  HWND popup = CreateWindow("logger", "popup", WS_POPUP, 0, 0, 10, 10, again, 0, 0, nullptr);
  DestroyWindow(popup);
  // Clearing here leaves out the popup's own WM_DESTROY, so the list below can only hold what
  // destroying its owner caused.
  MessageLog().clear();
  DestroyWindow(again);
  destroyed.clear();
  for (const LoggedMessage& m : MessageLog())
    if (m.message == WM_DESTROY) destroyed.push_back(m.hwnd);
  EXPECT_EQ(destroyed, std::vector<HWND>{again});
  EXPECT_TRUE(IsWindow(loner));
}

TEST_F(WindowTest, TextAndClassName) {
  HWND h = MakeTopLevel("Caption");
  char buf[4];
  // Four bytes hold three characters and the terminator, so "Caption" is cut to "Cap" and the
  // returned 3 counts characters only.
  EXPECT_EQ(GetWindowText(h, buf, 4), 3);
  EXPECT_STREQ(buf, "Cap");
  // With no room at all the result is 0.
  EXPECT_EQ(GetWindowText(h, buf, 0), 0);
  SetWindowText(h, "New");
  EXPECT_EQ(GetWindowTextString(h), "New");
  EXPECT_EQ(GetWindowTextLength(h), 3);
  EXPECT_EQ(GetClassNameString(h), "logger");
  char cls[3];
  // Class names are cut the same way: three bytes leave room for "lo".
  EXPECT_EQ(GetClassName(h, cls, 3), 2);
  EXPECT_STREQ(cls, "lo");
  SetWindowUserData(h, 42);
  EXPECT_EQ(GetWindowUserData(h), 42);
}

}  // namespace
