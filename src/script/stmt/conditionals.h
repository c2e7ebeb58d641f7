// If and Select Case.
#pragma once

#include "script/eval/current_value.h"

#include <cstdint>

void RunIf();
// RunIf behind its condition, which gave kind; conditionAt is where it started.
void RunIfAfterCondition(ValueKind kind, std::uint16_t conditionAt);
// A block If whose condition, started at conditionAt, was true, the reader
// behind a statement of its first block: the rest of it, up to its End If.
void ResumeTrueBlock(std::uint16_t conditionAt);
// The same inside an If's Else block: the rest of it, up to its End If.
void ResumeElseBlock();
void IfBehindFirstBlock(bool c, std::uint16_t conditionAt);
// Where the condition of the last If started that ended without running
// anything but its condition: false, with no Else or ElseIf on its way.
inline constexpr std::uint16_t NoFalseIf = 0xFFFF;
extern std::uint16_t FalseIfRanNothingAt;
void RunLineBranch(bool run);
void RunBlock(bool run);
[[nodiscard]] ValueKind EvaluateTypeOf();
void RunSelectCase();
// A compiled Select Case handed over to reading behind a statement of the
// block of the case that ran: the rest of that block, up to End Select.
void ResumeCaseBlock();
