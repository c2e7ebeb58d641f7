// Resolving a name and whatever follows it (!, ., an index, Parent, Container, a
// property) into one token, asking the host about its forms and controls afresh
// each time.
//
// Nothing is cached: every reference asks the host again, so a rename earlier in
// the same run is seen at once. Counts and positions in the Forms and Controls
// collections, and the forms and controls of a name, come from the host's
// counting and indexing services, which answer what a walk would without
// walking, so a reference costs the same on any size of project. The resolver
// is re-entrant (an index may hold references of its own), so it keeps its
// state in locals and writes EngineState only once it knows its result.
#include "script/eval/control_ref.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "host/host_services.h"
#include "platform/platform.h"
#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/eval/property.h"
#include "script/lexer/diagnostics.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

namespace {

// Copies a name into a 42-byte buffer, cut at 41 characters.
void CopyName(char* dest42, const char* src) {
  std::size_t n = src != nullptr ? std::strlen(src) : 0;
  if (n > static_cast<std::size_t>(MaxNameLength)) n = static_cast<std::size_t>(MaxNameLength);
  if (n != 0) std::memcpy(dest42, src, n);
  dest42[n] = '\0';
}

// A form's or control's Name equals the name sought, without regard to case.
bool HostNameMatches(ControlRef ref, const char* name) {
  const std::int16_t nameProp = FindProperty(ref, "name");
  if (nameProp < 0) return false;
  std::uint8_t buffer[4] = {0, 0, 0, 0};
  HostGetProperty(ref, static_cast<std::uint16_t>(nameProp), buffer);
  HostStringHandle handle = 0;
  std::memcpy(&handle, buffer, sizeof handle);
  const char* text = HostDerefString(handle);
  const bool same = text != nullptr && NamesEqual(text, name);
  HostFreeString(handle);
  return same;
}

// The outcome of reading a parenthesised index: ok with the value truncated toward zero.
enum class IndexRead { Ok, NotNumber, NoParen };

// Reads an index expression after its "(" and the closing ")"; the value is
// truncated toward zero and kept as a double, so no range can wrap.
IndexRead ReadIndex(double& truncated) {
  const ValueKind kind = EvaluateExpression();
  if (kind != KindNumber) return IndexRead::NotNumber;
  const double x = CurrentValue.number;
  truncated = std::isfinite(x) ? std::trunc(x) : x;
  if (NextToken() != TokRParen) return IndexRead::NoParen;
  return IndexRead::Ok;
}

// An index within [0, count), as a count of steps.
bool IndexInRange(double truncated, long count, long& steps) {
  if (!(truncated >= 0.0) || !(truncated < static_cast<double>(count))) return false;
  steps = static_cast<long>(truncated);
  return true;
}

Token Fail(const char* message) {
  ReportError(message);
  return TokFailed;
}

void SetVariableResult(const char* name, int variableIndex) {
  CopyName(EngineState.TokenName, name);
  EngineState.VariableIndex = static_cast<std::int16_t>(variableIndex);
  EngineState.VariableKind = 2;
}

}  // namespace

// A reference to a form, control, property, or the count of a collection.
namespace {

// A reference as it is resolved: the name (replaced by the names after ! and
// .Controls), the form and the control found, the Control variable that gave
// them, and what was read on the way. Each resolution has its own: an index
// may hold references of its own.
struct Reference {
  static constexpr int NotLookedUp = -2;
  char name[42];
  ControlRef firstForm = 0;
  ControlRef form = 0;
  ControlRef control = 0;
  int variableIndex = -1;
  bool variableAlone = false;  // a Control variable named alone (found in step 7.1)
  bool dotFlag = false;
  int nameVariable = NotLookedUp;  // the Control variable of the name as first given, once looked up
};

// A step that either finishes the reference with its token, or leaves the
// rest to the next step.
using Step = std::optional<Token>;

// A collection's Count behind its point, or "(index)" of it: count members,
// messages by collection; the member's position in steps.
Step ReadCollectionMember(long count, const char* countMessage, const char* usageMessage,
                          const char* indexMessage, const char* parenMessage, long& steps) {
  const int c = NextChar();
  if (c == '.') {
    char member[42];
    ReadIdentifier(member);
    if (EngineState.ErrorFlag != 0) return TokFailed;
    if (!NamesEqual(member, "count")) return Fail(countMessage);
    EngineState.TokenNumber = static_cast<double>(count);
    return TokNumber;
  }
  if (c != '(') return Fail(usageMessage);
  double index = 0;
  switch (ReadIndex(index)) {
    case IndexRead::NotNumber: return Fail(indexMessage);
    case IndexRead::NoParen: return Fail(parenMessage);
    case IndexRead::Ok: break;
  }
  if (!IndexInRange(index, count, steps)) return Fail(indexMessage);
  return std::nullopt;
}

// 2. and 3. The form the name gives: a member of the Forms collection, a
// Control variable that holds a form, or a form of that name.
Step FindForm(Reference& r) {
  if (NamesEqual(r.name, "Forms")) {
    // 2. The Forms collection.
    const long count = r.firstForm != 0 ? static_cast<long>(HostFormCount()) : 0;
    long steps = 0;
    if (Step done = ReadCollectionMember(
            count, "Invalid Forms collection property", "Illegal usage of Forms collection",
            "Invalid index for Forms collection", "\")\" missing in Forms collection index", steps))
      return done;
    r.form = HostFormAt(static_cast<std::uint32_t>(steps));
    if (r.form == 0) return Fail("Invalid index for Forms collection");
    return std::nullopt;
  }
  // 3.1 A Control variable of that name that holds a form; the first variable of the name decides.
  const int v = FindControlVariable(r.name);
  r.nameVariable = v;
  if (v >= 0 && static_cast<std::size_t>(v) < VariableTable.controls.size()) {
    const ControlRef held = VariableTable.controls[static_cast<std::size_t>(v)].control;
    if (IsFormControl(held)) {
      r.form = held;
      r.variableIndex = v;
    }
  }
  // 3.2 A form of that name, the first in the host's list.
  if (r.form == 0) {
    // The host offers the forms of that name in list order; each is still
    // asked its Name, as the walk would.
    for (ControlRef f = HostNextFormNamed(r.name, 0); f != 0; f = HostNextFormNamed(r.name, f)) {
      if (HostNameMatches(f, r.name)) {
        r.form = f;
        break;
      }
    }
  }
  return std::nullopt;
}

// 4. After a form: ! and a control name, . and Controls or a property, or the form alone.
Step AfterForm(Reference& r) {
  const int c = PeekChar();
  if (c == '!') {
    NextChar();
    ReadIdentifier(r.name);
    if (EngineState.ErrorFlag != 0) return TokFailed;
    return std::nullopt;
  }
  if (c == '.') {
    r.dotFlag = true;
    const std::uint16_t pointPos = EngineState.ReadPos;
    NextChar();
    char member[42];
    ReadIdentifier(member);
    if (EngineState.ErrorFlag != 0) return TokFailed;
    if (NamesEqual(member, "Controls")) {
      CopyName(r.name, member);
    } else {
      EngineState.ReadPos = pointPos;
      r.control = r.form;
    }
    return std::nullopt;
  }
  EngineState.CurrentControl = r.form;
  if (r.variableIndex >= 0) {
    SetVariableResult(r.name, r.variableIndex);
    return TokVariable;
  }
  return TokControl;
}

// 7.2 A control of the base form by name, with an index for a control array member.
Step FindControlNamed(Reference& r, ControlRef baseForm, bool declaring) {
  bool indexFlag = false;
  double wantedIndex = 0;
  if (PeekChar() == '(') {
    NextChar();
    switch (ReadIndex(wantedIndex)) {
      case IndexRead::NotNumber: return Fail("Invalid control array reference");
      case IndexRead::NoParen: return Fail("\")\" missing in control array reference");
      case IndexRead::Ok: break;
    }
    indexFlag = true;
  }
  for (ControlRef k = HostNextControlNamed(baseForm, r.name, 0); k != 0;
       k = HostNextControlNamed(baseForm, r.name, k)) {
    if (!HostNameMatches(k, r.name)) continue;
    const std::int16_t index = ReadControlIndex(k);
    if (indexFlag) {
      if (static_cast<double>(index) == wantedIndex) {
        r.control = k;
        return std::nullopt;
      }
    } else {
      if (index == -1) {
        r.control = k;
        return std::nullopt;
      }
      return Fail("Must specify index for control array");
    }
  }
  if (declaring && r.form == 0 && !indexFlag) {
    CopyName(EngineState.TokenName, r.name);
    return TokNewName;
  }
  return Fail(indexFlag ? "Invalid control array index" : "Syntax error");
}

// 5. to 7. The control: of the Controls collection, a Control variable, or
// a control of the base form by name.
Step FindControl(Reference& r, bool declaring) {
  // 5. The base form, whose control list the host counts, indexes and
  // searches by name from its first control.
  const ControlRef baseForm = r.form != 0 ? r.form : r.firstForm;
  if (NamesEqual(r.name, "Controls")) {
    // 6. The Controls collection.
    if (r.form != 0 && !r.dotFlag) return Fail("Illegal usage of Controls collection");
    const long count = static_cast<long>(HostControlCount(baseForm));
    long steps = 0;
    if (Step done = ReadCollectionMember(
            count, "Invalid Controls collection property", "Illegal usage of Controls collection",
            "Invalid index for Controls collection", "\")\" missing in Controls collection index", steps))
      return done;
    r.control = HostControlAt(baseForm, static_cast<std::uint32_t>(steps));
    if (r.control == 0) return Fail("Invalid index for Controls collection");
    return std::nullopt;
  }
  // 7.1 A Control variable, when no form was named.
  if (r.form == 0) {
    // The name is still the one of step 3.1, and nothing since has declared a variable.
    const int v = r.nameVariable != Reference::NotLookedUp ? r.nameVariable : FindControlVariable(r.name);
    if (v >= 0 && static_cast<std::size_t>(v) < VariableTable.controls.size()) {
      const ControlRef held = VariableTable.controls[static_cast<std::size_t>(v)].control;
      if (held == 0) {
        EngineState.CurrentControl = 0;
        SetVariableResult(r.name, v);
        return TokVariable;
      }
      r.control = held;
      r.variableIndex = v;
      r.variableAlone = true;
      return std::nullopt;
    }
  }
  return FindControlNamed(r, baseForm, declaring);
}

// 8. and 9. After a control: the control alone, or a point, then Parent,
// Container (not after a form's point) and the property.
Token AfterControl(const Reference& r) {
  EngineState.CurrentControl = r.control;
  if (PeekChar() != '.') {
    if (r.variableAlone) {
      SetVariableResult(r.name, r.variableIndex);
      return TokVariable;
    }
    return TokControl;
  }
  NextChar();
  char property[42];
  ReadIdentifier(property);
  if (EngineState.ErrorFlag != 0) return TokFailed;
  const bool isParent = NamesEqual(property, "Parent");
  const bool isContainer = NamesEqual(property, "Container");
  if (!r.dotFlag && (isParent || isContainer)) {
    EngineState.CurrentControl = HostWalkControls(r.control, isParent ? WalkForm : WalkContainer);
    if (PeekChar() != '.') return TokControl;
    NextChar();
    ReadIdentifier(property);
    if (EngineState.ErrorFlag != 0) return TokFailed;
  }
  const std::int16_t found = FindProperty(EngineState.CurrentControl, property);
  if (found < 0) return Fail("Invalid property");
  CopyName(EngineState.CurrentPropertyName, property);
  EngineState.CurrentProperty = found;
  return TokProperty;
}

}  // namespace

Token ResolveControlRef(const char* nameIn, bool declaring) {
  Reference r;
  CopyName(r.name, nameIn);
  // 1. The first form, through the first top-level window of the form class.
  const HWND formWindow = FindWindow(FormWindowClass, nullptr);
  if (formWindow == 0) return TokFailed;
  const ControlRef windowForm = HostControlFromWindow(formWindow);
  if (windowForm == 0) return TokFailed;
  r.firstForm = HostWalkControls(windowForm, WalkFirstForm);
  if (Step done = FindForm(r)) return *done;
  if (r.form != 0) {
    if (Step done = AfterForm(r)) return *done;
  }
  if (r.control == 0) {
    if (Step done = FindControl(r, declaring)) return *done;
  }
  return AfterControl(r);
}
