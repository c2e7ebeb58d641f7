// The list box and the drop-down combo box: their messages, and the keys and
// clicks that move their selection and tell the parent.
#include "platform/listbox.h"
#include "platform/combobox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform_fixture.h"

namespace {

// The notifications a control sent its parent, in order.
std::vector<WORD> NotificationsFrom(HWND control) {
  std::vector<WORD> out;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.message == WM_COMMAND && CommandControl(m.lParam) == control)
      out.push_back(CommandNotification(m.lParam));
  }
  return out;
}

class ListControlTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
    parent_ = MakeTopLevel();
  }
  // A list box four rows high (its border takes a pixel each side).
  HWND MakeList(DWORD style = LBS_NOTIFY) {
    return CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, 100,
                        4 * ListItemHeight + 2, parent_, static_cast<HMENU>(7), 0, nullptr);
  }
  HWND MakeCombo(DWORD style = CBS_DROPDOWNLIST) {
    return CreateWindow("combobox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, 100, 20, parent_,
                        static_cast<HMENU>(8), 0, nullptr);
  }
  static void Fill(HWND list, UINT add, std::initializer_list<const char*> items) {
    for (const char* t : items) SendMessage(list, add, 0, reinterpret_cast<LPARAM>(t));
  }
  static std::string Text(HWND list, int row, UINT len = LB_GETTEXTLEN, UINT get = LB_GETTEXT) {
    const LRESULT n = SendMessage(list, len, static_cast<WPARAM>(row), 0);
    if (n < 0) return "<err>";
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    EXPECT_EQ(SendMessage(list, get, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(s.data())), n);
    s.resize(static_cast<std::size_t>(n));
    return s;
  }
  static std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(Text(list, static_cast<int>(i)));
    return out;
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
  HWND parent_ = 0;
};

TEST_F(ListControlTest, ListBoxMessagesAnswerAsTheClassicOnes) {
  const HWND list = MakeList();
  struct Step {
    UINT message;
    WPARAM wParam;
    const char* text;  // lParam
    LRESULT result;
  };
  const WPARAM none = static_cast<WPARAM>(-1);
  const Step steps[] = {
      {LB_GETCOUNT, 0, nullptr, 0},
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_ADDSTRING, 0, "one", 0},
      {LB_ADDSTRING, 0, "two", 1},
      {LB_ADDSTRING, 0, "", 2},
      {LB_INSERTSTRING, 0, "zero", 0},
      {LB_INSERTSTRING, none, "end", 4},
      {LB_INSERTSTRING, 9, "beyond", LB_ERR},
      {LB_GETCOUNT, 0, nullptr, 5},
      {LB_GETTEXTLEN, 1, nullptr, 3},
      {LB_GETTEXTLEN, 3, nullptr, 0},
      {LB_GETTEXTLEN, 5, nullptr, LB_ERR},
      {LB_GETTEXTLEN, none, nullptr, LB_ERR},
      {LB_SETCURSEL, 2, nullptr, 2},
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_SETCURSEL, 5, nullptr, LB_ERR},  // a row beyond the end clears the selection
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_SETCURSEL, 0xFFFF, nullptr, LB_ERR},  // -1 as a 16-bit caller passes it
      {LB_FINDSTRING, none, "T", 2},
      {LB_FINDSTRING, 2, "", 3},
      {LB_FINDSTRING, none, "x", LB_ERR},
      {LB_SETCURSEL, 3, nullptr, 3},
      {LB_DELETESTRING, 0, nullptr, 4},  // the selection moves up with its row
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_DELETESTRING, 2, nullptr, 3},  // deleting the selected row clears it
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_DELETESTRING, 3, nullptr, LB_ERR},
      {LB_RESETCONTENT, 0, nullptr, 0},
      {LB_GETCOUNT, 0, nullptr, 0},
      {LB_GETTOPINDEX, 0, nullptr, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "message " << s.message << " wParam " << s.wParam);
    EXPECT_EQ(SendMessage(list, s.message, s.wParam, reinterpret_cast<LPARAM>(s.text)), s.result);
  }
  char buffer[8] = "kept";
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
  EXPECT_STREQ(buffer, "kept") << "nothing is written for a row that is not there";
  EXPECT_TRUE(NotificationsFrom(list).empty()) << "messages from the program do not notify";
}

TEST_F(ListControlTest, ASortedListKeepsItsOrderIgnoringCase) {
  const HWND list = MakeList(LBS_NOTIFY | LBS_SORT);
  Fill(list, LB_ADDSTRING, {"pear", "Apple", "banana", "apple", "Zed"});
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Apple", "apple", "banana", "pear", "Zed"}));
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("cherry")), 3);
}

TEST_F(ListControlTest, KeysMoveTheSelectionAndTheTopRowFollows) {
  const HWND list = MakeList();
  Fill(list, LB_ADDSTRING,
       {"alpha", "beta", "gamma", "  delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"});
  struct Case {
    int from;  // -1: nothing selected
    int key;   // a virtual key, or a character when negative
    int to;
    int top;
  };
  const Case cases[] = {
      {-1, VK_DOWN, 0, 0},
      {-1, VK_UP, 0, 0},
      {0, VK_UP, 0, 0},
      {0, VK_DOWN, 1, 0},
      {3, VK_DOWN, 4, 1},
      {0, VK_END, 9, 6},
      {9, VK_HOME, 0, 0},
      {9, VK_DOWN, 9, 6},
      {0, VK_NEXT, 3, 0},
      {3, VK_NEXT, 6, 3},
      {9, VK_PRIOR, 6, 6},
      {8, VK_NEXT, 9, 6},
      {1, VK_PRIOR, 0, 0},
      {-1, VK_NEXT, 0, 0},
      {0, -'e', 4, 1},  // the first letter after the selection; a
                        // row's leading blanks do not count
      {4, -'E', 6, 3},
      {6, -'e', 4, 3},  // wrapping round; row 4 is in view already
      {2, -'d', 3, 0},
      {2, -'q', 2, 0},  // no row begins with it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " key " << c.key);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(c.from), 0);
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(c.from), 0);
    MessageLog().clear();
    if (c.key < 0) {
      SendMessage(list, WM_CHAR, static_cast<WPARAM>(-c.key), 1);
    } else {
      SendMessage(list, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1);
    }
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), c.to);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), c.top);
    EXPECT_EQ(NotificationsFrom(list),
              c.to != c.from ? std::vector<WORD>{LBN_SELCHANGE} : std::vector<WORD>{});
  }
}

TEST_F(ListControlTest, ClicksPickTheRowUnderThePointerAndADoubleClickTellsTheParent) {
  const HWND list = MakeList();
  Fill(list, LB_ADDSTRING, {"r0", "r1", "r2", "r3", "r4", "r5"});
  SendMessage(list, LB_SETTOPINDEX, 2, 0);
  SendMessage(list, WM_LBUTTONDOWN, 0, At(10, ListItemHeight + 3));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3) << "the second row shown, with row 2 at the top";
  EXPECT_EQ(GetFocus(), list);
  SendMessage(list, WM_LBUTTONDOWN, 0, At(10, ListItemHeight + 3));
  SendMessage(list, WM_LBUTTONDBLCLK, 0, At(10, ListItemHeight + 3));
  EXPECT_EQ(NotificationsFrom(list), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
  MessageLog().clear();
  SendMessage(list, WM_LBUTTONDOWN, 0, At(10, 3 * ListItemHeight + 2));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);
  SendMessage(list, WM_LBUTTONDBLCLK, 0, At(10, 3 * ListItemHeight + 20));  // below the last row: nothing
  EXPECT_EQ(NotificationsFrom(list), std::vector<WORD>{LBN_SELCHANGE});
}

TEST_F(ListControlTest, WithoutNotifyTheParentHearsNothing) {
  const HWND list = MakeList(0);
  Fill(list, LB_ADDSTRING, {"a", "b"});
  SendMessage(list, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(list, WM_LBUTTONDBLCLK, 0, At(4, ListItemHeight + 2));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(NotificationsFrom(list).empty());
}

TEST_F(ListControlTest, TheScrollBarMovesTheRowsNotTheSelection) {
  const HWND list =
      CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 0, 100,
                   4 * ListItemHeight + 2, parent_, static_cast<HMENU>(7), 0, nullptr);
  Fill(list, LB_ADDSTRING, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  RECT client;
  GetClientRect(list, &client);
  const int bar = client.right + 4;
  SendMessage(list, WM_LBUTTONDOWN, 0, At(bar, client.bottom - 2));  // its lower arrow
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  SendMessage(list, WM_LBUTTONDOWN, 0, At(bar, client.bottom - 20));  // below the middle: a page
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 5);
  SendMessage(list, WM_LBUTTONDOWN, 0, At(bar, client.bottom - 20));
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 6) << "the last rows stay in view";
  SendMessage(list, WM_LBUTTONDOWN, 0, At(bar, 2));  // its upper arrow
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 5);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(NotificationsFrom(list).empty());
}

// The front end's wheel on a list box moves its top row, within its rows;
// the selection stays where it was, and the parent hears of nothing.
TEST_F(ListControlTest, TheWheelMovesTheRowsNotTheSelection) {
  const HWND list = MakeList();
  Fill(list, LB_ADDSTRING, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  SendMessage(list, LB_SETCURSEL, 2, 0);
  const struct {
    int lines;
    LRESULT top;
  } turns[] = {{3, 3}, {2, 5}, {100, 6}, {-4, 2}, {-100, 0}};
  for (const auto& t : turns) {
    InputEvent e;
    e.kind = InputKind::Scroll;
    e.hwnd = list;
    e.lines = t.lines;
    PostInputEvent(e);
    PumpPendingMessages();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), t.top) << t.lines;
  }
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(NotificationsFrom(list).empty());
}

TEST_F(ListControlTest, ComboBoxMessagesAndItsTextFollowTheSelection) {
  const HWND combo = MakeCombo();
  struct Step {
    UINT message;
    WPARAM wParam;
    const char* text;
    LRESULT result;
    const char* windowText;  // the control's text afterwards
  };
  const Step steps[] = {
      {CB_GETCOUNT, 0, nullptr, 0, ""},
      {CB_GETCURSEL, 0, nullptr, CB_ERR, ""},
      {CB_ADDSTRING, 0, "Quilmark Files (*.QMK)", 0, ""},
      {CB_ADDSTRING, 0, "All Files (*.*)", 1, ""},
      {CB_SETCURSEL, 1, nullptr, 1, "All Files (*.*)"},
      {CB_GETCURSEL, 0, nullptr, 1, "All Files (*.*)"},
      {CB_GETLBTEXTLEN, 0, nullptr, 22, "All Files (*.*)"},
      {CB_GETLBTEXTLEN, 2, nullptr, CB_ERR, "All Files (*.*)"},
      {CB_SETCURSEL, 7, nullptr, CB_ERR, ""},
      {CB_SETCURSEL, 0, nullptr, 0, "Quilmark Files (*.QMK)"},
      {CB_GETDROPPEDSTATE, 0, nullptr, FALSE, "Quilmark Files (*.QMK)"},
      {CB_RESETCONTENT, 0, nullptr, CB_OKAY, ""},
      {CB_GETCOUNT, 0, nullptr, 0, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "message " << s.message << " wParam " << s.wParam);
    EXPECT_EQ(SendMessage(combo, s.message, s.wParam, reinterpret_cast<LPARAM>(s.text)), s.result);
    EXPECT_EQ(GetWindowTextString(combo), s.windowText);
  }
  EXPECT_TRUE(NotificationsFrom(combo).empty());
}

TEST_F(ListControlTest, ComboBoxOpensOnAClickAndARowOfItsListChoosesIt) {
  const HWND combo = MakeCombo();
  Fill(combo, CB_ADDSTRING, {"first", "second", "third"});
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  RECT client;
  GetClientRect(combo, &client);
  SendMessage(combo, WM_LBUTTONDOWN, 0, At(10, 5));
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  EXPECT_EQ(GetFocus(), combo);
  SendMessage(combo, WM_LBUTTONDOWN, 0, At(10, client.bottom + 2 * ListItemHeight + 3));  // the third row
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetWindowTextString(combo), "third");
  EXPECT_EQ(NotificationsFrom(combo), (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE}));

  MessageLog().clear();
  SendMessage(combo, WM_LBUTTONDOWN, 0, At(10, 5));
  SendMessage(combo, WM_LBUTTONDOWN, 0, At(10, 5));  // the box again closes it, choosing nothing
  SendMessage(combo, WM_LBUTTONDOWN, 0, At(10, client.bottom + 2));  // closed: below it is not a row
  SendMessage(combo, WM_LBUTTONDOWN, 0, At(10, 5));
  SetFocus(parent_);  // leaving it closes the list too
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  for (WORD n : NotificationsFrom(combo)) EXPECT_NE(n, CBN_SELCHANGE);
}

TEST_F(ListControlTest, ComboBoxKeys) {
  const HWND combo = MakeCombo();
  Fill(combo, CB_ADDSTRING, {"Quilmark Files (*.QMK)", "All Files (*.*)"});
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  struct Case {
    UINT message;
    int key;
    int to;
    bool dropped;
    bool notified;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_DOWN, 1, false, true},
      {WM_KEYDOWN, VK_DOWN, 1, false, false},
      {WM_KEYDOWN, VK_HOME, 0, false, true},
      {WM_KEYDOWN, VK_END, 1, false, true},
      {WM_KEYDOWN, VK_F4, 1, true, false},
      {WM_KEYDOWN, VK_UP, 0, true, true},
      {WM_SYSKEYDOWN, VK_DOWN, 0, false, false},
      {WM_CHAR, 'a', 1, false, true},
      {WM_CHAR, 'q', 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key);
    MessageLog().clear();
    SendMessage(combo, c.message, static_cast<WPARAM>(c.key), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.to);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE, c.dropped);
    const std::vector<WORD> heard = NotificationsFrom(combo);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), CBN_SELCHANGE), c.notified ? 1 : 0);
  }
}

TEST_F(ListControlTest, TheSnapshotCarriesTheRowsTheSelectionAndTheTopRow) {
  const HWND list = MakeList();
  const HWND combo = MakeCombo();
  Fill(list, LB_ADDSTRING, {"a", "b", "c", "d", "e", "f"});
  SendMessage(list, LB_SETCURSEL, 5, 0);
  Fill(combo, CB_ADDSTRING, {"x", "y"});
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  PublishSnapshot();
  auto snap = LatestSnapshot();
  ASSERT_TRUE(snap);
  const WindowSnapshot* l = nullptr;
  const WindowSnapshot* c = nullptr;
  for (const WindowSnapshot& top : snap->topLevel)
    for (const WindowSnapshot& child : top.children) {
      if (child.hwnd == list) l = &child;
      if (child.hwnd == combo) c = &child;
    }
  ASSERT_NE(l, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(l->items, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(l->currentItem, 5);
  EXPECT_EQ(l->topItem, 2);
  EXPECT_EQ(l->itemHeight, ListItemHeight);
  EXPECT_FALSE(l->dropped);
  EXPECT_EQ(c->items, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(c->currentItem, 1);
  EXPECT_EQ(c->text, "y");
  EXPECT_TRUE(c->dropped);
}

TEST_F(ListControlTest, DestroyedControlsLeaveNothingBehind) {
  const HWND list = MakeList();
  Fill(list, LB_ADDSTRING, {"a"});
  DestroyWindow(list);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
  const HWND again = MakeList();
  EXPECT_NE(again, list);
  EXPECT_EQ(SendMessage(again, LB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(UnregisterClass("listbox", 0)) << "built in";
  EXPECT_FALSE(UnregisterClass("combobox", 0));
}

}  // namespace
