// Menus from templates: loading, lookups through popups, states, and the event record.
#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

// Builds menus from a template or by hand, then reads them back by position, by command and
// through the recorded events. The template is one flat list: the items after an MF_POPUP belong
// to it, and MF_END marks the last item of a level. So &File holds 101, a separator and 102, while
// &More sits inside &Edit and holds only 104. The fixture registers the list under a name and the
// number 7 before each test, and each load then makes a separate menu from it.
const MenuTemplateItem TestMenu[] = {
    {MF_POPUP, 0, "&File"},          {0, 101, "&New"},
    {MF_SEPARATOR, 0, ""},           {MF_END, 102, "E&xit"},
    {MF_POPUP | MF_END, 0, "&Edit"}, {MF_GRAYED, 103, "&Undo Script"},
    {MF_POPUP, 0, "&More"},          {MF_END, 104, "&Deep"},
    {MF_END, 105, "&Cut\tCtrl+X"},
};

class MenuTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
    RegisterMenuResource("TestMenu", 7, TestMenu, std::size(TestMenu));
  }
};

TEST_F(MenuTest, LoadsAFlatPreOrderTemplate) {
  HMENU bar = LoadMenu(0, "TESTMENU");
  ASSERT_NE(bar, 0u);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  // A popup has no command of its own, so asking for its id gives all ones.
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);
  HMENU file = GetSubMenu(bar, 0);
  HMENU edit = GetSubMenu(bar, 1);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 2), 102u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  ASSERT_EQ(GetMenuItemCount(edit), 3);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(edit, 1)), 1);
  EXPECT_EQ(GetMenuItemText(bar, 105, MF_BYCOMMAND), "&Cut\tCtrl+X");
  EXPECT_EQ(GetMenuItemText(bar, 104, MF_BYCOMMAND), "&Deep");  // found two levels down
  EXPECT_EQ(LoadMenu(0, "nosuch"), 0u);
  EXPECT_NE(LoadMenuById(0, 7), 0u);
  EXPECT_EQ(LoadMenuById(0, 8), 0u);
  // Each load is a menu of its own.
  HMENU second = LoadMenu(0, "testmenu");
  EXPECT_NE(second, bar);
  // Destroying the bar takes its popups along, so the handle in file goes stale while the second
  // load keeps its items.
  DestroyMenu(bar);
  EXPECT_EQ(GetMenuItemCount(file), -1);
  EXPECT_EQ(GetMenuItemCount(second), 2);
}

TEST_F(MenuTest, StatesAndStrings) {
  HMENU bar = LoadMenu(0, "TestMenu");
  EXPECT_EQ(GetMenuState(bar, 103, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  // The return value is the state before the change, which is why a call that enables the item
  // reports MF_GRAYED.
  EXPECT_EQ(EnableMenuItem(bar, 103, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(bar, 103, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  char buf[5];
  // The size counts the terminating zero: 5 bytes leave room for 4 characters, and the result is
  // that number.
  EXPECT_EQ(GetMenuString(bar, 103, buf, 5, MF_BYCOMMAND), 4);
  EXPECT_STREQ(buf, "&Und");
  EXPECT_TRUE(ModifyMenu(bar, 103, MF_BYCOMMAND | MF_STRING, 103, "&Redo Script"));
  EXPECT_EQ(GetMenuItemText(bar, 103, MF_BYCOMMAND), "&Redo Script");
  EXPECT_FALSE(ModifyMenu(bar, 999, MF_BYCOMMAND, 999, "x"));
  // Popups by state report their item count in the high byte.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (3u << 8));
}

TEST_F(MenuTest, ChangesToAWindowsMenuAreRecorded) {
  HMENU bar = LoadMenu(0, "TestMenu");
  HMENU loose = LoadMenu(0, "TestMenu");
  HWND h = CreateWindow("logger", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, bar, 0, nullptr);
  ASSERT_EQ(GetMenu(h), bar);
  // Creating the window may leave events too; the count below must start from nothing.
  ClearRecordedEvents();
  EnableMenuItem(bar, 103, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(bar, 103, MF_BYCOMMAND | MF_ENABLED);  // no change: nothing recorded
  ModifyMenu(bar, 103, MF_BYCOMMAND, 103, "&Redo Script");
  // Same text and same state as the line before, so it adds no event.
  ModifyMenu(bar, 103, MF_BYCOMMAND, 103, "&Redo Script");
  // The text is unchanged but the item turns grey, and that alone is enough for the third event.
  ModifyMenu(bar, 103, MF_BYCOMMAND | MF_GRAYED, 103, "&Redo Script");
  EnableMenuItem(loose, 103, MF_BYCOMMAND | MF_ENABLED);  // not on a window
  const std::vector<Event> events = RecordedEventsNamed("menu");
  ASSERT_EQ(events.size(), 3u);
  // One row per real change, in order. The first keeps the old text because only the state had
  // changed by then.
  const struct {
    const char* text;
    bool enabled;
  } want[] = {{"&Undo Script", true}, {"&Redo Script", true}, {"&Redo Script", false}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(events[i].fields.size(), 3u);
    EXPECT_EQ(events[i].fields[0].key, "id");
    EXPECT_EQ(events[i].fields[1].key, "text");
    EXPECT_EQ(events[i].fields[2].key, "enabled");
    EXPECT_EQ(events[i].Number("id"), 103);
    EXPECT_EQ(events[i].Text("text"), want[i].text);
    EXPECT_EQ(events[i].Number("enabled"), want[i].enabled ? 1 : 0);
  }
}

TEST_F(MenuTest, AClassMenuIsLoadedForEachWindowAndGoesWithIt) {
  WNDCLASS wc;
  wc.lpfnWndProc = LoggerProc;
  wc.lpszClassName = "withmenu";
  wc.lpszMenuName = "testmenu";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindow("withmenu", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
  HMENU bar = GetMenu(h);
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  DestroyWindow(h);
  // The window owned the menu loaded for its class, so the handle is dead once the window is gone.
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  // Resources outlive a reset of the layer.
  PlatformReset();
  EXPECT_NE(LoadMenu(0, "TestMenu"), 0u);
}

TEST_F(MenuTest, HandBuiltMenus) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  EXPECT_TRUE(AppendMenu(popup, MF_STRING, 1, "One"));
  // With MF_POPUP the id argument carries the submenu's handle.
  EXPECT_TRUE(AppendMenu(bar, MF_POPUP, popup, "Pop"));
  // A menu inside itself would give lookups through popups no bottom to reach, so it is refused.
  EXPECT_FALSE(AppendMenu(bar, MF_POPUP, bar, "Self"));
  EXPECT_FALSE(AppendMenu(999, MF_STRING, 1, "x"));
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  EXPECT_EQ(GetSubMenu(bar, 1), 0u);
  EXPECT_EQ(GetSubMenu(bar, -1), 0u);
  EXPECT_EQ(GetMenuItemID(popup, 0), 1u);
}

}  // namespace
