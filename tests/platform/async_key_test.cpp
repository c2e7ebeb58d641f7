// The async key state is read without a lock while other threads post input:
// it must always agree with the key state that travels with the input.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/events.h"
#include "platform/internal/core.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

using qm_platform::AsyncKeyStateCopy;
using qm_platform::ResetKeyState;
using AsyncKeyTest = PlatformTest;

InputEvent Key(InputKind kind, int vk) {
  InputEvent e;
  e.kind = kind;
  e.virtualKey = vk;
  return e;
}

TEST_F(AsyncKeyTest, FollowsKeysAndButtonFromAnyThreadAndResets) {
  AttachFrontEnd();
  // Each case: the events posted from another thread, and the keys down afterwards.
  struct Case {
    std::vector<InputEvent> events;
    bool ctrl, shift, button;
  };
  const Case cases[] = {
      {{Key(InputKind::KeyDown, VK_CONTROL)}, true, false, false},
      {{Key(InputKind::KeyDown, VK_SHIFT), Key(InputKind::KeyDown, VK_SHIFT)}, true, true, false},
      {{Key(InputKind::KeyUp, VK_CONTROL)}, false, true, false},
      {{Key(InputKind::MouseDown, 0)}, false, true, true},
      {{Key(InputKind::MouseUp, 0), Key(InputKind::KeyUp, VK_SHIFT)}, false, false, false},
      // A key code beyond 255 lands on its low byte, as the queued state does.
      {{Key(InputKind::KeyDown, VK_CONTROL + 0x100)}, true, false, false},
  };
  for (const Case& c : cases) {
    std::thread poster([&c] {
      for (const InputEvent& e : c.events) PostInputEvent(e);
    });
    poster.join();
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) < 0, c.ctrl);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) < 0, c.shift);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) < 0, c.button);
    // The lock-free answer is the locked state's down bit.
    const auto locked = AsyncKeyStateCopy();
    for (int vk = 0; vk < 256; ++vk) {
      EXPECT_EQ(GetAsyncKeyState(vk) < 0, (locked[static_cast<std::size_t>(vk)] & 0x80) != 0) << vk;
      EXPECT_TRUE(GetAsyncKeyState(vk) == 0 || GetAsyncKeyState(vk) == -32768) << vk;
    }
  }
  SetAsyncKeyDown(VK_SHIFT, true);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  ResetKeyState();
  for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  DetachFrontEnd();
}

TEST_F(AsyncKeyTest, ReadsWhilePostingSettleOnTheLastEvent) {
  AttachFrontEnd();
  std::atomic<bool> done{false};
  std::thread poster([&done] {
    for (int i = 0; i < 2000; ++i) {
      PostInputEvent(Key(i % 2 == 0 ? InputKind::KeyDown : InputKind::KeyUp, VK_CONTROL));
    }
    PostInputEvent(Key(InputKind::KeyDown, VK_CONTROL));
    done = true;
  });
  // Reading meanwhile only ever sees one of the two answers.
  while (!done.load()) {
    const short v = GetAsyncKeyState(VK_CONTROL);
    ASSERT_TRUE(v == 0 || v == -32768);
  }
  poster.join();
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  DetachFrontEnd();
}

}  // namespace
