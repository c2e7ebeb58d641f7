// The run driver and the statement dispatcher.
//
// A run reads the edit control's own buffer in place, from the first byte to
// the end, one statement at a time, by the statement table below (a loop's
// body may run compiled: script/compiled/tables.h). The first error, Exit
// Script or the stop keys end it.
#include "script/stmt/driver.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "hostapi/contract.h"
#include "platform/platform.h"
#include "script/eval/builtins.h"
#include "script/eval/expression.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/limits.h"
#include "script/state.h"
#include "script/stmt/assign_property.h"
#include "script/stmt/conditionals.h"
#include "script/stmt/loops.h"
#include "script/stmt/variables.h"
#include "undo/journal.h"

namespace {

inline constexpr const char* MsgNoForms = "Cannot execute script - no forms are currently open";
inline constexpr const char* MsgSyntaxError = "Syntax error";
inline constexpr const char* MsgExpectedEnd = "Expected: end-of-statement";

// The reader's positions are 16-bit and step one past the end of the text, so
// the longest text a run can read is one byte short of that range. The edit
// control holds at most 32000 characters, far below it.
inline constexpr std::size_t MaxScriptLength = 0xFFFE;

// The end check of a dispatched statement.
void CheckStatementEnd() {
  if (EngineState.ErrorFlag == 0) {
    const Token t = NextToken();
    if (t != TokEndOfStatement && t != TokEndOfText) ReportError(MsgExpectedEnd);
  }
}

// The statements of the language, one row each: the token that starts one,
// the function that runs it (the reader behind that token), the word that
// closes its block when code passed over holds it (0: passed over up to its
// own end; a block If's End If and Select's End Select are found by their own
// scans), and whether a loop's body may hold it compiled whole. A new
// statement is one row and its function.
struct StatementRow {
  Token first;
  void (*run)();
  Token closer;
  bool compiled;
};
constexpr StatementRow Statements[] = {
    {KwBeep, [] { MessageBeep(0); }, 0, false},
    {KwMsgBox, [] { static_cast<void>(CallMsgBox(false)); }, 0, false},
    {KwIf, RunIf, 0, true},
    {KwSelect, RunSelectCase, 0, true},
    {KwWhile, RunWhile, KwWend, false},
    {KwDo, RunDo, KwLoop, false},
    {KwFor, RunFor, KwNext, false},
    {KwExit, RunExit, 0, false},
    {KwOption, RunOptionCompare, 0, false},
    {TokVariable, AssignVariable, 0, true},  // a Variant variable's assignment
    {TokProperty, AssignProperty, 0, false},
};

// The row of each starting token, by its code (all below 256); -1 none.
constexpr std::array<std::int8_t, 256> MakeStatementIndex() {
  std::array<std::int8_t, 256> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < std::size(Statements); ++i)
    index[static_cast<std::size_t>(Statements[i].first)] = static_cast<std::int8_t>(i);
  return index;
}
constexpr std::array<std::int8_t, 256> StatementIndex = MakeStatementIndex();

}  // namespace

Token StatementCloser(Token first) {
  const int row = first >= 0 && first < 256 ? StatementIndex[static_cast<std::size_t>(first)] : -1;
  return row >= 0 ? Statements[row].closer : Token{0};
}

void SetStopRequestHook(StopRequestHook hook, const std::atomic<bool>* gate) {
  StopKeys.hook = hook;
  StopKeys.gate = gate;
}

// Execute Script: form check, lock the text, reset, declarations, statements, release.
void ExecuteScript(HWND editControl, HWND owner) {
  EngineStateRecord& s = EngineState;
  // A run holds the state and the locked text until it ends; a second run
  // started from inside it (a message loop nested in a message box) would
  // reset both under the first one's feet, so it does not start.
  if (s.Running) return;

  // 1. A script works on forms: without one, nothing starts and nothing is reset.
  if (FindWindow(FormWindowClass, nullptr) == 0) {
    MessageBox(0, MsgNoForms, ApplicationTitle, MB_OK | MB_TASKMODAL);
    return;
  }

  // 2. The script is the edit control's own buffer, read in place; errors
  // place the caret in that control, and the run's dialogs belong to owner.
  s.RunEditControl = editControl;
  s.RunOwner = owner;
  const EditBufferView view = LockEditBuffer(editControl);
  s.ScriptText = view.text;
  s.ScriptLength = static_cast<std::uint16_t>(view.length < MaxScriptLength ? view.length : MaxScriptLength);
  if (view.text == nullptr) s.ScriptLength = 0;

  // 3. The reader and the run's flags.
  s.ReadPos = 0;
  s.CompareMode = 1;
  s.ErrorFlag = 0;
  s.ExitRequest = 0;
  s.PushedToken = 0;
  s.DoDepth = 0;
  s.ForDepth = 0;
  s.SkipMode = 0;

  // 4. and 5. A fresh journal, and menu item 103 reads "&Undo Script", enabled.
  ResetJournalForRun();

  // 6. to 8.
  s.Running = true;
  DeclareVariables();
  // The declarations stand from the first statement on, and the text is
  // locked: the statements may remember what they read of it.
  RememberTokens();
  RememberExpressions();
  if (s.ErrorFlag == 0) RunStatements();
  ForgetExpressions();
  ForgetTokens();
  ReleaseVariables();
  s.Running = false;

  // 9. The buffer may move again once it is unlocked: no pointer into it outlives the run.
  UnlockEditBuffer(editControl);
  s.ScriptText = nullptr;
}

// The statement loop: one statement after another up to the end of the text or the first error.
void RunStatements() {
  for (;;) {
    const Token t = NextToken();
    if (t == TokEndOfText) return;
    if (EngineState.ErrorFlag != 0) return;
    DispatchStatement(t, true);
  }
}

// One statement, chosen by its first token; then, with checkEnd, its end.
void DispatchStatement(Token first, bool checkEnd) {
  // 1. The stop keys are polled before every statement.
  if (PollStopKeys()) return;

  // Block statements run their bodies through here: the nesting is bounded.
  int& depth = EngineState.StatementDepth;
  if (depth >= MaxBlockNesting) {
    ReportError(OutOfStackMessage);
    return;
  }
  ++depth;

  // 2. The statement table.
  const int row = first >= 0 && first < 256 ? StatementIndex[static_cast<std::size_t>(first)] : -1;
  if (row >= 0)
    Statements[row].run();
  else
    ReportError(MsgSyntaxError);
  --depth;

  // 3. A complete statement is followed by the end of the statement or of the text.
  if (checkEnd) CheckStatementEnd();
}

namespace {

// A remembered If, the reader where its condition starts. Once an If whose
// condition is false has ended having run nothing but its condition, the rest
// of it is the text's own affair: it ends there again, every time its
// condition is false.
void RunRememberedIf(int statement) {
  EngineStateRecord& s = EngineState;
  const std::uint16_t conditionAt = s.ReadPos;
  ++s.StatementDepth;
  const ValueKind kind = EvaluateExpression();
  const bool isFalse = kind == KindNumber && s.ErrorFlag == 0 && CurrentValue.number == 0;
  if (isFalse) {
    const RememberedStatement& a = RememberedStatementNumber(statement);
    // An ElseIf or Else block may run where the condition is false.
    if (a.falseEnd != 0 && a.elseBlock == 0 && a.armCount == 0) {
      --s.StatementDepth;
      s.ReadPos = a.falseEnd;
      s.PushedToken = 0;
      if (a.falseEndKind != 0) s.EndKind = a.falseEndKind;
      return;
    }
  }
  // Whether the rest writes EndKind shows in a value it never writes.
  const std::int16_t endKindBefore = s.EndKind;
  if (isFalse) {
    s.EndKind = 0;
    FalseIfRanNothingAt = NoFalseIf;
  }
  RunIfAfterCondition(kind, conditionAt);
  --s.StatementDepth;
  CheckStatementEnd();
  if (!isFalse) return;
  const std::int16_t written = s.EndKind;
  if (written == 0) s.EndKind = endKindBefore;
  if (FalseIfRanNothingAt == conditionAt && s.ErrorFlag == 0 && s.ExitRequest == 0 && s.PushedToken == 0 &&
      s.SkipMode == 0)
    RememberFalseIfEnd(statement, s.ReadPos, written);
}

}  // namespace

// A statement the run remembers whole, at the reader, run as reading its first
// token and dispatching it would run it.
bool RunRememberedStatement() {
  const int statement = RememberedStatementAt();
  if (statement < 0) return false;
  EngineStateRecord& s = EngineState;
  // Too deep, dispatching reports it.
  if (s.StatementDepth >= MaxBlockNesting) return false;
  TakeStatementName(RememberedStatementNumber(statement));
  if (PollStopKeys()) return true;
  RunRememberedStatementRest(statement);
  return true;
}

void RunRememberedBlockStatementRest(int statement, std::uint16_t conditionAt) {
  EngineStateRecord& s = EngineState;
  ++s.StatementDepth;
  RunRememberedStatementRest(statement);
  ResumeTrueBlock(conditionAt);
  --s.StatementDepth;
  CheckStatementEnd();
}

void RunRememberedElseStatementRest(int statement) {
  EngineStateRecord& s = EngineState;
  ++s.StatementDepth;
  RunRememberedStatementRest(statement);
  ResumeElseBlock();
  --s.StatementDepth;
  CheckStatementEnd();
}

void RunRememberedCaseStatementRest(int statement) {
  EngineStateRecord& s = EngineState;
  ++s.StatementDepth;
  RunRememberedStatementRest(statement);
  ResumeCaseBlock();
  --s.StatementDepth;
  CheckStatementEnd();
}

void RunRememberedStatementRest(int statement) {
  const RememberedStatement& a = RememberedStatementNumber(statement);
  if (a.kind == StatementKind::If) {
    RunRememberedIf(statement);
    return;
  }
  EngineStateRecord& s = EngineState;
  if (a.kind == StatementKind::Select) {
    ++s.StatementDepth;
    RunSelectCase();
    --s.StatementDepth;
    CheckStatementEnd();
    return;
  }
  if (TakeStatementRest(a)) return;
  ++s.StatementDepth;
  AssignVariable();
  --s.StatementDepth;
  CheckStatementEnd();
}

// The stop keys, or the hook, end the run quietly: the reader goes to the end of the text.
bool StopRun() {
  EngineState.ReadPos = EngineState.ScriptLength;
  EngineState.ErrorFlag = 2;
  return true;
}
