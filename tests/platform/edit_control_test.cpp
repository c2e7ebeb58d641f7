// The edit control through its messages: queries, editing by keys, mouse and
// clipboard, notifications to the parent, the limit and the locked buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/clipboard.h"
#include "platform/internal/core.h"
#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

using qm_platform::CharHeight;
using qm_platform::CharWidth;

// Drives a multiline edit control through window messages and checks its text, selection, scroll
// position and the notifications its parent receives. SetUp builds a logging parent with a focused
// edit inside it, and each test then sends messages directly, so their effects are complete when
// the call returns. Text and Sel read the state back from the control, while Type and Key feed it
// characters and key presses. Notifications reads the shared message log, which gathers entries
// until a test clears it. A test that sets up text or a clipboard first may therefore need to
// clear the log before the step it measures.
class EditControlTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
    // The parent uses the logger class so that the WM_COMMAND messages the edit sends it land in
    // MessageLog, where Notifications looks for them.
    parent = CreateWindow("logger", "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, 0, 0, 0, nullptr);
    // 20 columns by 5 lines of the fixed font, no border.
    edit = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 20 * CharWidth,
                        5 * CharHeight, parent, 1, 0, nullptr);
    SetFocus(edit);
    // Creating and focusing the windows can log messages too. Clearing last leaves a test with
    // only what it causes itself.
    MessageLog().clear();
  }

  std::string Text() { return GetWindowTextString(edit); }
  // EM_GETSEL packs the start in the low word and the end in the high word, so this helper can
  // only report positions up to 65535.
  std::pair<int, int> Sel() {
    const LRESULT r = SendMessage(edit, EM_GETSEL, 0, 0);
    return {LOWORD(static_cast<std::uintptr_t>(r)), HIWORD(static_cast<std::uintptr_t>(r))};
  }
  // Both positions travel in lParam as 16-bit words, start in the low one. A start of 0xFFFF
  // therefore reads as -1, which the control takes as a request to drop the selection.
  void SetSel(int s, int e) {
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
  }
  void Type(const std::string& s) {
    // The cast through unsigned char keeps bytes above 127 from being sign-extended into a huge
    // WPARAM. The final 1 is the repeat count.
    for (char c : s) SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  // WM_KEYDOWN does not carry the modifiers, so they are put into the async key state before the
  // message and released after it. Otherwise a held Shift or Ctrl would leak into the next key.
  void Key(int vk, bool shift = false, bool ctrl = false) {
    SetAsyncKeyDown(VK_SHIFT, shift);
    SetAsyncKeyDown(VK_CONTROL, ctrl);
    SendMessage(edit, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    SetAsyncKeyDown(VK_SHIFT, false);
    SetAsyncKeyDown(VK_CONTROL, false);
  }
  // Returns the notification codes from this edit in the order sent, checking on the way that
  // wParam holds its control id, 1. Reading does not clear the log, so a second call would return
  // the earlier codes again.
  std::vector<WORD> Notifications() {
    std::vector<WORD> out;
    for (const LoggedMessage& m : MessageLog()) {
      if (m.hwnd == parent && m.message == WM_COMMAND && CommandControl(m.lParam) == edit) {
        EXPECT_EQ(m.wParam, 1u);
        out.push_back(CommandNotification(m.lParam));
      }
    }
    return out;
  }
  HWND parent = 0, edit = 0;
};

TEST_F(EditControlTest, LineAndSelectionQueries) {
  // The break counts as two characters: the lines start at 0, 4 and 9, and the total length is 10.
  SetWindowText(edit, "ab\r\ncde\r\nf");
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 9, 0), 2);
  // EM_LINELENGTH takes a character position, not a line number: position 5 lies in "cde", hence
  // 3.
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 5, 0), 3);
  EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 10);
  SetSel(5, 6);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 4);
  DWORD s = 0, e = 0;
  const LRESULT packed =
      SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(packed, MAKELONG(5, 6));
  EXPECT_EQ(s, 5u);
  EXPECT_EQ(e, 6u);
  // An end beyond the text is clamped to its length, 10.
  SetSel(0, 32767);
  EXPECT_EQ(Sel(), std::make_pair(0, 10));
  SetSel(2, 5);
  SetSel(0xFFFF, 0);  // -1: no selection, the caret stays
  EXPECT_EQ(Sel(), std::make_pair(5, 5));
  char line[8] = {};
  line[0] = 7;  // the buffer's size goes in its first word
  EXPECT_EQ(SendMessage(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
  // The string is built from the returned count, so the check does not depend on a terminating
  // zero.
  EXPECT_EQ(std::string(line, 3), "cde");
}

TEST_F(EditControlTest, TheEmptyText) {
  // Empty text still counts as one line, starting at 0 with length 0.
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 0, 0), 0);
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 0, 0), 0);
  SetSel(0, 32767);
  EXPECT_EQ(Sel(), std::make_pair(0, 0));
}

TEST_F(EditControlTest, SetTextClearsModifyAndIsNotLimited) {
  SendMessage(edit, EM_LIMITTEXT, 3, 0);
  SetWindowText(edit, "abcdef");
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), FALSE);
  SetSel(6, 6);
  Type("g");
  EXPECT_EQ(Text(), "abcdef");
  // The list holds EN_MAXTEXT alone: the refused character sends no update or change, and neither
  // did SetWindowText.
  EXPECT_EQ(Notifications(), std::vector<WORD>{EN_MAXTEXT});
  SendMessage(edit, EM_SETMODIFY, TRUE, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), TRUE);
}

TEST_F(EditControlTest, TypingNotifiesUpdateThenChange) {
  Type("a\r");
  EXPECT_EQ(Text(), "a\r\n");
  // Enter inserts two characters but is one edit, so it adds one update and change pair.
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), TRUE);
  // Control characters other than Tab, Enter and Backspace type nothing.
  Type(std::string("\x01\x1b\x19", 3));
  EXPECT_EQ(Text(), "a\r\n");
}

// One row of the key table: the starting text and selection, the key with its modifiers, and the
// text and selection expected afterwards.
struct KeyStep {
  const char* name;
  const char* text;
  int selStart, selEnd;
  int vk;
  bool shift, ctrl;
  const char* want;
  int wantStart, wantEnd;
  const char* clipboard;  // what the clipboard holds after, or nullptr to not check
};

TEST_F(EditControlTest, KeysTable) {
  const KeyStep steps[] = {
      {"delete forward", "abc", 1, 1, VK_DELETE, false, false, "ac", 1, 1, nullptr},
      {"shift delete cuts", "abcd", 1, 3, VK_DELETE, true, false, "ad", 1, 1, "bc"},
      {"ctrl insert copies", "abcd", 0, 2, VK_INSERT, false, true, "abcd", 0, 2, "ab"},
      {"shift insert pastes", "abcd", 4, 4, VK_INSERT, true, false, "abcdab", 6, 6, "ab"},
      {"ctrl end", "ab\r\ncd", 0, 0, VK_END, false, true, "ab\r\ncd", 6, 6, nullptr},
      {"shift ctrl home selects to the start", "ab\r\ncd", 5, 5, VK_HOME, true, true, "ab\r\ncd", 0, 5,
       nullptr},
      {"ctrl right", "one two", 0, 0, VK_RIGHT, false, true, "one two", 4, 4, nullptr},
      {"shift down", "ab\r\ncd", 1, 1, VK_DOWN, true, false, "ab\r\ncd", 1, 5, nullptr},
      {"page down moves by the control's five lines", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6", 0, 0, VK_NEXT, false,
       false, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6", 15, 15, nullptr},
  };
  for (const KeyStep& s : steps) {
    SCOPED_TRACE(s.name);
    SetWindowText(edit, s.text);
    // The text has to be set first, because positions are clamped to the text present at the time.
    SetSel(s.selStart, s.selEnd);
    Key(s.vk, s.shift, s.ctrl);
    EXPECT_EQ(Text(), s.want);
    EXPECT_EQ(Sel(), std::make_pair(s.wantStart, s.wantEnd));
    if (s.clipboard != nullptr) {
      EXPECT_EQ(GetClipboardText().value_or("<none>"), s.clipboard);
    }
  }
}

TEST_F(EditControlTest, BackspaceAndRepeatCount) {
  SetWindowText(edit, "abcdef");
  SetSel(6, 6);
  // The repeat count in lParam applies to Backspace as well: 3 removes "def".
  SendMessage(edit, WM_CHAR, VK_BACK, 3);
  EXPECT_EQ(Text(), "abc");
  SendMessage(edit, WM_CHAR, 'x', 2);
  EXPECT_EQ(Text(), "abcxx");
}

TEST_F(EditControlTest, ClipboardMessagesAndUndo) {
  SetWindowText(edit, "hello world");
  SetSel(0, 5);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), " world");
  EXPECT_EQ(GetClipboardText().value_or(""), "hello");
  EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessage(edit, WM_UNDO, 0, 0));
  EXPECT_EQ(Text(), "hello world");
  EXPECT_TRUE(SendMessage(edit, WM_UNDO, 0, 0));  // the second undo redoes
  EXPECT_EQ(Text(), " world");
  // The redo left " world", six characters, so 6 puts the caret at its end for the paste.
  SetSel(6, 6);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), " worldhello");
  SetSel(0, 1);
  SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), "worldhello");
  EXPECT_EQ(GetClipboardText().value_or(""), "hello");  // clear does not copy
  SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessage(edit, WM_UNDO, 0, 0));
}

TEST_F(EditControlTest, PasteBeyondTheLimitIsCutAndReported) {
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  SetWindowText(edit, "abc");
  SetSel(3, 3);
  SetClipboardText("12345");
  MessageLog().clear();
  SendMessage(edit, WM_PASTE, 0, 0);
  // The limit of 5 leaves room for two characters after "abc". The part that fits is inserted with
  // its usual pair, and EN_MAXTEXT follows.
  EXPECT_EQ(Text(), "abc12");
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
}

TEST_F(EditControlTest, PasteStopsAtAZeroByte) {
  // The explicit length is needed, since building the string from the literal alone would stop at
  // the zero byte.
  SetClipboardText(std::string("ab\0cd", 5));
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 2);
  EXPECT_EQ(Text(), "ab");
}

TEST_F(EditControlTest, ASingleLineControlPastesTheFirstLineAndTypesNoBreaks) {
  // Leaving out ES_MULTILINE is what makes this a single-line field.
  HWND field = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, 2, 0, nullptr);
  SetClipboardText("12\r\n34");
  SendMessage(field, WM_PASTE, 0, 0);
  SendMessage(field, WM_CHAR, '\r', 1);
  SendMessage(field, WM_CHAR, '\t', 1);
  EXPECT_EQ(GetWindowTextString(field), "12");
}

TEST_F(EditControlTest, ReplaceSel) {
  SetWindowText(edit, "abcd");
  SetSel(1, 3);
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XYZ"));
  EXPECT_EQ(Text(), "aXYZd");
  // The selection collapses to the end of the inserted text: 1 + 3 = 4.
  EXPECT_EQ(Sel(), std::make_pair(4, 4));
}

TEST_F(EditControlTest, MouseClickDragAndDoubleClick) {
  SetWindowText(edit, "Dim abc\r\nx = 12");
  // Gives a point just inside a character cell, so that it resolves to that column and row rather
  // than to a neighbour.
  auto at = [](int col, int row) {
    return MAKELPARAM(static_cast<WORD>(col * CharWidth + 1), static_cast<WORD>(row * CharHeight + 2));
  };
  // Focus is taken away first to show that the click itself brings it back.
  SetFocus(0);
  SendMessage(edit, WM_LBUTTONDOWN, 1, at(2, 1));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Sel(), std::make_pair(11, 11));
  SendMessage(edit, WM_MOUSEMOVE, 1, at(1, 0));
  SendMessage(edit, WM_LBUTTONUP, 0, at(1, 0));
  // Dragging backwards keeps the anchor at 11 and moves the other end to 1. EM_GETSEL still
  // reports the smaller position first.
  EXPECT_EQ(Sel(), std::make_pair(1, 11));
  SendMessage(edit, WM_MOUSEMOVE, 0, at(5, 1));  // no button: no change
  EXPECT_EQ(Sel(), std::make_pair(1, 11));
  SendMessage(edit, WM_LBUTTONDBLCLK, 1, at(5, 0));
  EXPECT_EQ(Sel(), std::make_pair(4, 7));
  // Shift+click extends from the anchor.
  SendMessage(edit, WM_LBUTTONDOWN, 1, at(0, 0));
  SendMessage(edit, WM_LBUTTONUP, 0, at(0, 0));
  // Shift is given by the 4 in wParam (MK_SHIFT), not by the async key state that Key sets.
  SendMessage(edit, WM_LBUTTONDOWN, 1 | 4, at(3, 0));
  SendMessage(edit, WM_LBUTTONUP, 0, at(3, 0));
  EXPECT_EQ(Sel(), std::make_pair(0, 3));
}

TEST_F(EditControlTest, ScrollingFollowsTheCaretByTheControlsSize) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r\n";
  SetWindowText(edit, text.c_str());
  const int line20 = static_cast<int>(SendMessage(edit, EM_LINEINDEX, 20, 0));
  SetSel(line20, line20);
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 16);  // five lines show
  Key(VK_HOME, false, true);
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// The mouse's moves and its button coming up belong to a press made in the
// control: those of a drag that began elsewhere change neither the selection
// nor what the view shows, while a press of its own still brings the caret in.
TEST_F(EditControlTest, AMouseUpOrDragWithoutAPressHereLeavesTheViewAlone) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r\n";
  SetWindowText(edit, text.c_str());
  const int line20 = static_cast<int>(SendMessage(edit, EM_LINEINDEX, 20, 0));
  SetSel(line20, line20);
  SendMessage(edit, EM_LINESCROLL, 0, -16);  // the wheel takes the view to the top, the caret stays
  // The caret is now well below the view, so a stray message that scrolled to it would change the
  // first visible line from 0.
  ASSERT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  const LPARAM inside = MAKELPARAM(static_cast<WORD>(CharWidth + 1), static_cast<WORD>(CharHeight + 2));
  struct Case {
    const char* what;
    UINT message;
    WPARAM buttons;
  };
  const Case cases[] = {
      {"a move with the button held", WM_MOUSEMOVE, 1},
      {"a move without it", WM_MOUSEMOVE, 0},
      {"the button coming up", WM_LBUTTONUP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessage(edit, c.message, c.buttons, inside);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(Sel(), std::make_pair(line20, line20));
  }
  // A press of its own moves the caret where it is made.
  SendMessage(edit, WM_LBUTTONDOWN, 1, inside);
  SendMessage(edit, WM_LBUTTONUP, 0, inside);
  const int line1 = static_cast<int>(SendMessage(edit, EM_LINEINDEX, 1, 0));
  EXPECT_EQ(Sel(), std::make_pair(line1 + 1, line1 + 1));
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditControlTest, TabStopsAndFont) {
  // Tab stops are in dialog units, a quarter of a character width each, so 16 makes four columns.
  const int stops[] = {16};
  EXPECT_TRUE(SendMessage(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)));
  SetWindowText(edit, "\tx");
  // A click at column 4 lands after the tab, which now spans 4 columns.
  SendMessage(edit, WM_LBUTTONDOWN, 1, MAKELPARAM(4 * CharWidth + 1, 1));
  SendMessage(edit, WM_LBUTTONUP, 0, MAKELPARAM(4 * CharWidth + 1, 1));
  EXPECT_EQ(Sel(), std::make_pair(1, 1));
  SendMessage(edit, WM_SETFONT, 77, TRUE);
  EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), 77);
}

TEST_F(EditControlTest, ALockedBufferIsReadInPlaceAndCannotChange) {
  SetWindowText(edit, "Dim x");
  // While the lock is held, the view must go on showing "Dim x", whichever way a change is
  // attempted.
  const EditBufferView view = LockEditBuffer(edit);
  ASSERT_NE(view.text, nullptr);
  EXPECT_EQ(std::string(view.text, view.length), "Dim x");
  EXPECT_EQ(view.text[view.length], '\0');
  Type("z");
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("q"));
  EXPECT_FALSE(SetWindowText(edit, "other"));
  SetSel(0, 3);  // the caret still moves
  SendMessage(edit, WM_CUT, 0, 0);
  // The cut is refused too, so its selection of "Dim" survives, and the "z" typed after unlocking
  // replaces it to give "z x".
  EXPECT_EQ(std::string(view.text, view.length), "Dim x");
  EXPECT_EQ(Sel(), std::make_pair(0, 3));
  UnlockEditBuffer(edit);
  Type("z");
  EXPECT_EQ(Text(), "z x");
  // Not an edit control: an empty view.
  const EditBufferView none = LockEditBuffer(parent);
  EXPECT_EQ(none.length, 0u);
  UnlockEditBuffer(parent);
}

TEST_F(EditControlTest, ReadOnlyRefusesEditingButCopies) {
  // The read-only style blocks user edits, not the initial text given at creation.
  HWND ro = CreateWindow("edit", "abc", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 100, 100, parent, 2, 0,
                         nullptr);
  SendMessage(ro, EM_SETSEL, 0, MAKELONG(0, 2));
  SendMessage(ro, WM_CUT, 0, 0);
  SendMessage(ro, WM_CHAR, 'x', 1);
  EXPECT_EQ(GetWindowTextString(ro), "abc");
  // The cut still copies the selected "ab" although it removes nothing.
  EXPECT_EQ(GetClipboardText().value_or(""), "ab");
}

}  // namespace
