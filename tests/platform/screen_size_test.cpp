// The screen as large as the front end has room for: a new size keeps every
// top-level window reachable, fills it with the maximized ones and lines the
// icons up along its new bottom.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

class ScreenSizeTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
  }
  static HWND Make(int x, int y, int width, int height) {
    return CreateWindow("logger", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, 0, 0, 0,
                        nullptr);
  }
  static RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  static void Resize(int width, int height) {
    InputEvent e;
    e.kind = InputKind::DesktopSize;
    e.width = width;
    e.height = height;
    PostInputEvent(e);
    PumpPendingMessages();
  }
};

TEST_F(ScreenSizeTest, AShrinkingScreenKeepsEachCaptionOnItAndMovesNoWindowThatStaysOnIt) {
  const struct {
    const char* what;
    RECT before;
    RECT after;  // on an 800 by 600 screen
  } cases[] = {
      {"well inside", {50, 60, 350, 260}, {50, 60, 350, 260}},
      {"right of the new edge", {900, 100, 1150, 300}, {760, 100, 1010, 300}},
      {"below the new bottom", {100, 700, 400, 900}, {100, 560, 400, 760}},
      {"both, and larger than the screen", {780, 590, 1780, 1590}, {760, 560, 1760, 1560}},
      {"its caption just on it", {760, 560, 860, 660}, {760, 560, 860, 660}},
  };
  std::vector<HWND> made;
  for (const auto& c : cases)
    made.push_back(
        Make(c.before.left, c.before.top, c.before.right - c.before.left, c.before.bottom - c.before.top));
  Resize(800, 600);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const RECT r = Rect(made[i]);
    const RECT& want = cases[i].after;
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{want.left, want.top, want.right, want.bottom}))
        << cases[i].what;
  }
}

TEST_F(ScreenSizeTest, MaximizedWindowsFillTheNewScreenAndIconsLineItsBottom) {
  const HWND big = Make(100, 100, 300, 200);
  const HWND icon = Make(200, 200, 300, 200);
  ShowWindow(big, SW_SHOWMAXIMIZED);
  ShowWindow(icon, SW_MINIMIZE);
  Resize(1280, 900);
  RECT r = Rect(big);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 1280, 900}));
  r = Rect(icon);
  EXPECT_EQ(r.bottom, 900 - 20) << "its title fits under it";
  EXPECT_GE(r.top, 0);
  // Restored, each comes back where it was, within the screen.
  ShowWindow(big, SW_RESTORE);
  r = Rect(big);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{100, 100, 400, 300}));
  // Sizes outside what a screen can be are kept within bounds.
  Resize(10, 100000);
  ShowWindow(big, SW_SHOWMAXIMIZED);
  r = Rect(big);
  EXPECT_EQ((std::vector<int>{r.right, r.bottom}), (std::vector<int>{320, 8192}));
}

}  // namespace
