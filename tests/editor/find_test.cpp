// Find, Find Next and Replace in the script, through the Edit menu and the two
// dialogs as a person uses them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "platform/dialog.h"

namespace {

using namespace editortest;

struct FindCase {
  const char* what;
  std::string text;
  std::size_t from;
  bool matchCase;
  int codePage;
  std::optional<std::size_t> at;
};

TEST(FindFrom, SearchesFromTheCaretAndWrapsAtTheEnd) {
  const FindCase cases[] = {
      {"b", "abcabc", 0, true, 1252, 1},
      {"b", "abcabc", 2, true, 1252, 4},
      {"b", "abcabc", 5, true, 1252, 1},  // wrapped round to the start
      {"abc", "abcabc", 1, true, 1252, 3},
      {"abc", "abcabc", 4, true, 1252, 0},
      {"B", "abcabc", 0, true, 1252, std::nullopt},
      {"B", "abcabc", 2, false, 1252, 4},
      {"\xc9T\xc9", "l'\xe9t\xe9", 0, false, 1252, 2},  // a code page's letters fold too
      {"\xc9T\xc9", "l'\xe9t\xe9", 0, true, 1252, std::nullopt},
      {"x", "", 0, true, 1252, std::nullopt},
      {"", "abc", 0, true, 1252, std::nullopt},
      {"abcd", "abc", 0, true, 1252, std::nullopt},
      {"c", "abc", 99, true, 1252, 2},  // a caret past the end wraps
      // In Shift-JIS 0x95 0x5C is one character: its trail byte is no backslash.
      {"\\", "\x95\x5c\\", 0, true, 932, 2},
      {"\\", "\x95\x5c", 0, true, 932, std::nullopt},
      {"\\", "\x95\x5c", 0, true, 1252, 1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " in " + c.text);
    EXPECT_EQ(FindFrom(c.text, c.what, c.from, c.matchCase, c.codePage), c.at);
  }
}

// The editor with a front end: the dialogs wait for keys, as for a person.
class FindTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    FindState = FindSettings{};
    SetText("Dim x\r\nx = Left\r\nLEFT = x\r\nleft");
    AttachFrontEnd();
  }
  void TearDown() override {
    DetachFrontEnd();
    FindState = FindSettings{};
    EditorTest::TearDown();
  }
  int At(const std::string& needle, std::size_t from = 0) const {
    return static_cast<int>(Text().find(needle, from));
  }
};

TEST_F(FindTest, FindSelectsEachMatchFromTheCaretThenWrapsAndFindNextGoesOn) {
  Select(0, 0);
  PostChoose(CmdFind);
  PostChars("left");
  PostKey(VK_RETURN);  // Find Next: the first "Left", in either case
  PostKey(VK_RETURN);  // and the next
  PostKey(VK_ESCAPE);
  Pump();
  const int second = At("LEFT");
  EXPECT_EQ(Selection(), std::make_pair(second, second + 4));
  EXPECT_EQ(GetFocus(), EditControl);
  EXPECT_TRUE(IsWindowEnabled(EditorWindow));
  // Find Next from the menu keeps what was looked for: the last, then round to the first.
  PostChoose(CmdFindNext);
  Pump();
  const int last = At("left");
  EXPECT_EQ(Selection(), std::make_pair(last, last + 4));
  PostChoose(CmdFindNext);
  Pump();
  const int first = At("Left");
  EXPECT_EQ(Selection(), std::make_pair(first, first + 4));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FindTest, MatchCaseFindsOnlyTheSameLettersAndNothingFoundIsSaid) {
  Select(0, 0);
  PostChoose(CmdFind);
  PostChars("LEFT");
  PostKey(VK_TAB);    // Match Case
  PostKey(VK_SPACE);  // checked
  PostKey(VK_RETURN);
  PostKey(VK_ESCAPE);
  Pump();
  const int upper = At("LEFT");
  EXPECT_EQ(Selection(), std::make_pair(upper, upper + 4));
  EXPECT_TRUE(FindState.matchCase);

  PostChoose(CmdFind);
  PostKey(VK_END);
  PostChars("X");  // "LEFTX" is nowhere
  PostKey(VK_RETURN);
  PostKey(VK_RETURN);  // the message box
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot find \"LEFTX\""});
  EXPECT_EQ(Selection(), std::make_pair(upper, upper + 4));  // the selection stays
}

TEST_F(FindTest, FindNextWithNothingLookedForOpensFind) {
  PostChoose(CmdFindNext);
  PostChars("Dim");
  PostKey(VK_RETURN);
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Selection(), std::make_pair(0, 3));
}

TEST_F(FindTest, ReplaceChangesTheSelectedMatchAndMovesToTheNext) {
  Select(0, 0);
  PostChoose(CmdReplace);
  PostChars("left");
  PostKey(VK_TAB);
  PostChars("Top");
  PostKey(VK_RETURN);  // Find Next selects the first "Left"
  // Tab to Replace: Match Case, Find Next, Replace.
  PostKey(VK_TAB);
  PostKey(VK_TAB);
  PostKey(VK_TAB);
  PostKey(VK_SPACE);  // replaced, and the next match selected
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Text(), "Dim x\r\nx = Top\r\nLEFT = x\r\nleft");
  const int next = At("LEFT");
  EXPECT_EQ(Selection(), std::make_pair(next, next + 4));
}

TEST_F(FindTest, ReplaceAllChangesEveryMatchInOneEditThatUndoTakesBack) {
  const std::string before = Text();
  PostChoose(CmdReplace);
  PostChars("left");
  PostKey(VK_TAB);
  PostChars("Width");
  for (int i = 0; i < 4; ++i) PostKey(VK_TAB);  // Match Case, Find Next, Replace, Replace All
  PostKey(VK_SPACE);
  PostKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Text(), "Dim x\r\nx = Width\r\nWidth = x\r\nWidth");
  EXPECT_TRUE(MessageTexts().empty());
  Press('Z', Mod::Ctrl);
  EXPECT_EQ(Text(), before);
}

TEST(FindResources, TheEditMenuReachesFindAndReplaceByAccessKeysOnly) {
  RegisterResources();
  const DialogTemplate* find = FindDialogResource(FindDialogId);
  const DialogTemplate* replace = FindDialogResource(ReplaceDialogId);
  ASSERT_NE(find, nullptr);
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(find->caption, "Find");
  EXPECT_EQ(replace->caption, "Replace");
  std::vector<std::string> texts;
  for (const auto& item : replace->items) texts.push_back(item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Fi&nd What:", "", "Re&place With:", "", "Match &Case",
                                             "&Find Next", "&Replace", "Replace &All", "Cancel"}));
}

}  // namespace
