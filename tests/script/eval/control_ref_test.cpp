// References to forms and controls: every accepted form and every message, read
// straight from a script text through the tokenizer on two small forms of our own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "platform/events.h"
#include "script/eval/control_ref.h"
#include "script/eval/property.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

// Reads a form from the undo folder of the test data. SetUp passes OpenFormText this text together
// with a path it builds for the same folder, so the two must be changed together.
std::string ReadData(const std::string& name) { return ReadTestData("undo/" + name); }

// Form1 (refs.frm): Text1, Command1, Option1(0), Option1(1), Frame1 holding Check1, Image1, Image2.
// Form2 (other.frm): Command1, Label1. Form1 is opened first, so it is the first form.
class ControlRefTest : public QuilmarkTest {
 protected:
  // The order of opening matters: Form1 becomes Forms(0) and the form searched for a bare control
  // name, which is why "Command1" means Form1!Command1 and "Label1", found on Form2 alone, is a
  // syntax error.
  void SetUp() override {
    QuilmarkTest::SetUp();
    ASSERT_TRUE(
        designer::OpenFormText(ReadData("refs.frm"), std::string(QM_TEST_DATA) + "/undo/refs.frm").ok);
    ASSERT_TRUE(
        designer::OpenFormText(ReadData("other.frm"), std::string(QM_TEST_DATA) + "/undo/other.frm").ok);
    // A failed assertion in SetUp keeps the test body from running, so the tests may rely on both
    // forms.
    ASSERT_EQ(designer::FormCount(), 2u);
  }

  // Reads one token of `text` as a run would, from its start.
  Token Read(const std::string& text, bool declaring = false) {
    // Kept in a member because the reader works on the text in place and the tests look at its
    // length afterwards.
    script_ = text;
    PointReaderAt(script_, false);
    // Makes Messages() cover this one read. Variables and the rest of EngineState are not reset,
    // so a field the read did not set may still hold an earlier value.
    ClearRecordedEvents();
    // A declaration asks the classifier directly with the flag set, since NextToken takes no such
    // flag.
    return declaring ? ClassifyName(true) : NextToken();
  }

  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const Event& e : RecordedEventsNamed("msgbox")) out.push_back(e.Text("text"));
    return out;
  }

  // The path names the control independently of how the script referred to it. An empty reference,
  // 0, is compared directly by the tests and not through this.
  static std::string CurrentPath() { return designer::PathOf(EngineState.CurrentControl); }

  std::string script_;
};

// What a reference should give: a token with its control (path), its property or its count,
// or an error message; `consumed` is how far the reader got (-1: the whole text).
struct RefCase {
  const char* text;
  Token token;
  const char* path;      // form or control in CurrentControl ("" when not checked)
  const char* property;  // CurrentPropertyName for TokProperty
  double number;         // TokenNumber for TokNumber
  // nullptr marks a row that must succeed without any message.
  const char* message;   // the reported message, without its line
  int consumed;
};

// Fills the number column in rows where no number is compared.
constexpr double N = 0;
// Negative, so it cannot be mistaken for a position in the text.
constexpr int All = -1;

// A "(" or "." must follow its name directly: "Forms (0)" is an error, and "Form1 .Caption" ends
// after the 5 characters of the form's name. Indexes count from 0, lose their fraction (1.9 is 1,
// -0.5 is 0) and may be expressions: with 8 controls, Controls.Count - 7 is 1. 65536 is refused
// and does not wrap round to 0. "!" leads to a control and "." to a property or to Controls.
// Parent and Container are accepted once on a control, and not on a form.
const RefCase kReferences[] = {
    // The Forms collection.
    {"Forms.Count", TokNumber, "", "", 2, nullptr, All},
    {"forms.COUNT", TokNumber, "", "", 2, nullptr, All},
    {"Forms(0)", TokControl, "Form1", "", N, nullptr, All},
    {"Forms(1)", TokControl, "Form2", "", N, nullptr, All},
    {"Forms(-0.5)", TokControl, "Form1", "", N, nullptr, All},
    {"Forms(\"1\")", TokControl, "Form2", "", N, nullptr, All},
    {"Forms( 1 )", TokControl, "Form2", "", N, nullptr, All},
    {"Forms(1).Caption", TokProperty, "Form2", "Caption", N, nullptr, All},
    {"Forms(1)!Command1", TokControl, "Form2!Command1", "", N, nullptr, All},
    {"Forms(1).Controls(1)", TokControl, "Form2!Label1", "", N, nullptr, All},
    {"Forms (0)", TokFailed, "", "", N, "Illegal usage of Forms collection", All},
    {"Forms", TokFailed, "", "", N, "Illegal usage of Forms collection", All},
    {"Forms.Item", TokFailed, "", "", N, "Invalid Forms collection property", All},
    {"Forms(Forms.Count)", TokFailed, "", "", N, "Invalid index for Forms collection", All},
    {"Forms(-1)", TokFailed, "", "", N, "Invalid index for Forms collection", All},
    {"Forms(\"a\")", TokFailed, "", "", N, "Invalid index for Forms collection", All},
    {"Forms(0", TokFailed, "", "", N, "\")\" missing in Forms collection index", All},
    {"Forms(0 1)", TokFailed, "", "", N, "\")\" missing in Forms collection index", 8},
    // Forms by name, and what follows them.
    {"Form1", TokControl, "Form1", "", N, nullptr, All},
    {"form2", TokControl, "Form2", "", N, nullptr, All},
    {"Form1!Command1", TokControl, "Form1!Command1", "", N, nullptr, All},
    {"Form2!Command1", TokControl, "Form2!Command1", "", N, nullptr, All},
    {"Form2!command1.CAPTION", TokProperty, "Form2!Command1", "CAPTION", N, nullptr, All},
    {"Form1!Option1(1)", TokControl, "Form1!Option1(1)", "", N, nullptr, All},
    {"Form1.Controls(0)", TokControl, "Form1!Text1", "", N, nullptr, All},
    {"Form1.Controls(7)", TokControl, "Form1!Image2", "", N, nullptr, All},
    {"Form1.Controls.Count", TokNumber, "", "", 8, nullptr, All},
    {"Form2.Controls.count", TokNumber, "", "", 2, nullptr, All},
    {"Form1.Caption", TokProperty, "Form1", "Caption", N, nullptr, All},
    {"Form1 .Caption", TokControl, "Form1", "", N, nullptr, 5},
    {"Form1!Controls", TokFailed, "", "", N, "Illegal usage of Controls collection", All},
    {"Form1.Controls", TokFailed, "", "", N, "Illegal usage of Controls collection", All},
    {"Form1.Controls.Length", TokFailed, "", "", N, "Invalid Controls collection property", All},
    {"Form1.Command1", TokFailed, "", "", N, "Invalid property", All},
    {"Form1.Parent", TokFailed, "", "", N, "Invalid property", All},
    {"Form1.Controls(0).Parent", TokFailed, "", "", N, "Invalid property", All},
    {"Form2!Label1(0)", TokFailed, "", "", N, "Invalid control array index", All},
    {"Form2!Text1", TokFailed, "", "", N, "Syntax error", All},
    // The Controls collection of the first form.
    {"Controls.Count", TokNumber, "", "", 8, nullptr, All},
    {"Controls(1)", TokControl, "Form1!Command1", "", N, nullptr, All},
    {"Controls(Controls.Count - 1)", TokControl, "Form1!Image2", "", N, nullptr, All},
    {"Controls(0).Parent", TokControl, "Form1", "", N, nullptr, All},
    {"Controls(5).Container", TokControl, "Form1!Frame1", "", N, nullptr, All},
    {"Controls(8)", TokFailed, "", "", N, "Invalid index for Controls collection", All},
    {"Controls(-1)", TokFailed, "", "", N, "Invalid index for Controls collection", All},
    {"Controls(\"x\")", TokFailed, "", "", N, "Invalid index for Controls collection", All},
    {"Controls(0", TokFailed, "", "", N, "\")\" missing in Controls collection index", All},
    {"Controls (0)", TokFailed, "", "", N, "Illegal usage of Controls collection", All},
    {"Controls.Name", TokFailed, "", "", N, "Invalid Controls collection property", All},
    // Controls of the first form by name; control arrays.
    {"Command1", TokControl, "Form1!Command1", "", N, nullptr, All},
    {"COMMAND1.Caption", TokProperty, "Form1!Command1", "Caption", N, nullptr, All},
    {"Option1(0)", TokControl, "Form1!Option1(0)", "", N, nullptr, All},
    {"Option1(1.9)", TokControl, "Form1!Option1(1)", "", N, nullptr, All},
    {"Option1(Controls.Count - 7).Caption", TokProperty, "Form1!Option1(1)", "Caption", N, nullptr, All},
    {"Option1", TokFailed, "", "", N, "Must specify index for control array", All},
    {"Option1(2)", TokFailed, "", "", N, "Invalid control array index", All},
    {"Option1(65536)", TokFailed, "", "", N, "Invalid control array index", All},
    {"Command1(0)", TokFailed, "", "", N, "Invalid control array index", All},
    {"Option1(\"x\")", TokFailed, "", "", N, "Invalid control array reference", All},
    {"Option1(1", TokFailed, "", "", N, "\")\" missing in control array reference", All},
    {"Label1", TokFailed, "", "", N, "Syntax error", All},
    {"Nothing1", TokFailed, "", "", N, "Syntax error", All},
    // Parent and Container, once; properties.
    {"Text1.Parent", TokControl, "Form1", "", N, nullptr, All},
    {"Text1.parent.Caption", TokProperty, "Form1", "Caption", N, nullptr, All},
    {"Check1.Parent", TokControl, "Form1", "", N, nullptr, All},
    {"Check1.Container", TokControl, "Form1!Frame1", "", N, nullptr, All},
    {"Check1.Container.Caption", TokProperty, "Form1!Frame1", "Caption", N, nullptr, All},
    {"Text1.Container", TokControl, "Form1", "", N, nullptr, All},
    {"Form1!Command1.Parent", TokControl, "Form1", "", N, nullptr, All},
    {"Text1.Parent.Parent", TokFailed, "", "", N, "Invalid property", All},
    {"Text1.Left", TokProperty, "Form1!Text1", "Left", N, nullptr, All},
    {"Text1.Left+1", TokProperty, "Form1!Text1", "Left", N, nullptr, 10},
    {"Text1.Nope", TokFailed, "", "", N, "Invalid property", All},
    {"Text1.hWnd", TokFailed, "", "", N, "Invalid property", All},
    {"Text1 .Left", TokControl, "Form1!Text1", "", N, nullptr, 5},
};

// Runs the table against the two forms. Which fields of EngineState are compared depends on the
// token, because a read sets the ones that go with its token.
TEST_F(ControlRefTest, EveryFormOfReference) {
  for (const RefCase& c : kReferences) {
    SCOPED_TRACE(c.text);
    const Token t = Read(c.text);
    EXPECT_EQ(t, c.token);
    const std::vector<std::string> messages = Messages();
    if (c.message != nullptr) {
      // Exactly one box: a broken reference inside an index must not be reported a second time by
      // the outer one.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], std::string(c.message) + " in line 1");
      // After an error neither the state nor the reading position is compared.
      continue;
    }
    // The streamed text is evaluated only if the check fails, and then the list is not empty, so
    // front() is valid.
    EXPECT_TRUE(messages.empty()) << messages.front();
    if (t == TokNumber) {
      EXPECT_EQ(EngineState.TokenNumber, c.number);
    }
    if (t == TokControl || t == TokProperty) {
      EXPECT_EQ(CurrentPath(), c.path);
    }
    if (t == TokProperty) {
      EXPECT_STREQ(EngineState.CurrentPropertyName, c.property);
      // Shows that the property was found in the model and not just copied by name.
      EXPECT_GE(EngineState.CurrentProperty, 0);
    }
    const int expectedPos = c.consumed == All ? static_cast<int>(script_.size()) : c.consumed;
    // The reader must stop right behind the reference: "Text1.Left+1" ends at 10 and leaves "+1"
    // for the evaluator.
    EXPECT_EQ(EngineState.ReadPos, expectedPos);
  }
}

TEST_F(ControlRefTest, PropertyTypeComesFromTheModel) {
  struct TypeCase {
    const char* text;
    PropertyType type;
  };
  // One property for each of ten types. Left and Top are both measures but carry different types,
  // so they cannot stand in for one another.
  const TypeCase cases[] = {
      {"Text1.Text", PropText},         {"Text1.Left", PropMeasure8},
      {"Text1.Top", PropMeasure10},     {"Text1.TabIndex", PropInteger},
      {"Text1.Enabled", PropBoolean},   {"Text1.BackColor", PropColor},
      {"Text1.MousePointer", PropEnum}, {"Text1.FontSize", PropSingle},
      {"Image1.Picture", PropPicture},  {"Text1.PasswordChar", PropCountedText},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Fatal, because without a property token CurrentPropertyType could still be that of the row
    // before.
    ASSERT_EQ(Read(c.text), TokProperty);
    EXPECT_EQ(EngineState.CurrentPropertyType, c.type);
  }
}

// Control variables: c = Text1, f = Form2, e empty, Form2 = Text1 (a control under a
// form's name), Command1 = Check1 (a control under a control's name), Form1 = Form2.
TEST_F(ControlRefTest, ControlVariables) {
  const ControlRef text1 = designer::FindByPath("Form1!Text1");
  const ControlRef form2 = designer::FindByPath("Form2");
  const ControlRef check1 = designer::FindByPath("Form1!Check1");
  ASSERT_NE(text1, 0u);
  ASSERT_NE(form2, 0u);
  ASSERT_NE(check1, 0u);
  // The position in this list is the VariableIndex the rows expect, so entries may not be
  // reordered without changing the table.
  VariableTable.controls = {{"c", text1}, {"f", form2}, {"e", 0}, {"Form2", text1}, {"Command1", check1}};

  struct VarCase {
    const char* text;
    Token token;
    const char* path;  // "" for an empty CurrentControl
    // -1 fills the rows that give another token; there it is not compared.
    int variable;      // VariableIndex for TokVariable
  };
  // A bare variable gives TokVariable along with the control it holds, while anything after "." or
  // "!" goes on from that control and gives an ordinary control, property or number token. After
  // "Form1!" the variable Command1 plays no part: the name is looked up on the form.
  const VarCase cases[] = {
      {"c", TokVariable, "Form1!Text1", 0},
      {"C", TokVariable, "Form1!Text1", 0},
      {"c.Text", TokProperty, "Form1!Text1", -1},
      {"c.Parent", TokControl, "Form1", -1},
      {"c.Parent.Caption", TokProperty, "Form1", -1},
      {"f", TokVariable, "Form2", 1},
      {"f!Command1", TokControl, "Form2!Command1", -1},
      {"f.Controls(1)", TokControl, "Form2!Label1", -1},
      {"f.Controls.Count", TokNumber, "", -1},
      {"f.Caption", TokProperty, "Form2", -1},
      {"e", TokVariable, "", 2},
      {"Form2", TokControl, "Form2", -1},  // a form's name is found before a variable holding a control
      {"Command1", TokVariable, "Form1!Check1", 4},  // a variable before a control of the same name
      {"Form1!Command1", TokControl, "Form1!Command1", -1},
  };
  for (const VarCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Token t = Read(c.text);
    EXPECT_EQ(t, c.token);
    EXPECT_TRUE(Messages().empty());
    // A count such as f.Controls.Count refers to no control, so there is no path to compare.
    if (t == TokNumber) continue;
    // The empty variable e is still a variable; its control is 0 and has no path.
    if (c.path[0] == '\0') {
      EXPECT_EQ(EngineState.CurrentControl, 0u);
    } else {
      EXPECT_EQ(CurrentPath(), c.path);
    }
    if (t == TokVariable) {
      EXPECT_EQ(EngineState.VariableIndex, c.variable);
      // The rows here are control variables without exception, and this is the kind they must
      // report.
      EXPECT_EQ(EngineState.VariableKind, 2);
      // Compared without regard to case, so the row "C" may come back in either spelling.
      EXPECT_TRUE(NamesEqual(EngineState.TokenName, c.text));
    }
  }
}

// The counterpart of the "Form2" row above. There the variable held a control and the form won;
// here it holds a form, so the variable wins.
TEST_F(ControlRefTest, VariableHoldingAFormComesBeforeTheFormOfThatName) {
  VariableTable.controls = {{"Form1", designer::FindByPath("Form2")}};
  EXPECT_EQ(Read("Form1"), TokVariable);
  EXPECT_EQ(CurrentPath(), "Form2");
  // The chain goes on from the form inside the variable, so Command1 is looked up on Form2
  // although the script says Form1.
  EXPECT_EQ(Read("Form1!Command1.Caption"), TokProperty);
  EXPECT_EQ(CurrentPath(), "Form2!Command1");
}

TEST_F(ControlRefTest, DeclaringFlag) {
  struct DeclCase {
    const char* text;
    Token token;
    const char* message;
  };
  // The flag turns an unknown bare name into TokNewName where a normal read reports a syntax
  // error. A name already in use still gives its own token, so the caller can tell that it is
  // taken. With "!" before it or an index behind it, an unknown name stays an error.
  const DeclCase cases[] = {
      {"newname", TokNewName, nullptr},
      {"Command1", TokControl, nullptr},
      {"Form1!x", TokFailed, "Syntax error"},
      {"x(1)", TokFailed, "Invalid control array index"},
  };
  for (const DeclCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(c.text, true), c.token);
    const std::vector<std::string> messages = Messages();
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], std::string(c.message) + " in line 1");
    }
  }
  // Read again, because the loop ended with another name and TokenName is overwritten by later
  // reads.
  EXPECT_EQ(Read("newname", true), TokNewName);
  EXPECT_STREQ(EngineState.TokenName, "newname");
}

TEST_F(ControlRefTest, NoFormWindowFailsSilently) {
  // Closes both forms that SetUp opened, so there is nothing left to resolve a name against.
  designer::ResetDesigner();
  EXPECT_EQ(Read("Text1"), TokFailed);
  EXPECT_EQ(Read("Forms.Count"), TokFailed);
  EXPECT_TRUE(Messages().empty());
  // The read gives TokFailed but raises no error: callers cannot take the token alone as proof
  // that a message was shown.
  EXPECT_EQ(EngineState.ErrorFlag, 0);
}

TEST_F(ControlRefTest, NamesAreReadAfreshFromTheHost) {
  ASSERT_EQ(Read("Command1"), TokControl);
  // Saved now, because the reads below replace CurrentControl.
  const ControlRef command1 = EngineState.CurrentControl;
  // A rename through the host is seen by the next reference at once.
  ASSERT_EQ(Read("Command1.Name"), TokProperty);
  // A named string, since the host receives its address as a plain integer and the characters must
  // live through the call.
  const std::string renamed = "Renamed1";
  // CurrentProperty comes from the read of "Command1.Name" just above; another read in between
  // would make this set a different property.
  HostSetProperty(command1, static_cast<std::uint16_t>(EngineState.CurrentProperty),
                  reinterpret_cast<std::uintptr_t>(renamed.c_str()));
  EXPECT_EQ(Read("Renamed1"), TokControl);
  // The reference stays the same across the rename; what changes is the name that leads to it.
  EXPECT_EQ(EngineState.CurrentControl, command1);
  EXPECT_EQ(Read("Command1"), TokFailed);
  // Read clears the events first, so this one message belongs to the old name, which is now
  // unknown.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Syntax error in line 1"});
}

}  // namespace
