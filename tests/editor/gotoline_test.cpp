// The Go To Line dialog: the number in its field, its checks and where the caret goes.
#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "platform/dialog.h"
#include "resources/resources.h"

namespace editortest {
namespace {

// Pairs a field text with the number ParseLineNumber must read from it. The range check is
// separate: 32001 and 99999 come back unchanged here, and it is the dialog that refuses them.
struct ParseCase {
  const char* text;
  int value;
};

TEST(ParseLineNumber, ReadsLikeADecimalInteger) {
  // Leading spaces and tabs are skipped, and a sign counts when digits follow it directly, so "-3"
  // is -3 but " - 1" is 0. Reading stops at the first character that is no digit: "1 2" gives 1.
  const ParseCase cases[] = {
      {"7", 7},  {"  7", 7},    {"\t7", 7},       {"7x", 7},        {"x7", 0},        {"", 0},     {"-3", -3},
      {"+4", 4}, {"00012", 12}, {"32000", 32000}, {"32001", 32001}, {"99999", 99999}, {" - 1", 0}, {"1 2", 1},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseLineNumber(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(ParseLineNumber(nullptr), 0);
  // A long run of digits does not overflow.
  EXPECT_GT(ParseLineNumber("99999999999999999999"), LineNumberMaximum);
}

TEST(GoToLineResource, LaidOutAsADialogOfTheEditor) {
  RegisterResources();
  const DialogTemplate* t = FindDialogResource(GoToLineDialogId);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "Go To Line");
  EXPECT_EQ(t->cx, 117);
  EXPECT_EQ(t->cy, 43);
  EXPECT_EQ(t->fontName, "MS Sans Serif");
  EXPECT_EQ(t->fontPoints, 8);
  ASSERT_EQ(t->items.size(), 4u);
  EXPECT_EQ(t->items[0].id, IDOK);
  EXPECT_EQ(t->items[0].style & BS_DEFPUSHBUTTON, BS_DEFPUSHBUTTON);
  EXPECT_EQ(t->items[1].text, "Cancel");
  EXPECT_EQ(t->items[2].text, "Line Number:");
  EXPECT_EQ(t->items[3].id, 1000);
  EXPECT_EQ(t->items[3].className, "edit");
  EXPECT_EQ(t->items[3].x, 5);
  EXPECT_EQ(t->items[3].y, 15);
}

class GoToLineTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    std::string text;
    for (int line = 1; line <= 10; ++line) {
      if (line > 1) text += "\r\n";
      text += "line " + std::to_string(line);
    }
    SetText(text);
    Select(2, 2);
  }
  // Chooses Go To Line and answers the dialog with the texts, in turn.
  void GoTo(std::initializer_list<std::string> answers) {
    // Answers are queued first, because the dialog takes them while Choose is still running.
    for (const auto& a : answers) ResponderPushText(a);
    Choose(CmdGoToLine);
  }
};

struct GoToCase {
  const char* text;
  int line;  // 1-based line the caret goes to; 0: the message is shown
};

TEST_F(GoToLineTest, AnswersOfTheField) {
  // 500 and 32000 are valid numbers past the tenth line, so they land on the last line without a
  // message.
  const GoToCase cases[] = {
      {"3", 3}, {"  7", 7}, {"7x", 7}, {"10", 10}, {"500", 10}, {"32000", 10}, {"1", 1},
  };
  for (const GoToCase& c : cases) {
    SCOPED_TRACE(c.text);
    ClearRecordedEvents();
    Select(2, 2);
    GoTo({c.text});
    EXPECT_TRUE(MessageTexts().empty());
    // LineStart counts lines from 0, hence the minus one: "3" asks for LineStart(2), which is 16.
    const int at = LineStart(c.line - 1);
    EXPECT_EQ(Selection(), std::make_pair(at, at));
    EXPECT_TRUE(IsWindowEnabled(EditorWindow));
    EXPECT_EQ(GetFocus(), EditControl);
  }
}

TEST_F(GoToLineTest, RefusedNumbersShowTheMessageAndKeepTheDialogOpen) {
  // "x7" and the empty text read as 0 and are refused like "0" itself; 32001 is the first number
  // above the range.
  const char* refused[] = {"x7", "", "0", "-2", "32001", "99999"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    ClearRecordedEvents();
    Select(2, 2);
    GoTo({text});  // the responder gives up when no further answer is queued
    const auto boxes = RecordedEventsNamed("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].Text("text"), "Line number must be between 1 and 32000");
    EXPECT_EQ(boxes[0].Text("caption"), "Quilmark");
    EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_ICONMASK, 0u);
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    EXPECT_TRUE(IsWindowEnabled(EditorWindow));
  }
}

// With a front end attached the dialog waits for real keys, as a person types them.
class GoToLineByKeysTest : public GoToLineTest {
 protected:
  void SetUp() override {
    GoToLineTest::SetUp();
    AttachFrontEnd();
  }
  void TearDown() override {
    DetachFrontEnd();
    GoToLineTest::TearDown();
  }
};

TEST_F(GoToLineByKeysTest, EscClosesWithoutMovingTheCaret) {
  // Everything is queued before Pump runs, so the menu choice opens the dialog and the later
  // events land in it, in this order.
  PostChoose(CmdGoToLine);
  PostChars("5");
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Selection(), std::make_pair(2, 2));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(IsWindowEnabled(EditorWindow));
  EXPECT_EQ(GetFocus(), EditControl);
}

TEST_F(GoToLineByKeysTest, TypedNumberAndEnterMoveTheCaret) {
  PostChoose(CmdGoToLine);
  PostChars("4");
  PostKey(VK_RETURN);
  Pump();
  const int at = LineStart(3);
  EXPECT_EQ(Selection(), std::make_pair(at, at));
  EXPECT_EQ(GetFocus(), EditControl);
}

TEST_F(GoToLineTest, TheFieldTakesFiveCharactersOnly) {
  GoTo({"0000009"});  // typed as keys: the sixth and seventh do not fit, "00000" is 0
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Line number must be between 1 and 32000"});
  EXPECT_EQ(Selection(), std::make_pair(2, 2));
  ClearRecordedEvents();
  GoTo({"000049"});  // "00004"
  const int at = LineStart(3);
  EXPECT_EQ(Selection(), std::make_pair(at, at));
}

}  // namespace
}  // namespace editortest
