// The run's variables: the Dim block at the top, assignment, and release at the end.
#include "script/stmt/variables.h"

#include <cmath>
#include <cstring>

#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

namespace {

inline constexpr const char* MsgDuplicateName = "Duplicate variable name";
inline constexpr const char* MsgIllegalName = "Illegal variable name";
inline constexpr const char* MsgAsMissing = "\"As\" missing in declaration";
inline constexpr const char* MsgInvalidType = "Invalid variable type";
inline constexpr const char* MsgSyntaxError = "Syntax error";
inline constexpr const char* MsgExpectedEqual = "Expected: =";
inline constexpr const char* MsgInvalidControlAssignment = "Invalid control assignment statement";

// Both lists share one name space; indices are 16-bit.
inline constexpr std::size_t MaxVariablesPerKind = 32767;

bool IsListed(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names) {
    if (NamesEqual(n.c_str(), name)) return true;
  }
  return false;
}

// The first token of a statement, read only to see whether it is Dim or an
// end of statement: names are not resolved, because the token is read again
// when the statements run, and a reference such as Option1(MsgBox("x")) must
// not show its box once for every look.
Token PeekStatementStart() {
  const std::int16_t skipping = EngineState.SkipMode;
  EngineState.SkipMode = 1;
  const Token t = NextToken();
  EngineState.SkipMode = skipping;
  return t;
}

// The type after As. A name there is classified as a declaration would be, so
// that an unknown type such as Integer is "Invalid variable type" and never
// an unresolved reference; anything else is read as a token.
Token ReadTypeName() {
  const std::uint16_t start = EngineState.ReadPos;
  int c = NextChar();
  while (IsSpaceChar(c) && c != '\n') c = NextChar();
  if (IsLetterChar(c) && EngineState.PushedToken == 0) {
    UngetChar();
    return ClassifyName(true);
  }
  EngineState.ReadPos = start;
  return NextToken();
}

}  // namespace

VariantVariable::VariantVariable(std::string name, std::string_view text)
    : name_(std::move(name)), key_(FoldedNameKey(name_.data(), name_.size())) {
  text_.Assign(text);
}

// The index of the first Variant variable of that name, letter case aside; -1 when none.
int FindVariantVariable(const char* name) {
  const std::vector<VariantVariable>& list = VariableTable.variants;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (NamesEqual(list[i].Name().c_str(), name)) return static_cast<int>(i);
  }
  return -1;
}

// Declarations: a block of "Dim name [, name ...] As Variant | Control" at the top of the script.
void DeclareVariables() {
  EngineStateRecord& s = EngineState;
  // 1. Both lists start empty (the current value keeps its text).
  if (!CurrentValue.TextPending() && CurrentValue.sourceVariable >= 0) CurrentValue.TakeSourceText();
  VariableTable.variants.clear();
  VariableTable.controls.clear();

  // 2. Blank lines and comments at the top come as one end of statement.
  std::uint16_t p = s.ReadPos;
  if (PeekStatementStart() == TokEndOfStatement) {
    p = s.ReadPos;
  } else {
    s.ReadPos = p;
  }
  if (s.ErrorFlag != 0) return;

  for (;;) {
    // 3. Anything but Dim begins the statements, read again from p.
    if (PeekStatementStart() != KwDim) {
      s.ReadPos = p;
      s.PushedToken = 0;
      return;
    }
    if (s.ErrorFlag != 0) return;

    // 4. The names, separated by commas.
    std::vector<std::string> names;
    Token t = 0;
    for (;;) {
      const Token kind = ClassifyName(true);
      if (kind == TokVariable) {
        ReportError(MsgDuplicateName);
      } else if (kind == TokNewName) {
        if (IsListed(names, s.TokenName)) {
          ReportError(MsgDuplicateName);
        } else {
          names.emplace_back(s.TokenName);
        }
      } else {
        ReportError(MsgIllegalName);
      }
      // 5. The first error ends the declarations.
      if (s.ErrorFlag != 0) return;
      t = NextToken();
      if (t != TokComma) break;
    }
    if (s.ErrorFlag != 0) return;

    // 6. and 7. One type for all names of the statement.
    if (t != KwAs) {
      ReportError(MsgAsMissing);
      return;
    }
    const Token type = ReadTypeName();
    if (type != KwVariant && type != KwControl) {
      ReportError(MsgInvalidType);
      return;
    }

    // 8. The names join their list in the order written.
    if (type == KwVariant) {
      for (std::string& n : names) {
        if (VariableTable.variants.size() < MaxVariablesPerKind)
          VariableTable.variants.push_back({std::move(n), {}});
      }
    } else {
      for (std::string& n : names) {
        if (VariableTable.controls.size() < MaxVariablesPerKind)
          VariableTable.controls.push_back({std::move(n), 0});
      }
    }

    // 9. Nothing may follow the type on its line.
    t = NextToken();
    if (t != TokEndOfStatement && t != TokEndOfText) {
      ReportError(MsgSyntaxError);
      return;
    }
    p = s.ReadPos;
  }
}

// Assignment to a variable: "name = expression" for a Variant, "name = control" for a Control variable.
void AssignVariable() {
  EngineStateRecord& s = EngineState;
  // 1. The tokens below overwrite the variable's description.
  const int index = s.VariableIndex;
  const int kind = s.VariableKind;

  // A loop assigns the same way again and again: the = and the expression
  // behind it are taken as remembered when they are.
  if (kind == 1) {
    ValueKind remembered = KindFailed;
    const Assigned taken = TakeRememberedAssignment(index, remembered);
    if (taken == Assigned::Evaluated && remembered != KindFailed) StoreVariantText(index);
    if (taken != Assigned::No) return;
  }

  // 2.
  const std::uint16_t equalAt = s.ReadPos;
  const bool fromReader = s.PushedToken == 0;
  if (NextToken() != TokEqual) {
    ReportError(MsgExpectedEqual);
    return;
  }

  // 3. A Variant takes the text of any value.
  if (kind == 1) {
    if (fromReader && s.ErrorFlag == 0) RememberAssignmentEqual(equalAt, s.ReadPos);
    if (EvaluateExpression() == KindFailed) return;
    StoreVariantText(index);
    return;
  }

  // 4. A Control variable takes a form, a control or another Control variable.
  const Token t = NextToken();
  if (index < 0 || static_cast<std::size_t>(index) >= VariableTable.controls.size()) {
    ReportError(MsgInvalidControlAssignment);
    return;
  }
  ControlVariable& target = VariableTable.controls[static_cast<std::size_t>(index)];
  if (t == TokControl) {
    target.control = s.CurrentControl;
  } else if (t == TokVariable && s.VariableKind == 2 && s.VariableIndex >= 0 &&
             static_cast<std::size_t>(s.VariableIndex) < VariableTable.controls.size()) {
    target.control = VariableTable.controls[static_cast<std::size_t>(s.VariableIndex)].control;
  } else {
    ReportError(MsgInvalidControlAssignment);
  }
}

// A Variant variable takes the text of CurrentValue, kept whole.
void StoreVariantText(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= VariableTable.variants.size()) return;
  VariableTable.variants[static_cast<std::size_t>(index)].Store(CurrentValue, index);
}

// The end of a run frees every variable.
void ReleaseVariables() {
  // The current value outlives the variables: a text it reads from one is copied out first.
  if (!CurrentValue.TextPending() && CurrentValue.sourceVariable >= 0) CurrentValue.TakeSourceText();
  std::vector<VariantVariable>().swap(VariableTable.variants);
  std::vector<ControlVariable>().swap(VariableTable.controls);
}
