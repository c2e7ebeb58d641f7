/*
 * Runs whole scripts and checks what surrounds them: the message boxes, the caret, the undo menu,
 * and the ways in which a run is refused, stopped or cut short. Most tests pass a script to
 * RunScript and compare the messages, events, caret and error flag it returns. The flag ends as 0
 * after a run without errors, 1 after a reported error and 2 after a stop, which shows no message.
 * Runs share EngineState, the held keys and the stop hook, so some tests start a second run to see
 * that the first left nothing behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/lexer/diagnostics.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// The fixture's reset also removes a stop hook a test left behind.
class DriverTest : public QuilmarkTest {};

// Whole runs with their messages, lines and carets are in tests/scripts/whole_runs/.

TEST_F(DriverTest, ErrorMessageBoxStyle) {
  // Beep takes no argument, so the 1 at position 5 is refused after it was read, and the caret
  // lands behind it at 6.
  const ScriptRun run = RunScript("Beep 1");
  ASSERT_EQ(run.messages.size(), 1u);
  for (const Event& e : run.events) {
    if (e.name != "msgbox") continue;
    EXPECT_EQ(e.Text("caption"), "Quilmark");
    EXPECT_EQ(static_cast<UINT>(e.Number("style")), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
  // The caret stands at the error with an empty selection.
  const LRESULT sel = SendMessage(EditControl, EM_GETSEL, 0, 0);
  // EM_GETSEL packs the start of the selection into the low word and its end into the high word.
  // Equal values mean that nothing is selected.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sel)), 6);
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(sel)), 6);
}

TEST_F(DriverTest, ReportErrorWithOnlyWhiteSpaceBeforeTheReaderGoesToTheStart) {
  const HWND edit = EnsureScriptEditor();
  SetWindowText(edit, "  \r\n \t x");
  const EditBufferView view = LockEditBuffer(edit);
  EngineState.ScriptText = view.text;
  EngineState.ScriptLength = static_cast<std::uint16_t>(view.length);
  EngineState.ErrorFlag = 0;
  EngineState.ReadPos = 6;
  ClearRecordedEvents();
  ReportError("Syntax error");
  EXPECT_EQ(EngineState.ReadPos, 0);
  EngineState.ReadPos = 3;
  ReportError("Illegal expression");  // a second report shows nothing
  UnlockEditBuffer(edit);
  // The view is valid only while the buffer is locked, so the pointer must not outlast the unlock.
  EngineState.ScriptText = nullptr;
  const std::vector<Event> boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "Syntax error in line 1");
  EXPECT_EQ(EngineState.ErrorFlag, 1);
}

// The flag still being 1 afterwards shows that the run is refused before any state is reset. This
// box carries no exclamation icon, unlike the one for script errors.
TEST_F(DriverTest, NoFormsNoRun) {
  EnsureScriptEditor();
  ASSERT_EQ(FindWindow("ThunderForm", nullptr), 0u);
  EngineState.ErrorFlag = 1;  // left by an earlier run: nothing is reset
  const ScriptRun run = RunScriptWithoutForms("Beep");
  EXPECT_EQ(run.messages, std::vector<std::string>{"Cannot execute script - no forms are currently open"});
  EXPECT_EQ(run.errorFlag, 1);
  EXPECT_TRUE(RecordedEventsNamed("beep").empty());
  for (const Event& e : run.events) {
    if (e.name == "msgbox") {
      EXPECT_EQ(static_cast<UINT>(e.Number("style")), MB_OK | MB_TASKMODAL);
    }
  }
}

TEST_F(DriverTest, ARunMakesUndoScriptAvailableAndLeavesTheTextAsItWas) {
  const std::string script = "' nothing but a comment";
  const ScriptRun run = RunScript(script);
  EXPECT_TRUE(run.messages.empty());
  const HMENU menu = GetMenu(EditorWindow);
  EXPECT_EQ(GetMenuItemText(menu, CmdUndoScript, MF_BYCOMMAND), "&Undo Script");
  EXPECT_EQ(GetMenuState(menu, CmdUndoScript, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
  EXPECT_EQ(GetWindowTextString(EditControl), script);
}

TEST_F(DriverTest, BeepSoundsTheDefaultBeep) {
  const ScriptRun run = RunScript("Beep\r\nBeep");
  int beeps = 0;
  for (const Event& e : run.events) beeps += e.name == "beep";
  EXPECT_EQ(beeps, 2);
}

// The second line would be a syntax error if it were reached. No beep and no message together show
// that the run stops before its first statement.
TEST_F(DriverTest, CtrlAndShiftHeldStopTheRunQuietly) {
  InputEvent down;
  down.kind = InputKind::KeyDown;
  down.virtualKey = VK_CONTROL;
  PostInputEvent(down);
  down.virtualKey = VK_SHIFT;
  PostInputEvent(down);
  const ScriptRun run = RunScript("Beep\r\n1 + 2");
  EXPECT_EQ(run.errorFlag, 2);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.caret, -1);
  EXPECT_TRUE(RecordedEventsNamed("beep").empty());

  // One key alone does not stop a run.
  InputEvent up;
  up.kind = InputKind::KeyUp;
  up.virtualKey = VK_SHIFT;
  PostInputEvent(up);
  const ScriptRun one = RunScript("Beep");
  EXPECT_EQ(one.errorFlag, 0);
  EXPECT_EQ(RecordedEventsNamed("beep").size(), 1u);
  // Control was held through the second run to show that one key is not enough. It is released
  // here so that no key stays down.
  up.virtualKey = VK_CONTROL;
  PostInputEvent(up);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(DriverTest, NestingBeyondTheLimitIsRefusedNotOverflowed) {
  struct Case {
    std::string script;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"MsgBox " + Repeat("(", 200) + "7" + Repeat(")", 200), {"7"}},
      {"MsgBox " + Repeat("-", 201) + "7", {"-7"}},
      {"MsgBox " + Repeat("(", 300) + "7" + Repeat(")", 300), {"Out of stack space in line 1"}},
      {"MsgBox " + Repeat("Not ", 5000) + "0", {"Out of stack space in line 1"}},
      {"MsgBox " + Repeat("Abs(", 300) + "1" + Repeat(")", 300), {"Out of stack space in line 1"}},
      {Repeat("If 1 Then\r\n", 200) + "MsgBox 1\r\n" + Repeat("End If\r\n", 200), {"1"}},
      {Repeat("If 1 Then\r\n", 300) + "MsgBox 1\r\n" + Repeat("End If\r\n", 300),
       {"Out of stack space in line 257"}},
      {Repeat("If 1 Then ", 3000) + "Beep", {"Out of stack space in line 1"}},
  };
  for (const Case& c : cases) {
    const ScriptRun run = RunScript(c.script);
    EXPECT_EQ(run.messages, c.messages) << c.script.substr(0, 40);
  }
  // The limits leave nothing behind: a plain run afterwards is unaffected.
  EXPECT_EQ(RunScript("MsgBox (1) + -(2)").messages, std::vector<std::string>{"-1"});
}

// The hook is a plain function that takes no arguments, so its count has to live outside the test
// and be reset there.
int NestedRuns = 0;
bool StartAnotherRun() {
  ++NestedRuns;
  ExecuteScript(EditControl, EditorWindow);
  // False lets the outer run go on.
  return false;
}

// The hook tries to start a run in the middle of this one. If that took effect, it would disturb
// the state both share. The message 5! shows that the variable and the reading position came
// through.
TEST_F(DriverTest, ARunStartedInsideARunDoesNotStart) {
  NestedRuns = 0;
  SetStopRequestHook(StartAnotherRun);
  const ScriptRun run = RunScript("Dim a As Variant\r\na = 5\r\nBeep\r\nMsgBox a & \"!\"");
  EXPECT_GE(NestedRuns, 3);
  EXPECT_EQ(run.messages, std::vector<std::string>{"5!"});
  EXPECT_EQ(run.errorFlag, 0);
}

int StopAfter = 0;
// With StopAfter at n, the first n calls return false and the next returns true, so 500 lets 500
// requests pass.
bool CountingStopHook() { return --StopAfter < 0; }

TEST_F(DriverTest, TheStopHookEndsALoopThatNeverEnds) {
  StopAfter = 500;
  SetStopRequestHook(CountingStopHook);
  // The last line would report an error if the loop were ever left, so the empty message list
  // shows that the run ended inside it.
  const ScriptRun run = RunScript("Do While 1\r\nBeep\r\nLoop\r\nBeep 1");
  EXPECT_EQ(run.errorFlag, 2);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(run.caret, -1);
  EXPECT_GT(RecordedEventsNamed("beep").size(), 100u);
}

}  // namespace
