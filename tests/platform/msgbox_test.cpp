// Message boxes answered by the responder, and their event record.
#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "platform/responder_internal.h"
#include "platform_fixture.h"

namespace {

// Scripts answers to message boxes and checks what comes back. A test pushes answers into the
// responder's queue, MessageBox consults that queue, and the test then compares the returned
// button, the answers left over and the recorded event. Queue, event record and listener outlive a
// single call, so the table test clears the queue for each row and the fixture resets the platform
// around each test. The later tests read event fields and the text and path queues directly.
struct BoxCase {
  const char* name;
  UINT style;
  std::vector<int> answers;  // scripted before the box
  int want;
  std::size_t leftOver;  // scripted answers still queued after
};

TEST_F(PlatformTest, MessageBoxAnswersTable) {
  const BoxCase cases[] = {
      {"ok only answers OK without taking an answer", MB_OK, {IDNO}, IDOK, 1},
      {"ok only, nothing scripted", MB_OK | MB_ICONSTOP, {}, IDOK, 0},
      {"yes/no takes the scripted answer", MB_YESNO, {IDNO}, IDNO, 0},
      {"yes/no/cancel takes the next answer only", MB_YESNOCANCEL, {IDCANCEL, IDYES}, IDCANCEL, 1},
      {"nothing scripted: the default button", MB_YESNOCANCEL, {}, IDYES, 0},
      {"the second button as default", MB_YESNOCANCEL | MB_DEFBUTTON2, {}, IDNO, 0},
      {"the third button as default", MB_YESNOCANCEL | MB_DEFBUTTON3, {}, IDCANCEL, 0},
      {"a default past the buttons is the first", MB_YESNO | MB_DEFBUTTON3, {}, IDYES, 0},
      {"an answer the box lacks: its default", MB_YESNO | MB_DEFBUTTON2, {IDCANCEL}, IDNO, 0},
      {"ok/cancel", MB_OKCANCEL, {IDCANCEL}, IDCANCEL, 0},
      {"retry/cancel", MB_RETRYCANCEL, {IDRETRY}, IDRETRY, 0},
      {"abort/retry/ignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {}, IDIGNORE, 0},
      {"an unknown type is an OK box", 0x000E, {IDNO}, IDOK, 1},
  };
  // Two rows show the rule: a yes/no/cancel box with IDCANCEL and IDYES queued returns IDCANCEL
  // and leaves one answer, while an OK box returns IDOK and leaves its IDNO in the queue.
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResponderClear();
    for (int a : c.answers) ResponderPushAnswer(a);
    EXPECT_EQ(MessageBox(0, "text", "caption", c.style), c.want);
    // Counting the leftovers empties the queue, so this has to come after the box has had its
    // chance to take one.
    std::size_t left = 0;
    while (ResponderTakeAnswer()) ++left;
    EXPECT_EQ(left, c.leftOver);
  }
}

TEST_F(PlatformTest, MessageBoxRecordsCaptionTextStyleAnswerInOrder) {
  // One answer serves both boxes, because the second is an OK box and takes none.
  ResponderPushAnswer(IDNO);
  MessageBox(0, "Save changes?", "Quilmark", MB_YESNOCANCEL | MB_ICONQUESTION);
  MessageBox(0, nullptr, nullptr, MB_OK);
  const std::vector<Event> boxes = RecordedEventsNamed("msgbox");
  // The assertions on size end the test here rather than let the indexing below run past the end.
  ASSERT_EQ(boxes.size(), 2u);
  ASSERT_EQ(boxes[0].fields.size(), 4u);
  const char* keys[] = {"caption", "text", "style", "answer"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(boxes[0].fields[i].key, keys[i]);
  EXPECT_EQ(boxes[0].Text("caption"), "Quilmark");
  EXPECT_EQ(boxes[0].Text("text"), "Save changes?");
  // The style is recorded whole, with the icon bits as well as the button type.
  EXPECT_EQ(boxes[0].Number("style"), static_cast<std::int64_t>(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(boxes[0].Number("answer"), IDNO);
  // No caption: the classic "Error".
  EXPECT_EQ(boxes[1].Text("caption"), "Error");
  EXPECT_EQ(boxes[1].Text("text"), "");
}

TEST_F(PlatformTest, BeepAndTheEventListener) {
  // Being static, the list can be reached by a lambda that captures nothing. It also survives a
  // repeated run in the same process, hence the clear.
  static std::vector<std::string> heard;
  heard.clear();
  SetEventListener([](const Event& e, void*) { heard.push_back(e.name); }, nullptr);
  MessageBeep(0);
  MessageBox(0, "x", "y", MB_OK);
  EXPECT_EQ(heard, (std::vector<std::string>{"beep", "msgbox"}));
  ASSERT_EQ(RecordedEvents().size(), 2u);
  EXPECT_TRUE(RecordedEvents()[0].fields.empty());
  ClearRecordedEvents();
  EXPECT_TRUE(RecordedEvents().empty());
  PlatformReset();
  MessageBeep(0);
  EXPECT_EQ(heard.size(), 2u);  // the reset dropped the listener
}

TEST_F(PlatformTest, EventFieldsReadBack) {
  Event e;
  e.name = "x";
  // Add hands back the event, so calls chain. The bool and the unsigned value both read back
  // through Number, true as 1.
  e.Add("n", 5).Add("s", "text").Add("b", true).Add("u", 7u);
  EXPECT_EQ(e.Number("n"), 5);
  EXPECT_EQ(e.Text("s"), "text");
  EXPECT_EQ(e.Number("b"), 1);
  EXPECT_EQ(e.Number("u"), 7);
  EXPECT_EQ(e.Text("n"), "");  // not a text
  EXPECT_EQ(e.Number("missing"), 0);
  EXPECT_FALSE(e.Has("missing"));
}

TEST_F(PlatformTest, ResponderQueuesAreConsumedInOrder) {
  ResponderPushText("first");
  ResponderPushText("");
  ResponderPushPath("a.qmk");
  // A cancel waits in the same queue as the paths and comes out as an entry with its flag set, not
  // as an absent value.
  ResponderPushCancel();
  EXPECT_EQ(ResponderTakeText().value_or("<none>"), "first");
  EXPECT_EQ(ResponderTakeText().value_or("<none>"), "");
  EXPECT_FALSE(ResponderTakeText().has_value());
  std::optional<ResponderPath> p = ResponderTakePath();
  ASSERT_TRUE(p.has_value());
  EXPECT_FALSE(p->cancel);
  EXPECT_EQ(p->path, "a.qmk");
  p = ResponderTakePath();
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(p->cancel);
  EXPECT_FALSE(ResponderTakePath().has_value());
  EXPECT_FALSE(ResponderHasFrontEnd());
}

}  // namespace
