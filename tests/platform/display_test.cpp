// The front end's view: snapshots of the window tree, and input posted from
// another thread while the host thread waits in its loops.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "platform_fixture.h"

namespace {

class DisplayTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterLogger();
  }
  void TearDown() override {
    DetachFrontEnd();
    if (frontEnd.joinable()) frontEnd.join();
    PlatformTest::TearDown();
  }
  std::thread frontEnd;
};

// Waits (without a clock) until a published snapshot satisfies the test; an
// empty snapshot when the test gave up the front end.
std::shared_ptr<const DisplaySnapshot> AwaitSnapshot(
    const std::function<bool(const DisplaySnapshot&)>& test) {
  for (;;) {
    std::shared_ptr<const DisplaySnapshot> s = LatestSnapshot();
    if (s && test(*s)) return s;
    if (!ResponderHasFrontEnd()) return std::make_shared<DisplaySnapshot>();
    std::this_thread::yield();
  }
}

const WindowSnapshot* FindFocused(const std::vector<WindowSnapshot>& list) {
  for (const WindowSnapshot& w : list) {
    if (w.focused) return &w;
    if (const WindowSnapshot* c = FindFocused(w.children)) return c;
  }
  return nullptr;
}

TEST_F(DisplayTest, ASnapshotShowsTheTreeInZOrder) {
  const MenuTemplateItem items[] = {{MF_POPUP | MF_END, 0, "&File"}, {MF_GRAYED | MF_END, 5, "&Save"}};
  RegisterMenuResource("SnapMenu", 0, items, 2);
  HWND back = CreateWindow("logger", "back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, 0,
                           LoadMenu(0, "SnapMenu"), 0, nullptr);
  HWND front = CreateWindow("logger", "front", WS_POPUP | WS_VISIBLE, 10, 10, 200, 200, 0, 0, 0, nullptr);
  HWND edit = CreateWindow("edit", "ab\r\ncd", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 100, front, 3,
                           0, nullptr);
  SendMessage(edit, EM_SETSEL, 0, MAKELONG(1, 4));
  SetFocus(edit);
  PublishSnapshot();
  std::shared_ptr<const DisplaySnapshot> s = LatestSnapshot();
  ASSERT_EQ(s->topLevel.size(), 2u);
  EXPECT_EQ(s->topLevel[0].hwnd, front);
  EXPECT_EQ(s->topLevel[1].hwnd, back);
  ASSERT_EQ(s->topLevel[0].children.size(), 1u);
  const WindowSnapshot& e = s->topLevel[0].children[0];
  EXPECT_EQ(e.className, "edit");
  EXPECT_EQ(e.text, "ab\r\ncd");
  EXPECT_EQ(e.id, 3);
  EXPECT_TRUE(e.focused);
  EXPECT_EQ(e.selStart, 1u);
  EXPECT_EQ(e.selEnd, 4u);
  EXPECT_EQ(e.caret, 4u);
  EXPECT_EQ(e.rect, (RECT{10, 10, 110, 110}));
  ASSERT_EQ(s->topLevel[1].menu.size(), 1u);
  ASSERT_EQ(s->topLevel[1].menu[0].children.size(), 1u);
  EXPECT_EQ(s->topLevel[1].menu[0].children[0].id, 5u);
  EXPECT_TRUE(s->topLevel[1].menu[0].children[0].grayed);
  const std::uint64_t first = s->serial;
  PublishSnapshot();
  EXPECT_GT(LatestSnapshot()->serial, first);
}

TEST_F(DisplayTest, KeysTypedOnAnotherThreadReachTheFocusedEdit) {
  HWND top = CreateWindow("logger", "t", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, 0, 0, 0, nullptr);
  HWND edit =
      CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 100, top, 1, 0, nullptr);
  SetFocus(edit);
  AttachFrontEnd();
  frontEnd = std::thread([] {
    AwaitSnapshot([](const DisplaySnapshot& s) { return s.serial > 0; });
    for (int vk : {VK_SHIFT, int{'H'}, -VK_SHIFT, int{'I'}, VK_RETURN}) {
      InputEvent e;
      e.kind = vk < 0 ? InputKind::KeyUp : InputKind::KeyDown;
      e.virtualKey = vk < 0 ? -vk : vk;
      PostInputEvent(e);
    }
  });
  static HWND target;
  target = edit;
  RunModalLoop([](void*) { return GetWindowTextString(target) == "Hi\r\n"; }, nullptr);
  EXPECT_EQ(GetWindowTextString(edit), "Hi\r\n");
}

// A box's icon style reaches the front end as an icon static naming the stock
// icon, left of the text, which moves right to make room; a box without an
// icon style has no icon static.
TEST_F(DisplayTest, AMessageBoxCarriesItsIconInTheSnapshot) {
  struct Case {
    const char* name;
    UINT style;
    const char* icon;  // the icon static's text, or nullptr for none
  };
  const Case cases[] = {
      {"stop", MB_OK | MB_ICONSTOP, "32513"},
      {"question", MB_YESNO | MB_ICONQUESTION, "32514"},
      {"exclamation", MB_OKCANCEL | MB_ICONEXCLAMATION, "32515"},
      {"information", MB_OK | MB_ICONINFORMATION, "32516"},
      {"no icon", MB_YESNO, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformReset();
    RegisterLogger();
    AttachFrontEnd();
    std::vector<WindowSnapshot> children;
    // Each box has its own caption, so the last case's box, still in the last snapshot, is not taken for it.
    const std::string caption = c.name;
    frontEnd = std::thread([&children, caption] {
      std::shared_ptr<const DisplaySnapshot> s = AwaitSnapshot([&caption](const DisplaySnapshot& snap) {
        return !snap.topLevel.empty() && snap.topLevel[0].className == "#32770" &&
               snap.topLevel[0].text == caption;
      });
      if (!s->topLevel.empty()) children = s->topLevel[0].children;
      DetachFrontEnd();
    });
    MessageBox(0, "Line one\nLine two", c.name, c.style);
    frontEnd.join();
    DetachFrontEnd();
    const WindowSnapshot* icon = nullptr;
    const WindowSnapshot* text = nullptr;
    for (const WindowSnapshot& w : children) {
      if (w.className != "static") continue;
      if ((w.style & 0x0F) == SS_ICON) {
        EXPECT_EQ(icon, nullptr) << "two icons";
        icon = &w;
      } else {
        text = &w;
      }
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Line one\nLine two");
    if (c.icon == nullptr) {
      EXPECT_EQ(icon, nullptr);
      continue;
    }
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->text, c.icon);
    EXPECT_TRUE(icon->visible);
    EXPECT_EQ(icon->rect.right - icon->rect.left, 32);
    EXPECT_EQ(icon->rect.bottom - icon->rect.top, 32);
    EXPECT_GT(text->rect.left, icon->rect.right) << "the text overlaps the icon";
  }
}

// A box is wide enough for its caption as well as its text and buttons: a
// long caption over a short text is not cut.
TEST_F(DisplayTest, AMessageBoxIsWideEnoughForItsCaption) {
  const std::string caption = "Quilmark Designer - a caption longer than its text";
  AttachFrontEnd();
  RECT rect{};
  frontEnd = std::thread([&rect, caption] {
    std::shared_ptr<const DisplaySnapshot> s = AwaitSnapshot([&caption](const DisplaySnapshot& snap) {
      return !snap.topLevel.empty() && snap.topLevel[0].text == caption;
    });
    if (!s->topLevel.empty()) rect = s->topLevel[0].rect;
    DetachFrontEnd();
  });
  MessageBox(0, "Hi", caption.c_str(), MB_OK);
  frontEnd.join();
  DetachFrontEnd();
  // Eight pixels a character of the caption font, and the control-menu box beside it.
  EXPECT_GE(rect.right - rect.left, static_cast<int>(caption.size()) * 8 + 24);
}

TEST_F(DisplayTest, WakeEndsAWaitingGetMessage) {
  AttachFrontEnd();
  frontEnd = std::thread([] {
    AwaitSnapshot([](const DisplaySnapshot& s) { return s.serial > 0; });
    WakeHostThread();
  });
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
}

TEST_F(DisplayTest, AMessageBoxWaitsForAClickWithItsOwnerDisabled) {
  HWND owner =
      CreateWindow("logger", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, 0, 0, 0, nullptr);
  HWND other = CreateWindow("logger", "other", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, 0, 0, 0, nullptr);
  AttachFrontEnd();
  std::atomic<bool> ownerWasDisabled{false};
  frontEnd = std::thread([&ownerWasDisabled, owner] {
    std::shared_ptr<const DisplaySnapshot> s = AwaitSnapshot([](const DisplaySnapshot& snap) {
      return !snap.topLevel.empty() && snap.topLevel[0].className == "#32770";
    });
    for (const WindowSnapshot& w : s->topLevel) {
      if (w.hwnd == owner && !w.enabled) ownerWasDisabled = true;
    }
    if (s->topLevel.empty()) return;
    for (const WindowSnapshot& c : s->topLevel[0].children) {
      if (c.className == "button" && c.id == IDNO) {
        InputEvent click;
        click.kind = InputKind::MouseDown;
        click.hwnd = c.hwnd;
        PostInputEvent(click);
        click.kind = InputKind::MouseUp;
        PostInputEvent(click);
      }
    }
  });
  ResponderPushAnswer(IDYES);  // not used: a person answers
  EXPECT_EQ(MessageBox(owner, "Really?", "Quilmark", MB_YESNO | MB_TASKMODAL), IDNO);
  frontEnd.join();
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_EQ(FindWindow("#32770", nullptr), 0u);
  const std::vector<Event> boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Number("answer"), IDNO);
}

TEST_F(DisplayTest, AMessageBoxTakesEnterForItsDefaultButton) {
  AttachFrontEnd();
  frontEnd = std::thread([] {
    AwaitSnapshot([](const DisplaySnapshot& snap) {
      const WindowSnapshot* b = FindFocused(snap.topLevel);
      return b != nullptr && b->className == "button" && b->id == IDNO;
    });
    InputEvent enter;
    enter.kind = InputKind::KeyDown;
    enter.virtualKey = VK_RETURN;
    PostInputEvent(enter);
  });
  EXPECT_EQ(MessageBox(0, "Save?", "Quilmark", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
}

TEST_F(DisplayTest, AMessageBoxTakesAButtonsLetter) {
  AttachFrontEnd();
  frontEnd = std::thread([] {
    AwaitSnapshot([](const DisplaySnapshot& snap) {
      const WindowSnapshot* b = FindFocused(snap.topLevel);
      return b != nullptr && b->className == "button";
    });
    InputEvent n;
    n.kind = InputKind::KeyDown;
    n.virtualKey = 'N';
    PostInputEvent(n);
  });
  EXPECT_EQ(MessageBox(0, "Save?", "Quilmark", MB_YESNOCANCEL), IDNO);
}

TEST_F(DisplayTest, InputToADisabledWindowIsDropped) {
  HWND h = CreateWindow("logger", "t", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  EnableWindow(h, FALSE);
  AttachFrontEnd();
  InputEvent click;
  click.kind = InputKind::MouseDown;
  click.hwnd = h;
  PostInputEvent(click);
  InputEvent close;
  close.kind = InputKind::Close;
  close.hwnd = h;
  PostInputEvent(close);
  MessageLog().clear();
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_TRUE(IsWindow(h));
  // Mouse state still reaches the async key state.
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(DisplayTest, MoveSizeCloseAndMenuInput) {
  const MenuTemplateItem items[] = {
      {MF_POPUP | MF_END, 0, "&File"}, {0, 5, "&Save"}, {MF_GRAYED | MF_END, 6, "&Gone"}};
  RegisterMenuResource("InputMenu", 0, items, 3);
  HWND h = CreateWindow("logger", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0,
                        LoadMenu(0, "InputMenu"), 0, nullptr);
  AttachFrontEnd();
  InputEvent e;
  e.hwnd = h;
  e.kind = InputKind::Move;
  e.x = 30;
  e.y = 40;
  PostInputEvent(e);
  e.kind = InputKind::Size;
  e.width = 250;
  e.height = 150;
  PostInputEvent(e);
  e.kind = InputKind::MenuOpen;
  e.menuPosition = 0;
  PostInputEvent(e);
  e.kind = InputKind::MenuChoose;
  e.commandId = 6;  // grayed: nothing
  PostInputEvent(e);
  e.commandId = 5;
  PostInputEvent(e);
  MessageLog().clear();
  PumpPendingMessages();
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{30, 40, 280, 190}));
  e.kind = InputKind::Close;
  PostInputEvent(e);
  PumpPendingMessages();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.message == WM_INITMENU || m.message == WM_INITMENUPOPUP || m.message == WM_COMMAND ||
        m.message == WM_SYSCOMMAND)
      got.emplace_back(m.message, m.message == WM_INITMENU || m.message == WM_INITMENUPOPUP ? 0 : m.wParam);
  }
  // Opening, then each choice opens its popup again (the grayed one goes no further).
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0},
      {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 5},  {WM_SYSCOMMAND, SC_CLOSE}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(IsWindow(h));  // the default for a close is to destroy
}

LRESULT GraysOnOpen(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) EnableMenuItem(static_cast<HMENU>(wParam), 5, MF_BYCOMMAND | MF_GRAYED);
  return LoggerProc(hwnd, message, wParam, lParam);
}

TEST_F(DisplayTest, ChoosingAnItemOpensItsPopupFirst) {
  const MenuTemplateItem items[] = {
      {MF_POPUP | MF_END, 0, "&Edit"}, {0, 4, "&Keep"}, {MF_END, 5, "&Grayed on open"}};
  RegisterMenuResource("ChooseMenu", 0, items, 3);
  WNDCLASS wc;
  wc.lpfnWndProc = GraysOnOpen;
  wc.lpszClassName = "grays";
  RegisterClass(&wc);
  HWND h = CreateWindow("grays", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0,
                        LoadMenu(0, "ChooseMenu"), 0, nullptr);
  InputEvent e;
  e.kind = InputKind::MenuChoose;
  e.hwnd = h;
  e.commandId = 5;
  PostInputEvent(e);
  e.commandId = 4;
  PostInputEvent(e);
  MessageLog().clear();
  PumpPendingMessages();
  std::vector<WPARAM> commands;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.message == WM_COMMAND) commands.push_back(m.wParam);
  }
  EXPECT_EQ(commands, std::vector<WPARAM>{4});
  EXPECT_EQ(LoggedFor(h, {WM_INITMENUPOPUP}).size(), 2u);
}

// A front end that opens a popup draws it once the snapshot says its owner has
// had WM_INITMENUPOPUP for that opening: the count and the states it set come
// in the same snapshot, never the count before the states. A window with no
// popup to bring up to date is counted at once.
TEST_F(DisplayTest, APopupOpenedByTheFrontEndIsCountedOnceItsOwnerHasBroughtItUpToDate) {
  const MenuTemplateItem items[] = {
      {MF_POPUP | MF_END, 0, "&Edit"}, {0, 4, "&Keep"}, {MF_END, 5, "&Grayed on open"}};
  RegisterMenuResource("CountMenu", 0, items, 3);
  WNDCLASS wc;
  wc.lpfnWndProc = GraysOnOpen;
  wc.lpszClassName = "grays2";
  RegisterClass(&wc);
  HWND h = CreateWindow("grays2", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0,
                        LoadMenu(0, "CountMenu"), 0, nullptr);
  HWND plain =
      CreateWindow("logger", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  const auto top = [](HWND w) {
    PublishSnapshot();
    for (const WindowSnapshot& t : LatestSnapshot()->topLevel)
      if (t.hwnd == w) return t;
    return WindowSnapshot{};
  };
  EXPECT_EQ(top(h).menuInits, 0u);
  InputEvent e;
  e.kind = InputKind::MenuOpen;
  e.hwnd = h;
  e.menuPosition = 0;
  PostInputEvent(e);
  e.hwnd = plain;
  PostInputEvent(e);
  PumpPendingMessages();
  const WindowSnapshot opened = top(h);
  EXPECT_EQ(opened.menuInits, 1u);
  ASSERT_EQ(opened.menu.size(), 1u);
  ASSERT_EQ(opened.menu[0].children.size(), 2u);
  EXPECT_TRUE(opened.menu[0].children[1].grayed);
  EXPECT_EQ(top(plain).menuInits, 1u);
  // Choosing an item opens its popup again from inside the host, not for a front end.
  e.kind = InputKind::MenuChoose;
  e.hwnd = h;
  e.commandId = 4;
  PostInputEvent(e);
  PumpPendingMessages();
  EXPECT_EQ(top(h).menuInits, 1u);
}

}  // namespace

namespace {

// A box or dialog the front end leaves unanswered, by going away or by waking
// the loop to stop it, is left to the stand-in user; a woken dialog is
// cancelled and the quit passed on.
TEST_F(DisplayTest, AModalRunTheFrontEndLeavesIsSettledWithoutIt) {
  enum class Leave { Detach, Wake };
  struct Case {
    const char* name;
    Leave leave;
    bool dialog;   // a dialog with an edit field rather than a message box
    UINT style;    // the box's
    int scripted;  // a message box answer queued before; 0: none
    int want;
    bool quitPosted;
  };
  const Case cases[] = {
      {"box, front end gone: the scripted answer", Leave::Detach, false, MB_YESNO, IDNO, IDNO, false},
      {"box, front end gone, nothing scripted: the default", Leave::Detach, false, MB_YESNO | MB_DEFBUTTON2,
       0, IDNO, false},
      {"box, woken: the scripted answer", Leave::Wake, false, MB_YESNOCANCEL, IDCANCEL, IDCANCEL, false},
      {"dialog, front end gone: the responder presses OK", Leave::Detach, true, 0, 0, IDOK, false},
      {"dialog, woken: cancelled, and the quit goes on", Leave::Wake, true, 0, 0, IDCANCEL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformReset();
    if (c.scripted != 0) ResponderPushAnswer(c.scripted);
    AttachFrontEnd();
    const Leave leave = c.leave;
    frontEnd = std::thread([leave] {
      AwaitSnapshot([](const DisplaySnapshot& snap) {
        return !snap.topLevel.empty() && snap.topLevel[0].className == "#32770";
      });
      if (leave == Leave::Detach) {
        DetachFrontEnd();
      } else {
        WakeHostThread();
      }
    });
    int answer = 0;
    if (c.dialog) {
      DialogTemplate t;
      t.cx = 100;
      t.cy = 40;
      t.style = WS_POPUP | WS_CAPTION;
      t.items = {
          {7, "edit", "", 5, 5, 80, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
          {IDOK, "button", "OK", 5, 20, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON}};
      answer = DialogBoxIndirectParam(
          0, t, 0,
          [](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
            if (m == WM_COMMAND && LOWORD(w) == IDOK) return EndDialog(d, IDOK);
            return m == WM_INITDIALOG;
          },
          0);
    } else {
      answer = MessageBox(0, "Go on?", "Quilmark", c.style);
    }
    frontEnd.join();
    DetachFrontEnd();
    EXPECT_EQ(answer, c.want);
    MSG msg;
    const bool quit = PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
    EXPECT_EQ(quit, c.quitPosted);
    EXPECT_EQ(FindWindow("#32770", nullptr), 0u);
  }
}

}  // namespace
