// References are resolved afresh on every read: a rename, an Index change, an
// activation or a new selection in the middle of a loop shows in the very next
// reference, whether it names the control, counts a collection or indexes it.
#include <gtest/gtest.h>

#include <string>

#include "designer/designer.h"
#include "platform/events.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

std::string ReadData(const std::string& name) { return ReadTestData("undo/" + name); }

// What the test's stand-in user does while the n-th message box is up.
struct MidRunChange {
  int atBox = 0;  // 1 = the first box
  void (*change)() = nullptr;
  int boxes = 0;
};

void OnEvent(const Event& e, void* ctx) {
  auto* c = static_cast<MidRunChange*>(ctx);
  if (e.name != "msgbox") return;
  if (++c->boxes == c->atBox && c->change != nullptr) c->change();
}

struct LiveCase {
  const char* name;
  const char* script;
  void (*change)();  // done while the first box is up; nullptr for none
  const char* shown;
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

// Form1 (refs.frm): Text1, Command1, Option1(0), Option1(1), Frame1 holding Check1, Image1, Image2.
// Form2 (other.frm): Command1, Label1. Form1 is the first form.
class LiveReferences : public QuilmarkTest, public ::testing::WithParamInterface<LiveCase> {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    ASSERT_TRUE(
        designer::OpenFormText(ReadData("refs.frm"), std::string(QM_TEST_DATA) + "/undo/refs.frm").ok);
    ASSERT_TRUE(
        designer::OpenFormText(ReadData("other.frm"), std::string(QM_TEST_DATA) + "/undo/other.frm").ok);
  }
  void TearDown() override {
    SetEventListener(nullptr, nullptr);
    QuilmarkTest::TearDown();
  }
};

const LiveCase kCases[] = {
    {"RenameSeenByNameAndByPosition",
     "Dim i As Variant\n"
     "For i = 1 To 3\n"
     "  If i = 2 Then Form1!Text1.Name = \"Renamed\"\n"
     "  MsgBox Forms(0).Controls(0).Name & \" \" & Controls(0).Name\n"
     "Next\n"
     "MsgBox Renamed.Name & \" \" & Form1!renamed.Parent.Name\n",
     nullptr, "Text1 Text1|Renamed Renamed|Renamed Renamed|Renamed Form1"},
    {"OldNameFailsRightAfterTheRename", "Form1!Text1.Name = \"Renamed\"\nMsgBox Text1.Name\n", nullptr,
     "Syntax error in line 2"},
    {"AnIndexMakesAControlAnArrayMember",
     "Form1!Command1.Index = 5\nMsgBox Command1(5).Name\nMsgBox Command1.Name\n", nullptr,
     "Command1|Must specify index for control array in line 3"},
    {"IndexChangeSeenInTheSameLoop",
     "Dim i As Variant\n"
     "For i = 1 To 2\n"
     "  If i = 2 Then Option1(1).Index = 7\n"
     "  MsgBox Option1(i * 6 - 5).Index\n"
     "Next\n"
     "MsgBox Option1(1).Index\n",
     nullptr, "1|7|Invalid control array index in line 6"},
    {"FormRenameSeenAtOnce",
     "Dim i As Variant\n"
     "For i = 1 To 2\n"
     "  If i = 2 Then Forms(1).Name = \"Other\"\n"
     "  MsgBox Forms(1).Name\n"
     "Next\n"
     "MsgBox Other!Label1.Name\n",
     nullptr, "Form2|Other|Label1"},
    {"ActivationChangesTheFirstFormAndItsControls",
     "Dim i As Variant\n"
     "For i = 1 To 2\n"
     "  MsgBox Forms(0).Name & \" \" & Controls.Count & \" \" & Controls(1).Name & \" \" & Forms(1).Name\n"
     "Next\n",
     [] { designer::ActivateForm(designer::FindByPath("Form2")); },
     "Form1 8 Command1 Form2|Form2 2 Label1 Form1"},
    {"ActivationChangesWhatABareNameFinds",
     "Dim i As Variant\n"
     "For i = 1 To 2\n"
     "  MsgBox Command1.Parent.Name\n"
     "Next\n",
     [] { designer::ActivateForm(designer::FindByPath("Form2")); }, "Form1|Form2"},
    {"NewSelectionSeenAtOnce",
     "Dim i As Variant\n"
     "For i = 1 To 2\n"
     "  MsgBox IsSelected(Command1) & \" \" & IsSelected(Controls(0))\n"
     "Next\n",
     [] { designer::SetSelected(designer::FindByPath("Form1!Command1"), true); }, "0 0|-1 0"},
};

TEST_P(LiveReferences, ShowTheChangeInTheNextReference) {
  const LiveCase& c = GetParam();
  MidRunChange change;
  change.atBox = 1;
  change.change = c.change;
  SetEventListener(&OnEvent, &change);
  EXPECT_EQ(ShownMessages(c.script), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveReferences, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LiveCase>& testCase) {
                           return std::string(testCase.param.name);
                         });

}  // namespace
