// The help viewer records what a person would have seen opened.
#include "platform/help.h"

#include <gtest/gtest.h>

#include "platform/events.h"
#include "support/fixture.h"

namespace {

// Drives WinHelp and judges each call by the "help" events it leaves behind, because those stand
// in for a visible viewer.
class HelpTest : public QuilmarkTest {};

TEST_F(HelpTest, OpeningHelpIsRecordedWithFileAndCommand) {
  EXPECT_TRUE(WinHelp(0, "quilmark.hlp", HELP_INDEX, 0));
  EXPECT_TRUE(WinHelp(0, "quilmark.hlp", HELP_CONTEXT, 17));
  auto events = RecordedEventsNamed("help");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Text("file"), "quilmark.hlp");
  EXPECT_EQ(events[0].Text("command"), "index");
  // An index request has no topic, so the field is absent rather than 0.
  EXPECT_FALSE(events[0].Has("context"));
  EXPECT_EQ(events[1].Text("command"), "context");
  EXPECT_EQ(events[1].Number("context"), 17);
}

TEST_F(HelpTest, QuitShowsNothing) {
  // Quitting still counts as success although it leaves no event.
  EXPECT_TRUE(WinHelp(0, "quilmark.hlp", HELP_QUIT, 0));
  EXPECT_TRUE(RecordedEventsNamed("help").empty());
}

}  // namespace
