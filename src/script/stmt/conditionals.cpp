// If (block and single-line form, with TypeOf) and Select Case.
#include "script/stmt/conditionals.h"

#include <cstring>
#include <string>

#include "hostapi/services.h"
#include "script/eval/expression.h"
#include "script/eval/property.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/driver.h"
#include "script/stmt/skip.h"
#include "script/stmt/variables.h"

namespace {

// A condition is TypeOf ... Is ... or an expression; it must give a number.
ValueKind EvaluateCondition() {
  const std::uint16_t start = EngineState.ReadPos;
  const bool fromReader = EngineState.PushedToken == 0;
  if (fromReader && ExpressionRememberedAt(start)) return EvaluateExpression();
  const Token t = NextToken();
  if (t == KwTypeOf) return EvaluateTypeOf();
  EngineState.PushedToken = t;
  const std::uint16_t afterFirst = EngineState.ReadPos;
  const ValueKind r = EvaluateExpression();
  if (fromReader) RememberExpressionFrom(start, afterFirst);
  return r;
}

// Once an Exit leaves a single-line If, the rest of its line is neither run nor
// examined: the dispatcher finds the line's end, the loop takes the request.
void PassOverRestOfLine() {
  EngineState.SkipMode = 1;
  const Token t = SkipToLineEnd();
  if (EngineState.ErrorFlag != 0) return;
  EngineState.SkipMode = 0;
  EngineState.PushedToken = t;
}

// The Else branch behind a Then branch that ran: it must hold a statement, and
// it is passed over with the rest of the line.
void PassOverElseBranch() {
  EngineState.SkipMode = 1;
  const Token first = NextSkippedToken();
  if (EngineState.ErrorFlag != 0) return;
  if (first == TokEndOfStatement || first == TokEndOfText) {
    ReportError("Syntax error in \"If\" statement");
    return;
  }
  EngineState.PushedToken = first;
  // An Else directly behind Else is left to the statement's end check, as any
  // empty branch that begins with Else is.
  if (first == KwElse) {
    EngineState.SkipMode = 0;
    return;
  }
  PassOverRestOfLine();
}

// Passing over a nested If inside a skipped block: a block If raises the depth,
// a single-line If is passed over to the end of its line.
bool PassOverNestedIf() {
  Token t = NextSkippedToken();
  while (t != KwThen && t != TokEndOfStatement && t != TokEndOfText && EngineState.ErrorFlag == 0)
    t = NextSkippedToken();
  if (EngineState.ErrorFlag != 0 || t != KwThen) return false;  // no Then: an ordinary statement
  if (RememberedLineTest(IfLineIsSingle)) {
    SkipToLineEnd();
    return false;
  }
  SkipToStatementEnd();
  return true;
}

// Passing over a statement of a single-line branch, `t` its first token: up to
// the Else of the branch or the end of the statement, which is returned. An
// Else belongs to the nearest If on the line that has none yet, so every
// single-line If met on the way takes the next Else with it, and that Else and
// its branch are passed over as part of the statement.
Token PassOverLineStatement(Token t) {
  int ifsWithoutElse = 0;
  for (;;) {
    if (t == KwIf) {
      // The condition, up to Then; an If with a statement behind its Then on
      // this line waits for an Else of its own.
      do {
        t = NextSkippedToken();
      } while (t != KwThen && t != KwElse && t != TokEndOfStatement && t != TokEndOfText &&
               EngineState.ErrorFlag == 0);
      if (EngineState.ErrorFlag != 0) return t;
      if (t == KwThen) {
        if (IfLineIsSingle()) ++ifsWithoutElse;
        t = NextSkippedToken();
        if (EngineState.ErrorFlag != 0) return t;
        continue;
      }
    }
    if (t == KwElse) {
      if (ifsWithoutElse == 0) return t;
      --ifsWithoutElse;
    } else if (t == TokEndOfText ||
               (t == TokEndOfStatement && (EngineState.EndKind == 1 || ifsWithoutElse == 0))) {
      return t;
    }
    t = NextSkippedToken();
    if (EngineState.ErrorFlag != 0) return t;
  }
}

// End If is two words: the If behind an End, the reader just behind the End.
bool TakeIfBehindEnd() { return TakeWordOnLine("if"); }

// Item comparison by the kind of the Select Case value.
struct CaseValue {
  ValueKind kind = KindFailed;
  double number = 0;
  std::string text;
};

bool CaseCompare(const CaseValue& t, Token op) {
  if (t.kind == KindNumber) return CompareNumbers(t.number, CurrentValue.number, op) != 0;
  return CompareTexts(t.text, CurrentValue.Text(), op) != 0;
}

bool CaseCompareWith(const CaseValue& t, const CaseValue& v, Token op) {
  if (t.kind == KindNumber) return CompareNumbers(t.number, v.number, op) != 0;
  return CompareTexts(t.text, v.text, op) != 0;
}

}  // namespace

std::uint16_t FalseIfRanNothingAt = NoFalseIf;

// If condition Then, in the single-line form (a statement behind Then) or the block form.
void RunIf() {
  const std::uint16_t conditionAt = EngineState.ReadPos;
  RunIfAfterCondition(EvaluateCondition(), conditionAt);
}

void RunIfAfterCondition(ValueKind kind, std::uint16_t conditionAt) {
  if (EngineState.ErrorFlag != 0) return;
  if (kind != KindNumber) {
    ReportError("Invalid \"If\" condition");
    return;
  }
  const bool c = CurrentValue.number != 0;
  if (NextToken() != KwThen) {
    ReportError("\"Then\" required");
    return;
  }
  if (RememberedLineTest(IfLineIsSingle)) {
    RunLineBranch(c);
    if (EngineState.ErrorFlag != 0) return;
    if (EngineState.ExitRequest == 0) {
      const Token t = NextToken();
      if (t != KwElse) {
        EngineState.PushedToken = t;
        if (!c) FalseIfRanNothingAt = conditionAt;
        return;
      }
      // A Then branch that ran ends at its own Else; the Else branch and all
      // behind it on the line, the Elses of Ifs nested there included, are
      // passed over.
      if (c) {
        PassOverElseBranch();
        return;
      }
      RunLineBranch(true);
      if (EngineState.ErrorFlag != 0) return;
    }
    if (EngineState.ExitRequest != 0) PassOverRestOfLine();
    return;
  }
  // Block form: the rest of the If line is its end (a comment at most).
  const Token lineEnd = NextToken();
  if (lineEnd != TokEndOfStatement && lineEnd != TokEndOfText) {
    ReportError("Expected: end-of-statement");
    return;
  }
  RunBlock(c);
  if (EngineState.ErrorFlag != 0 || EngineState.ExitRequest != 0) return;
  IfBehindFirstBlock(c, conditionAt);
}

// A block If behind its first block, which ran when c: its ElseIf and Else
// blocks, up to its End If.
void IfBehindFirstBlock(bool c, std::uint16_t conditionAt) {
  bool taken = c;
  bool elseIfMet = false;
  for (;;) {
    const Token t = NextToken();
    if (t == KwElseIf) {
      elseIfMet = true;
      if (taken) {
        RunBlock(false);
        if (EngineState.ErrorFlag != 0) return;
        continue;
      }
      const ValueKind k = EvaluateCondition();
      if (EngineState.ErrorFlag != 0) return;
      if (k != KindNumber) {
        ReportError("Invalid \"ElseIf\" condition");
        return;
      }
      const bool branch = CurrentValue.number != 0;
      if (NextToken() != KwThen) {
        ReportError("\"Then\" required");
        return;
      }
      RunBlock(branch);
      if (EngineState.ErrorFlag != 0) return;
      if (branch) {
        taken = true;
        if (EngineState.ExitRequest != 0) return;
      }
      continue;
    }
    if (t == KwElse) {
      RunBlock(!taken);
      if (EngineState.ErrorFlag != 0 || EngineState.ExitRequest != 0) return;
      if (NextToken() != KwEndIf) ReportError("Block If without End If");
      return;
    }
    if (t != KwEndIf) {
      ReportError("Block If without End If");
    } else if (!taken && !elseIfMet) {
      FalseIfRanNothingAt = conditionAt;
    }
    return;
  }
}

// One branch of a single-line If: statements up to Else or the end of the line, colons included.
void RunLineBranch(bool run) {
  // A branch passed over before from here is passed over at once.
  if (!run && RepeatPassOver(PassOver::LineBranch)) return;
  PassOverWatch watch(PassOver::LineBranch, !run);
  EngineState.SkipMode = run ? 0 : 1;
  Token t = run ? NextToken() : NextSkippedToken();
  if (EngineState.ErrorFlag != 0) return;
  if (t == TokEndOfStatement || t == TokEndOfText) {
    ReportError("Syntax error in \"If\" statement");
    return;
  }
  // An empty Then branch (Else directly behind Then) runs nothing.
  while (t != KwElse) {
    if (run) {
      DispatchStatement(t, false);
      if (EngineState.ErrorFlag != 0 || EngineState.ExitRequest != 0) return;
      t = NextToken();
    } else {
      t = PassOverLineStatement(t);
    }
    if (EngineState.ErrorFlag != 0) return;
    if (t == TokEndOfStatement) {
      if (EngineState.EndKind == 1) break;
      t = run ? NextToken() : NextSkippedToken();  // a colon: the branch goes on
      if (EngineState.ErrorFlag != 0) return;
      // A colon at the end of a passed-over line ends the branch with the line.
      if (!run && t == TokEndOfStatement && EngineState.EndKind == 1) break;
    }
    if (t == TokEndOfText) break;
  }
  EngineState.PushedToken = t;
  EngineState.SkipMode = 0;
  watch.Ended();
}

namespace {

// The statements of a running block that the run remembers whole, from the
// reader on (the first of them may have run already); false where the block
// ends as it ends behind any statement that reports an error or makes an
// Exit request.
bool BlockUpToItsEnd(bool run, Token& t);

bool RunRememberedStatementsOfBlock() {
  if (EngineState.ErrorFlag == 0 && EngineState.ExitRequest == 0 && RunRememberedStatements()) return true;
  if (EngineState.ErrorFlag == 0) EngineState.PushedToken = TokEndOfStatement;
  return false;
}

}  // namespace

// One block of a block If, up to its ElseIf, Else or End If, which is left in PushedToken.
void RunBlock(bool run) {
  // A block passed over before from here is passed over at once.
  if (!run && RepeatPassOver(PassOver::Block)) return;
  PassOverWatch watch(PassOver::Block, !run);
  EngineState.SkipMode = run ? 0 : 1;
  Token t = 0;
  if (!run) {
    t = NextSkippedToken();
    if (t == TokEndOfStatement) t = NextSkippedToken();
  } else if (RunRememberedStatement()) {
    // The block's first statement, and those behind it, run as remembered.
    if (!RunRememberedStatementsOfBlock()) return;
    t = NextToken();
  } else {
    t = NextToken();
    if (t == TokEndOfStatement) {
      if (!RunRememberedStatementsOfBlock()) return;
      t = NextToken();
    }
  }
  if (!BlockUpToItsEnd(run, t)) return;
  EngineState.PushedToken = t;
  EngineState.SkipMode = 0;
  watch.Ended();
}

namespace {

// A block from its token t up to its ElseIf, Else or End If, left in t; false
// where it ends early (an error, an Exit request).
bool BlockUpToItsEnd(bool run, Token& t) {
  int depth = 1;
  for (;;) {
    if (EngineState.ErrorFlag != 0) return false;
    if (t == KwEndIf) {
      if (--depth == 0) break;
    } else if (t == KwEnd) {
      if (RememberedEndIfTake(TakeIfBehindEnd)) {
        t = KwEndIf;
        if (--depth == 0) break;
      }
    } else if (t == KwElse || t == KwElseIf) {
      if (depth == 1) break;
    } else if (t == TokEndOfText) {
      ReportError("Block If without End If");
      return false;
    }
    if (run) {
      DispatchStatement(t, true);
      if (EngineState.ErrorFlag != 0) return false;
      if (EngineState.ExitRequest != 0) {
        EngineState.PushedToken = TokEndOfStatement;
        return false;
      }
      if (!RunRememberedStatementsOfBlock()) return false;
      t = NextToken();
    } else {
      if (t == KwIf) {
        if (PassOverNestedIf()) ++depth;
      } else if (t != TokEndOfStatement) {
        SkipToStatementEnd();
      }
      t = NextSkippedToken();
    }
  }
  return true;
}

}  // namespace

namespace {

// The rest of a block that a compiled pass handed over inside it: its
// remembered statements, then reading up to the block's end. True when the
// run goes on behind the block.
bool FinishHandedOverBlock() {
  EngineStateRecord& s = EngineState;
  // Behind a statement of the block, as the block goes on behind any.
  if (s.ErrorFlag != 0) return false;
  if (s.ExitRequest != 0) {
    s.PushedToken = TokEndOfStatement;
    return false;
  }
  if (!RunRememberedStatementsOfBlock()) return false;
  Token t = NextToken();
  if (!BlockUpToItsEnd(true, t)) return false;
  s.PushedToken = t;
  s.SkipMode = 0;
  return s.ErrorFlag == 0 && s.ExitRequest == 0;
}

}  // namespace

void ResumeTrueBlock(std::uint16_t conditionAt) {
  if (FinishHandedOverBlock()) IfBehindFirstBlock(true, conditionAt);
}

void ResumeElseBlock() {
  if (FinishHandedOverBlock() && NextToken() != KwEndIf) ReportError("Block If without End If");
}

namespace {

// The type name behind Is. A class the designer knows is that class even where
// a form, a control or a control array bears its name (real forms hold
// controls named Label or Frame); any other name is classified as a declared
// name would be, so that a keyword, a variable, a form or a control is refused.
Token ReadTypeName() {
  EngineStateRecord& s = EngineState;
  const std::uint16_t start = s.ReadPos;
  while (IsSpaceChar(PeekChar())) (void)NextChar();
  if (s.SkipMode == 0 && IsLetterChar(PeekChar())) {
    char name[MaxNameLength + 1];
    const int length = ReadIdentifierLength(name);
    if (s.ErrorFlag != 0) return TokFailed;
    const std::size_t n = static_cast<std::size_t>(length);
    std::int16_t variable = -1;
    if (FixedNameMeaning(name, n, FoldedNameKey(name, n), variable) == 0 && FindControlVariable(name) < 0 &&
        HostIsClassName(name)) {
      std::memcpy(s.TokenName, name, n + 1);
      return TokNewName;
    }
  }
  s.ReadPos = start;
  return ClassifyName(true);
}

}  // namespace

// TypeOf control Is typename: true when the name is the class name of the control's model.
ValueKind EvaluateTypeOf() {
  const Token t = NextToken();
  ControlRef control = 0;
  if (t == TokControl) {
    control = EngineState.CurrentControl;
  } else if (t == TokVariable && EngineState.VariableKind == 2) {
    const int index = EngineState.VariableIndex;
    control = (index >= 0 && static_cast<std::size_t>(index) < VariableTable.controls.size())
                  ? VariableTable.controls[static_cast<std::size_t>(index)].control
                  : EngineState.CurrentControl;
  } else {
    ReportError("Invalid \"TypeOf\" expression");
    return KindFailed;
  }
  if (NextToken() != KwIs) {
    ReportError("\"Is\" required in \"TypeOf\" expression");
    return KindFailed;
  }
  if (ReadTypeName() != TokNewName) {
    ReportError("Invalid control type in \"TypeOf\" expression");
    return KindFailed;
  }
  // A Control variable that was never set refers to nothing: no type matches.
  const bool same = control != 0 && NamesEqual(EngineState.TokenName, ModelClassName(control));
  SetCurrentNumber(same ? 1 : 0);
  return KindNumber;
}

// Select Case expression, case lines of items, an optional Case Else, End Select.
namespace {

// Select Case's own value: "Case expression" and the line's end; false when
// the statement ends here (reported).
bool ReadSelectValue(CaseValue& value) {
  if (NextToken() != KwCase) {
    ReportError("Expected: Case");
    return false;
  }
  value.kind = EvaluateExpression();
  if (value.kind == KindFailed || EngineState.ErrorFlag != 0) return false;
  if (value.kind == KindNumber)
    value.number = CurrentValue.number;
  else
    value.text = CurrentValue.Text();
  const Token lineEnd = NextToken();
  if (lineEnd != TokEndOfStatement && lineEnd != TokEndOfText) {
    ReportError("Illegal \"Select Case\" statement");
    return false;
  }
  return true;
}

// Whether the token t just read from the text at start, nothing pushed back,
// depends on the text alone: reading it again from start gives it again and
// reaches nothing else (a number of the host, Forms.Count, does not qualify).
bool RereadableToken(Token t, std::uint16_t start) {
  if (t == TokString || (t > KwNone && t < KwCount_) || (t >= TokComma && t <= TokRParen)) return true;
  if (t == TokVariable) return EngineState.VariableKind == 1;
  if (t != TokNumber) return false;
  const EngineStateRecord& s = EngineState;
  std::size_t at = start;
  while (at < s.ScriptLength && s.ScriptText[at] != '\n' &&
         IsSpaceChar(static_cast<unsigned char>(s.ScriptText[at])))
    ++at;
  return at < s.ScriptLength &&
         (IsDigitChar(static_cast<unsigned char>(s.ScriptText[at])) || s.ScriptText[at] == '.');
}

// An item's expression, its first token t read from start. While the run
// compiles its expressions, one whose first token depends on the text alone
// is read again from its start, so that what it compiles is keyed by where it
// starts (nothing pushed back), as a compiled Select Case takes it; else the
// token is pushed back.
ValueKind EvaluateItem(Token t, std::uint16_t start, bool fresh) {
  EngineStateRecord& s = EngineState;
  if (fresh && ExpressionMemoryOn() && RereadableToken(t, start)) {
    s.ReadPos = start;
    s.PushedToken = 0;
  } else {
    s.PushedToken = t;
  }
  return EvaluateExpression();
}

// One item of a Case line, its first token t read from start (fresh: nothing
// was pushed back): "Is op expression", "expression To expression" or
// "expression"; matched set when it holds. False when the statement ends here.
bool MatchCaseItem(const CaseValue& value, Token t, std::uint16_t start, bool fresh, bool& matched) {
  if (t == KwIs) {
    const Token op = NextToken();
    if (!IsComparisonToken(op)) {
      ReportError("Expected: <, <=, >, >=, =, or <>");
      return false;
    }
    const ValueKind k = EvaluateExpression();
    if (EngineState.ErrorFlag != 0) return false;
    if (k != value.kind) {
      ReportError("Invalid \"Is\" expression");
      return false;
    }
    if (CaseCompare(value, op)) matched = true;
    return true;
  }
  const ValueKind k = EvaluateItem(t, start, fresh);
  if (EngineState.ErrorFlag != 0) return false;
  if (k != value.kind) {
    ReportError("Invalid \"Case\" condition");
    return false;
  }
  const Token next = NextToken();
  if (next != KwTo) {
    EngineState.PushedToken = next;
    if (CaseCompare(value, TokEqual)) matched = true;
    return true;
  }
  CaseValue low;
  low.kind = k;
  low.number = CurrentValue.number;
  low.text = CurrentValue.Text();
  const ValueKind k2 = EvaluateExpression();
  if (EngineState.ErrorFlag != 0) return false;
  if (k2 != value.kind) {
    ReportError("Invalid \"To\" expression");
    return false;
  }
  CaseValue high;
  high.kind = k2;
  high.number = CurrentValue.number;
  high.text = CurrentValue.Text();
  const bool upward =
      CaseCompareWith(value, low, TokGreaterEqual) && CaseCompareWith(value, high, TokLessEqual);
  const bool downward =
      CaseCompareWith(value, low, TokLessEqual) && CaseCompareWith(value, high, TokGreaterEqual);
  if (upward || downward) matched = true;
  return true;
}

// The rest of a Case line behind Case: its items, separated by commas, each
// tested against value, or Else (elseSeen). False when the statement ends here.
bool ReadCaseLine(const CaseValue& value, bool& matched, bool& elseSeen) {
  for (;;) {
    const std::uint16_t start = EngineState.ReadPos;
    const bool fresh = EngineState.PushedToken == 0;
    const Token t = NextToken();
    if (EngineState.ErrorFlag != 0) return false;
    if (t == KwElse) {
      matched = true;
      const Token e = NextToken();
      if (e != TokEndOfStatement && e != TokEndOfText) {
        ReportError("Illegal \"Case Else\" statement");
        return false;
      }
      elseSeen = true;
      return true;
    }
    if (!MatchCaseItem(value, t, start, fresh, matched)) return false;
    const Token sep = NextToken();
    if (EngineState.ErrorFlag != 0) return false;
    if (sep == TokEndOfStatement || sep == TokEndOfText) return true;
    if (sep != TokComma) {
      ReportError("Syntax error in \"Case\" statement");
      return false;
    }
  }
}

// The block of the case that holds, up to the next Case or End, which is
// pushed back. False when the statement ends here (an error, an Exit request
// travelling out). The statements the run compiles whole run so.
bool RunCaseBlock() {
  for (;;) {
    if (!RunRememberedStatementsOfBlock()) return false;
    const Token t = NextToken();
    if (EngineState.ErrorFlag != 0) return false;
    if (t == KwCase || t == KwEnd) {
      EngineState.PushedToken = t;
      return true;
    }
    if (t == TokEndOfText) {
      ReportError("Select Case without End Select");
      return false;
    }
    DispatchStatement(t, true);
    if (EngineState.ErrorFlag != 0) return false;
    if (EngineState.ExitRequest != 0) {
      EngineState.PushedToken = TokEndOfStatement;
      return false;
    }
  }
}

// A case block that does not run, passed over up to the next Case of this
// Select (pushed back: true) or behind its End Select (false, as on an error).
// It ends as it ended before from the same place.
bool PassOverCaseBlock() {
  if (RepeatPassOver(PassOver::CaseBlock)) return EngineState.PushedToken == KwCase;
  PassOverWatch watch(PassOver::CaseBlock, true);
  EngineState.SkipMode = 1;
  int depth = 1;
  for (;;) {
    const Token t = NextSkippedToken();
    if (EngineState.ErrorFlag != 0) return false;
    if (t == TokEndOfText) {
      ReportError("Select Case without End Select");
      return false;
    }
    if (t == KwSelect) {
      ++depth;
    } else if (t == KwEnd) {
      if (TakeWordOnLine("select")) {
        if (depth == 1) {
          EngineState.SkipMode = 0;
          watch.Ended();
          return false;
        }
        --depth;
      }
    } else if (t == KwCase && depth == 1) {
      EngineState.SkipMode = 0;
      EngineState.PushedToken = KwCase;
      watch.Ended();
      return true;
    }
    if (t != TokEndOfStatement) {
      SkipToStatementEnd();
      if (EngineState.ErrorFlag != 0) return false;
    }
  }
}

}  // namespace

namespace {

// The case lines of a Select Case from the reader on, its value read: done
// once a case block ran (the lines behind it are passed over), elseSeen once
// a Case Else was met; up to and with End Select.
void SelectCaseLines(const CaseValue& value, bool done, bool elseSeen) {
  for (;;) {
    // Next case line.
    bool matched = false;
    const Token t = NextToken();
    if (EngineState.ErrorFlag != 0) return;
    if (t == KwEnd) {
      if (!TakeWordOnLine("select")) ReportError("Select Case without End Select");
      return;
    }
    if (t != KwCase) {
      ReportError("Select Case without End Select");
      return;
    }
    if (elseSeen) {
      ReportError("\"Case Else\" must be the last case in Select Case statement");
      return;
    }
    if (done) {
      // After the case that ran, the lines are neither evaluated nor examined.
      EngineState.SkipMode = 1;
      SkipToStatementEnd();
      if (EngineState.ErrorFlag != 0) return;
      EngineState.SkipMode = 0;
    } else if (!ReadCaseLine(value, matched, elseSeen)) {
      return;
    }
    // Case block.
    if (matched && !done) {
      done = true;
      if (!RunCaseBlock()) return;
      continue;
    }
    if (!PassOverCaseBlock()) return;
  }
}

}  // namespace

void RunSelectCase() {
  CaseValue value;
  if (!ReadSelectValue(value)) return;
  SelectCaseLines(value, false, false);
}

void ResumeCaseBlock() {
  EngineStateRecord& s = EngineState;
  // Behind a statement of the block, as the block goes on behind any.
  if (s.ErrorFlag != 0) return;
  if (s.ExitRequest != 0) {
    s.PushedToken = TokEndOfStatement;
    return;
  }
  if (!RunCaseBlock()) return;
  // A compiled Select Case has its Case Else last, if any: behind the block
  // that ran, only End Select or Case lines that are passed over follow.
  SelectCaseLines(CaseValue{}, true, false);
}
