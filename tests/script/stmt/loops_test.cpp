// While, Do, For, Exit and Option Compare over several runs, and stopping a
// loop without end with the stop keys; single runs are in tests/scripts/.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "platform/display.h"
#include "platform/platform.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

class LoopRunsTest : public QuilmarkTest {};

TEST_F(LoopRunsTest, EveryRunStartsWithBinaryCompare) {
  EXPECT_EQ(ShownMessages("Option Compare Text\nIf \"a\" = \"A\" Then MsgBox \"t\""), "t");
  EXPECT_EQ(ShownMessages("If \"a\" = \"A\" Then MsgBox \"t\" Else MsgBox \"f\""), "f");
}

// Counts the stop polls of the run; a second thread holds Ctrl and Shift once
// the run has polled a while, as a user would while the script loops.
std::atomic<int> stopPolls{0};
bool CountPoll() {
  stopPolls.fetch_add(1);
  return false;
}

struct EndlessCase {
  const char* name;
  const char* script;
};

class StopKeysTest : public QuilmarkTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(StopKeysTest, CtrlAndShiftStopALoopWithoutEnd) {
  stopPolls = 0;
  SetStopRequestHook(&CountPoll);
  std::thread user([] {
    while (stopPolls.load() < 1000) std::this_thread::yield();
    InputEvent e;
    e.kind = InputKind::KeyDown;
    e.virtualKey = VK_CONTROL;
    PostInputEvent(e);
    e.virtualKey = VK_SHIFT;
    PostInputEvent(e);
  });
  const ScriptRun run = RunScript(WithCrLf(GetParam().script));
  user.join();
  SetStopRequestHook(nullptr);
  InputEvent up;
  up.kind = InputKind::KeyUp;
  up.virtualKey = VK_CONTROL;
  PostInputEvent(up);
  up.virtualKey = VK_SHIFT;
  PostInputEvent(up);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(EngineState.ErrorFlag, 2);
}

const EndlessCase kEndless[] = {
    {"empty_while", "While 1\nWend\nMsgBox \"no\""},
    {"empty_do_bottom", "Do\nLoop While 1\nMsgBox \"no\""},
    {"empty_do_top", "Do Until 0\nLoop\nMsgBox \"no\""},
    {"for_zero_step_downward", "Dim i As Variant\nFor i = 2 To 1 Step 0\nNext\nMsgBox \"no\""},
    {"loop_with_body", "Dim i As Variant\nWhile 1\ni = i + 1\nIf i < 0 Then MsgBox \"no\"\nWend"},
};
INSTANTIATE_TEST_SUITE_P(Endless, StopKeysTest, ::testing::ValuesIn(kEndless),
                         [](const ::testing::TestParamInfo<EndlessCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
