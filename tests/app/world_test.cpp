// ResetWorld gives the next run a clean interpreter: nothing one run or test
// leaves in the run's records reaches the next one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/world.h"
#include "resources/resources.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

bool AlwaysStop() { return true; }

// What a run or a test leaves behind, and how to tell that it is gone.
struct Leftover {
  const char* name;
  std::function<void()> leave;
  std::function<bool()> gone;
};

class WorldResetTest : public QuilmarkTest {};

TEST_F(WorldResetTest, ForgetsWhatTheLastRunLeftInTheRunsRecords) {
  const Leftover cases[] = {
      {"the last value of a run", [] { (void)RunScript("MsgBox \"left over\""); },
       [] { return CurrentValue.Text().empty() && CurrentValue.number == 0 && !CurrentValue.TextPending(); }},
      {"the texts of the last InputBox",
       [] {
         RegisterInputBoxDialogResource();
         QueueInputBoxText("Ann");
         (void)RunScript("MsgBox InputBox(\"Name?\", \"Who\", \"Bob\")");
       },
       [] {
         return InputBoxRequest.prompt.empty() && InputBoxRequest.title.empty() &&
                InputBoxRequest.defaultText.empty() && CurrentValue.Text().empty();
       }},
      {"variables set outside a run",
       [] {
         VariableTable.variants = {{"x", "5"}};
         VariableTable.controls = {{"c", 7}};
       },
       [] {
         return VariableTable.variants.empty() && VariableTable.controls.empty() &&
                FindVariantVariable("x") < 0;
       }},
      {"the edit control and owner of the last run", [] { (void)RunScript("MsgBox 1"); },
       [] { return EngineState.RunEditControl == 0 && EngineState.RunOwner == 0; }},
      {"a stop hook", [] { SetStopRequestHook(&AlwaysStop); }, [] { return StopKeys.hook == nullptr; }},
  };
  for (const Leftover& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    c.leave();
    ASSERT_FALSE(c.gone()) << "the case leaves nothing behind";
    ResetWorld();
    EXPECT_TRUE(c.gone());
  }
}

// A stop hook left set would end the next run before its first statement.
TEST_F(WorldResetTest, TheNextRunIsNotStoppedByTheLastOnesHook) {
  SetStopRequestHook(&AlwaysStop);
  EXPECT_EQ(RunScript("MsgBox \"first\"").messages.size(), 0u);
  ResetWorld();
  const ScriptRun run = RunScript("MsgBox \"second\"");
  EXPECT_EQ(run.errorFlag, 0);
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_EQ(run.messages[0], "second");
}

}  // namespace
