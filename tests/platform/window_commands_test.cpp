// The caption's buttons and the control menu as a front end sends them: the
// system commands that minimize, maximize and restore a window, and icons
// that keep their windows' sizes.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

// Sends system commands to windows as input events and checks their state and rectangles. Command
// fills in an event, posts it and pumps the queue, so its effect is visible when it returns. Make
// gives every window the same place and size, so a correct restore is always the rectangle 50, 60,
// 350, 260.
class WindowCommandsTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
  }
  HWND Make(DWORD style) {
    return CreateWindow("logger", "w", style | WS_VISIBLE, 50, 60, 300, 200, 0, 0, 0, nullptr);
  }
  static void Command(HWND hwnd, std::uint32_t command) {
    InputEvent e;
    e.kind = InputKind::SysCommand;
    e.hwnd = hwnd;
    e.sysCommand = static_cast<std::uint32_t>(command);
    // Posting alone is not enough: the checks that follow need the event to have been handled.
    PostInputEvent(e);
    PumpPendingMessages();
  }
};

TEST_F(WindowCommandsTest, SystemCommandsChangeTheStateTheWindowsStyleAllows) {
  struct Case {
    const char* what;
    DWORD style;
    WPARAM command;
    bool minimized, maximized;
  };
  const Case cases[] = {
      {"minimize", WS_OVERLAPPEDWINDOW, SC_MINIMIZE, true, false},
      {"maximize", WS_OVERLAPPEDWINDOW, SC_MAXIMIZE, false, true},
      {"no minimize box", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, SC_MINIMIZE, false, false},
      {"no maximize box", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, SC_MAXIMIZE, false, false},
      {"restore a normal window", WS_OVERLAPPEDWINDOW, SC_RESTORE, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND w = Make(c.style);
    Command(w, static_cast<std::uint32_t>(c.command));
    EXPECT_EQ(IsIconic(w) != 0, c.minimized);
    EXPECT_EQ(IsZoomed(w) != 0, c.maximized);
    // Rows whose command was refused are restored as well, which must leave the window where it
    // is.
    Command(w, static_cast<std::uint32_t>(SC_RESTORE));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r, (RECT{50, 60, 350, 260})) << "restored where it was";
    DestroyWindow(w);
  }
}

TEST_F(WindowCommandsTest, MovingAnIconLeavesTheSizeItIsRestoredTo) {
  const HWND w = Make(WS_OVERLAPPEDWINDOW);
  Command(w, static_cast<std::uint32_t>(SC_MINIMIZE));
  // The move event shifts the icon alone. MoveWindow on a minimized window is different: it
  // changes the rectangle the window comes back to.
  InputEvent move;
  move.kind = InputKind::Move;
  move.hwnd = w;
  move.x = 400;
  move.y = 300;
  PostInputEvent(move);
  PumpPendingMessages();
  RECT r{};
  ASSERT_TRUE(GetRestoredRect(w, &r));
  EXPECT_EQ(r, (RECT{50, 60, 350, 260}));
  Command(w, static_cast<std::uint32_t>(SC_RESTORE));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{50, 60, 350, 260}));
}

TEST_F(WindowCommandsTest, IconsTakeSlotsOfTheirOwnAndActivatingTakesNoCommand) {
  const HWND a = Make(WS_OVERLAPPEDWINDOW);
  const HWND b = Make(WS_OVERLAPPEDWINDOW);
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  RECT ra{}, rb{};
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_NE(ra.left, rb.left);
  // Icons sit side by side: the same top, but each with its own left edge.
  EXPECT_EQ(ra.top, rb.top);
  const HWND c = Make(WS_OVERLAPPEDWINDOW);
  ASSERT_EQ(GetActiveWindow(), c);
  // Creating d takes the activation away from c, so c can only be active again because of the
  // event sent next.
  const HWND d = Make(WS_OVERLAPPEDWINDOW);
  Command(c, 0);  // a click on the caption
  EXPECT_EQ(GetActiveWindow(), c);
  EXPECT_FALSE(IsIconic(c));
  (void)d;
}

}  // namespace
