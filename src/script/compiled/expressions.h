// What a run compiles of its expressions and statements, and how it takes
// them (script/compiled/tables.h says what is compiled, keyed by what and for
// how long); the evaluator and the statements call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/compiled/tables.h"
#include "script/lexer/tokens.h"
#include "script/state.h"

// The expression at the reader by what the run compiled of it, into r: its
// steps taken, or its first evaluation read and watched. False, having
// touched nothing, when it must be read plainly.
[[nodiscard]] inline bool EvaluateCompiledExpression(ValueKind& r);
// Program number `program`'s steps taken at the reader, into r; false, having
// touched nothing, when this evaluation must be read.
[[nodiscard]] bool TakeCompiledSteps(std::int32_t program, ValueKind& r);
// The expression at the reader read and watched; what was learnt goes to
// slot (a program's number + 1, or the count of looks in vain).
[[nodiscard]] ValueKind ReadAndWatchInto(std::int32_t& slot);
inline bool EvaluateCompiledExpression(ValueKind& r) {
  EngineStateRecord& s = EngineState;
  compiled::ExpressionMemory& m = Compiled.expressions;
  const std::uint16_t pos = s.ReadPos;
  if (pos >= m.length || s.ErrorFlag != 0 || s.SkipMode != 0) return false;
  std::int32_t& slot = (s.PushedToken == 0 ? m.plain : m.pushed)[pos];
  if (slot > 0) return TakeCompiledSteps(slot - 1, r);
  if (slot == compiled::NeverRemembered) return false;
  r = ReadAndWatchInto(slot);
  return true;
}
// The evaluator's reading of the expression at the reader, watched: what the
// first evaluation at a position computed is written down as it goes.
[[nodiscard]] ValueKind ReadWatchedExpression();

// Whether the run compiles its expressions (script/compiled/tables.h).
[[nodiscard]] inline bool ExpressionMemoryOn() { return Compiled.expressions.length != 0; }

// While a run remembers its tokens, its expressions of numbers and variables
// are remembered too, by position, as the steps they compute; a new run starts
// with none.
void RememberExpressions();
void ForgetExpressions();
// An assignment's "= expression" at the reader, nothing pushed back, when the
// run remembers the = and the expression behind it: evaluated by the
// expression's steps into r, the reader left behind it as reading leaves it.
// Stored: the value is already stored in Variant variable target (a text
// appended where it stands). No, having touched nothing, when it must be read.
enum class Assigned { No, Evaluated, Stored };
[[nodiscard]] Assigned TakeRememberedAssignment(int target, ValueKind& r);
// The = of an assignment was read at `at` with nothing pushed back, leaving
// the reader at behind.
void RememberAssignmentEqual(std::uint16_t at, std::uint16_t behind);
// A statement at the reader, nothing pushed back, that the run compiles
// whole (script/compiled/tables.h), and the run's table of them by position.
using compiled::RememberedArm;
using compiled::RememberedBody;
using compiled::RememberedStatement;
using compiled::StatementKind;
inline constexpr compiled::StatementMemory& RememberedStatements = Compiled.statements;
[[nodiscard]] int LearnStatementAt(std::uint16_t pos);
// The number of the statement at the reader, else -1.
[[nodiscard]] inline int RememberedStatementAt() {
  const EngineStateRecord& s = EngineState;
  const std::uint16_t pos = s.ReadPos;
  if (pos >= RememberedStatements.length || s.PushedToken != 0) return -1;
  const std::int32_t slot = RememberedStatements.slots[pos];
  if (slot > 0) return slot - 1;
  if (slot < -0x7FFF) return -1;  // never one
  return LearnStatementAt(pos);
}
[[nodiscard]] inline const RememberedStatement& RememberedStatementNumber(int statement) {
  return RememberedStatements.entries[statement];
}
// Its first word, as reading it writes it: the reader behind it (for an If,
// where the condition starts), and an assignment's name in the token fields.
inline void TakeStatementName(const RememberedStatement& a) {
  EngineStateRecord& s = EngineState;
  s.ReadPos = a.afterName;
  if (a.kind != StatementKind::Assignment) return;
  if (a.nameLength == 0) {
    std::memcpy(s.TokenName, &a.nameWord, sizeof a.nameWord);
  } else {
    // The text stays locked while the run compiles it.
    std::memcpy(s.TokenName, s.ScriptText + a.nameAt, a.nameLength);
    s.TokenName[a.nameLength] = 0;
  }
  s.VariableIndex = a.target;
  s.VariableKind = 1;
}
// An assignment's = and expression, evaluated and stored by their steps, up
// to and with the statement's end, as dispatching it leaves the reader; false,
// having touched nothing, when they must be read as always.
[[nodiscard]] bool TakeStatementRest(const RememberedStatement& a);
// A body's remembered statements run one after another with the reader left
// where it stood, and the reader put where the last of them left it once that
// matters: what the statements leave in the reader is the text's own affair.
// Whether statements (their numbers) may run so, as the run stands now.
[[nodiscard]] bool StatementsMayRunDeferred(const int* statements, std::size_t count);
// Whether a block of an If or a Select Case inside a body that may run so
// (StatementsMayRunDeferred) may run so too, as the run stands now.
[[nodiscard]] inline bool BlockMayRunDeferred(const RememberedBody& block) {
  return EngineState.ExpressionDepth < block.depthLimit;
}
// Whether the remembered expression at pos (nothing pushed back), its program's
// number, ends at the end of its statement and may be evaluated so.
[[nodiscard]] bool ConditionMayRunDeferred(std::uint16_t pos, int& program);
// An assignment evaluated and stored, the reader not moved; false, having
// touched nothing, when it must be read.
[[nodiscard]] bool TakeAssignmentDeferred(const RememberedStatement& a);
// A condition's value, by its program, into the current value into r.
[[nodiscard]] bool TakeConditionDeferred(int program, ValueKind& r);
// The reader and the token fields as the statement leaves them, run by
// dispatching it (an If, its condition false); as a program leaves them.
void FinishStatement(const RememberedStatement& a);
void FinishProgram(int program);
// A loop's body from pos up to its closing word (Next, Wend), once the run
// compiles every statement of it. Its number, else -1.
[[nodiscard]] int RememberedBodyAt(std::uint16_t pos, Token closer);
[[nodiscard]] const RememberedBody& RememberedBodyNumber(int body);
// The first block of remembered If number `statement`, once every statement
// of it is a remembered assignment and an End If ends it: its number, else -1.
[[nodiscard]] int RememberedTrueBlock(int statement);
[[nodiscard]] inline const RememberedBody& TrueBlockNumber(int block) {
  return Compiled.expressions.trueBlocks[static_cast<std::size_t>(block)];
}
// The reader as an If whose condition is true leaves it inside its first
// block, behind the block's first `done` statements; and behind the If.
void SettleInTrueBlock(const RememberedStatement& a, const RememberedBody& block, std::size_t done);
void FinishTrueIf(const RememberedStatement& a, const RememberedBody& block);
// The same for an If whose condition is false, inside and behind its Else
// block (a.elseBlock).
void SettleInElseBlock(const RememberedStatement& a, const RememberedBody& block, std::size_t done);
void FinishElseIf(const RememberedStatement& a, const RememberedBody& block);
// ElseIf number `arm` of a, and the same inside and behind its block, the
// conditions before it false and its own true.
[[nodiscard]] const RememberedArm& ArmOf(const RememberedStatement& a, std::size_t arm);
void SettleInArm(const RememberedStatement& a, std::size_t arm, const RememberedBody& block,
                 std::size_t done);
void FinishArmIf(const RememberedStatement& a, std::size_t arm, const RememberedBody& block);
// An ElseIf's condition, by its program, into the current value and r; false,
// having touched nothing, when it must be read.
[[nodiscard]] bool TakeArmConditionDeferred(int program, ValueKind& r);
// The cases of remembered Select Case number `statement`, once every item of
// them is a remembered expression and every block of them remembered
// assignments: true, else false (learnt here while it may be).
[[nodiscard]] bool RememberedCases(int statement);
[[nodiscard]] const compiled::RememberedCase& CaseOf(const RememberedStatement& a, std::size_t number);
// The case of Select Case a (its cases learnt) whose block runs as the run
// stands, by the steps of its value and items, every item of every Case
// line up to it evaluated as reading evaluates them: its number, a.armCount
// when none holds, -1, having left only the current value, when the pass
// must read the statement instead.
[[nodiscard]] int ChooseCase(const RememberedStatement& a);
// The reader as a Select Case whose case `chosen` ran leaves it inside that
// case's block, behind its first `done` statements; and behind the
// statement (chosen may be a.armCount there: no case held).
void SettleInCase(const RememberedStatement& a, std::size_t chosen, std::size_t done);
void FinishCase(const RememberedStatement& a, std::size_t chosen);
// Where an If whose condition was false ended, with the EndKind it left, once
// it ran nothing but its condition on the way.
void RememberFalseIfEnd(int statement, std::uint16_t end, std::int16_t endKind);
// Whether the expression at pos, nothing pushed back, is remembered.
[[nodiscard]] bool ExpressionRememberedAt(std::uint16_t pos);
// The expression just evaluated, whose first token was read at start and
// pushed back with the reader at afterFirst, is remembered as starting at
// start as well, if it was remembered: a caller that looks at the first token
// before it evaluates (a condition, which may be TypeOf) need not read it on
// later passes.
void RememberExpressionFrom(std::uint16_t start, std::uint16_t afterFirst);
