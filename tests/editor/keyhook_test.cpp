// The editor's shortcut keys: which keys act, which are swallowed, which reach
// the edit control or the host, and the two edits of their own.
#include <gtest/gtest.h>

#include "editor/editor_fixture.h"

namespace editortest {
namespace {

using KeyHookTest = EditorTest;

// One Ctrl+Y press: the text and caret before it, then the text left and the clipboard after it.
// Offsets count CR and LF separately, so the lines of "one\r\ntwo\r\nthree" start at 0, 5 and 10.
struct CutLineCase {
  const char* name;
  const char* text;
  int caret;
  const char* left;
  const char* clipboard;
};

class CutLineTest : public EditorTest, public ::testing::WithParamInterface<CutLineCase> {};

TEST_P(CutLineTest, CtrlYCutsTheCaretsLine) {
  const CutLineCase c = GetParam();
  SetText(c.text);
  Select(c.caret, c.caret);
  // The hook acts on keys while the edit control has the focus; without this the press would leave
  // the text alone.
  SetFocus(EditControl);
  Press('Y', Mod::Ctrl);
  EXPECT_EQ(Text(), c.left);
  EXPECT_EQ(GetClipboardText().value_or("<none>"), c.clipboard);
}

// A cut line takes the break after it. The last line has none, so the break before it stays and an
// empty line remains at the end.
INSTANTIATE_TEST_SUITE_P(
    Positions, CutLineTest,
    ::testing::Values(CutLineCase{"FirstOfThree", "one\r\ntwo\r\nthree", 1, "two\r\nthree", "one\r\n"},
                      CutLineCase{"MiddleLine", "one\r\ntwo\r\nthree", 6, "one\r\nthree", "two\r\n"},
                      CutLineCase{"LastLineKeepsTheBreakBeforeIt", "one\r\ntwo\r\nthree", 12,
                                  "one\r\ntwo\r\n", "three"},
                      CutLineCase{"OnlyLine", "alone", 5, "", "alone"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Equal selStart and selEnd mean a bare caret, where Delete takes what follows it; otherwise the
// selected range goes.
struct DeleteCase {
  const char* name;
  const char* text;
  int selStart, selEnd;
  const char* left;
};

class DeleteKeyTest : public EditorTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteKeyTest, DeleteForward) {
  const DeleteCase c = GetParam();
  SetText(c.text);
  Select(c.selStart, c.selEnd);
  SetFocus(EditControl);
  Press(VK_DELETE);
  EXPECT_EQ(Text(), c.left);
  // Shift is never looked at.
  SetText(c.text);
  Select(c.selStart, c.selEnd);
  Press(VK_DELETE, Mod::Shift);
  EXPECT_EQ(Text(), c.left);
}

// In "ab\r\ncd" the caret at 2 stands before the CR, and one press removes CR and LF together. At
// the end of the text there is nothing to remove and the text stays as it is.
INSTANTIATE_TEST_SUITE_P(Positions, DeleteKeyTest,
                         ::testing::Values(DeleteCase{"EndOfLineJoinsTheNext", "ab\r\ncd", 2, 2, "abcd"},
                                           DeleteCase{"MiddleOfLine", "abc", 1, 1, "ac"},
                                           DeleteCase{"Selection", "abcdef", 1, 4, "aef"},
                                           DeleteCase{"EndOfText", "abc", 3, 3, "abc"},
                                           DeleteCase{"EmptyText", "", 0, 0, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Keys swallowed while the edit control has the focus: neither it nor anyone else sees them.
TEST_F(KeyHookTest, SwallowedKeysDoNothing) {
  SetText("abc");
  // A caret between characters makes a stray deletion, insertion or caret move show up in the
  // checks below.
  Select(1, 1);
  SetFocus(EditControl);
  const int ctrlKeys[] = {VK_UP, VK_DELETE, VK_INSERT, VK_F5, 'B', 'Q'};
  for (int vk : ctrlKeys) Press(vk, Mod::Ctrl);
  const int plainKeys[] = {VK_INSERT, VK_F2, VK_F3, VK_F4, VK_F10, VK_F12, 0x87};
  for (int vk : plainKeys) Press(vk);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Selection(), std::make_pair(1, 1));
  EXPECT_FALSE(IsIconic(EditorWindow));
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty());
  EXPECT_TRUE(RecordedEventsNamed("help").empty());
}

TEST_F(KeyHookTest, CaretKeysWithCtrlReachTheEditControl) {
  // The words start at 0, 4 and 9, and the text ends at 14 because the CRLF takes 7 and 8.
  // Ctrl+Left from the end therefore stops at 9.
  SetText("one two\r\nthree");
  Select(0, 0);
  SetFocus(EditControl);
  Press(VK_RIGHT, Mod::Ctrl);
  EXPECT_EQ(Selection(), std::make_pair(4, 4));
  Press(VK_END, Mod::Ctrl);
  EXPECT_EQ(Selection(), std::make_pair(14, 14));
  Press(VK_LEFT, Mod::Ctrl);
  EXPECT_EQ(Selection(), std::make_pair(9, 9));
  Press(VK_HOME, Mod::Ctrl);
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(KeyHookTest, ClipboardAndUndoKeys) {
  SetText("hello");
  Select(0, 5);
  SetFocus(EditControl);
  Press('C', Mod::Ctrl);
  // Checked before the cut, which fills the clipboard with the same text and would hide a copy
  // that did nothing.
  EXPECT_EQ(GetClipboardText().value_or(""), "hello");
  Press('X', Mod::Ctrl);
  EXPECT_EQ(Text(), "");
  Press('V', Mod::Ctrl);
  Press('V', Mod::Ctrl);
  EXPECT_EQ(Text(), "hellohello");
  // Undo takes back the second paste and leaves the first.
  Press('Z', Mod::Ctrl);
  EXPECT_EQ(Text(), "hello");
}

TEST_F(KeyHookTest, KeysReachTheHostUntouchedWithoutTheFocus) {
  SetText("abc");
  Select(0, 0);
  SetFocus(0);
  Press('S', Mod::Ctrl);
  Press(VK_DELETE);
  Press(VK_F5);
  EXPECT_EQ(Text(), "abc");
  // With the focus in the edit control F5 would report that no forms are open, so an empty list
  // shows the hook stayed out of it.
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty());
  // The hook itself passes such keys on without acting.
  EXPECT_EQ(EDITKEYHOOK(HC_ACTION, VK_DELETE, 1), 0);
  EXPECT_EQ(Text(), "abc");
}

TEST_F(KeyHookTest, ReleasesLooksAndNegativeCodesPassOn) {
  SetText("abc");
  Select(0, 0);
  SetFocus(EditControl);
  // HC_NOREMOVE reports a message that was peeked at and stays in the queue, so acting on it could
  // delete twice for one press. Windows also requires a hook to pass negative codes on.
  EXPECT_EQ(EDITKEYHOOK(HC_NOREMOVE, VK_DELETE, 1), 0);
  EXPECT_EQ(EDITKEYHOOK(-1, VK_DELETE, 1), 0);
  EXPECT_EQ(EDITKEYHOOK(HC_ACTION, VK_DELETE, static_cast<LPARAM>(KeyReleased | KeyWasDown | 1u)), 0);
  EXPECT_EQ(Text(), "abc");
  // A return of 1 swallows the key. The hook has already deleted the "a", and a key passed on as
  // well would let the control delete another character.
  EXPECT_EQ(EDITKEYHOOK(HC_ACTION, VK_DELETE, 1), 1);
  EXPECT_EQ(Text(), "bc");
  EXPECT_EQ(EDITKEYHOOK(HC_ACTION, 'K', 1), 0);  // an ordinary key goes on to the control
}

TEST_F(KeyHookTest, OrdinaryTypingAndF4WithoutAltAreLeftAlone) {
  SetFocus(EditControl);
  Type("ab");
  Press(VK_F4);
  EXPECT_EQ(Text(), "ab");
  EXPECT_FALSE(IsIconic(EditorWindow));
}

TEST_F(KeyHookTest, F5WithoutFormsSaysSoOncePerPress) {
  SetText("x = 1");
  SetFocus(EditControl);
  Press(VK_F5);
  Press(VK_F5, Mod::Shift);
  const auto texts = MessageTexts();
  // Exactly two, so Shift+F5 acts like F5 and neither press reports twice.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Cannot execute script - no forms are currently open");
}

}  // namespace
}  // namespace editortest
