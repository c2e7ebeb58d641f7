// The editor window: caption, edit control, menu resource and menu updating,
// closing, Help and About, Execute Script and Undo/Redo Script from the menu.
#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "resources/icon.h"
#include "resources/resources.h"
#include "script/state.h"

namespace editortest {
namespace {

using EditorWindowTest = EditorTest;

TEST_F(EditorWindowTest, CreatedUntitledWithItsEditControlAsChildOne) {
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
  EXPECT_EQ(GetClassNameString(EditorWindow), "QuilmarkClass");
  EXPECT_EQ(GetDlgItem(EditorWindow, 1), EditControl);
  EXPECT_EQ(GetParent(EditControl), EditorWindow);
  const DWORD style = GetWindowStyle(EditControl);
  EXPECT_NE(style & ES_MULTILINE, 0u);
  EXPECT_NE(style & WS_VSCROLL, 0u);
  EXPECT_NE(style & WS_HSCROLL, 0u);
  EXPECT_TRUE(IsWindowVisible(EditorWindow));
  // The edit control fills the client area.
  RECT client{}, edit{};
  // The client rectangle is in client coordinates and the window rectangle in screen coordinates,
  // so only widths and heights can be compared.
  GetClientRect(EditorWindow, &client);
  GetWindowRect(EditControl, &edit);
  EXPECT_EQ(edit.right - edit.left, client.right - client.left);
  EXPECT_EQ(edit.bottom - edit.top, client.bottom - client.top);
}

// One expected menu item: the popup's position in the bar, the command id and the full text, where
// a tab separates the label from its shortcut.
struct MenuRow {
  int popup;
  UINT id;
  const char* text;
};

// Each command is looked up by id inside its own popup, so an item moved to another popup fails as
// well as one with a changed text. Order within a popup is pinned only by the separator positions.
TEST_F(EditorWindowTest, MenuHoldsEveryCommandWithItsText) {
  const HMENU bar = GetMenu(EditorWindow);
  ASSERT_NE(bar, 0u);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(GetMenuItemText(bar, 0, MF_BYPOSITION), "&File");
  EXPECT_EQ(GetMenuItemText(bar, 1, MF_BYPOSITION), "&Edit");
  EXPECT_EQ(GetMenuItemText(bar, 2, MF_BYPOSITION), "&Help");
  const MenuRow rows[] = {
      {0, 1, "&New\tCtrl+N"},
      {0, 2, "&Open...\tCtrl+O"},
      {0, 3, "&Save\tCtrl+S"},
      {0, 4, "Save &As...\tCtrl+A"},
      {0, 101, "&Execute Script\tF5"},
      {0, 103, "&Undo Script"},
      {0, 6, "E&xit"},
      {1, 10, "&Undo\tCtrl+Z"},
      {1, 11, "Cu&t\tCtrl+X"},
      {1, 12, "&Copy\tCtrl+C"},
      {1, 13, "&Paste\tCtrl+V"},
      {1, 14, "De&lete\tDel"},
      {1, 15, "&Select All"},
      {1, 102, "&Go To Line..."},
      {1, 16, "&Find..."},
      {1, 17, "Find &Next"},
      {1, 18, "&Replace..."},
      {2, 20, "&Help\tF1"},
      {2, 22, "&About Quilmark..."},
  };
  for (const MenuRow& row : rows) {
    SCOPED_TRACE(row.text);
    const HMENU popup = GetSubMenu(bar, row.popup);
    EXPECT_EQ(GetMenuItemText(popup, row.id, MF_BYCOMMAND), row.text);
  }
  // Separators sit where the menu groups its commands.
  const HMENU file = GetSubMenu(bar, 0);
  // Seven commands and two separators make nine items. Positions count separators too: four
  // commands fill 0 to 3, so the first separator is at 4, and Execute Script and Undo Script put
  // the second at 7.
  EXPECT_EQ(GetMenuItemCount(file), 9);
  EXPECT_NE(GetMenuState(file, 4, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_NE(GetMenuState(file, 7, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  // The ten commands listed above leave three separators among the thirteen items; the one at
  // position 9 is checked by place.
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, 1)), 13);
  EXPECT_NE(GetMenuState(GetSubMenu(bar, 1), 9, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  // No script has run yet, so there is nothing to undo.
  EXPECT_TRUE(Grayed(CmdUndoScript));
}

TEST_F(EditorWindowTest, FilePopupGraysExecuteScriptWhileTheTextIsEmpty) {
  OpenPopup(0);
  EXPECT_TRUE(Grayed(CmdExecuteScript));
  Type("x");
  // The popup is opened again because the typed character shows in the item's state once the popup
  // has been updated.
  OpenPopup(0);
  EXPECT_FALSE(Grayed(CmdExecuteScript));
}

// Starts with a bare caret, an empty clipboard and nothing to undo, so all five commands are gray,
// then supplies what each needs and expects all five enabled.
TEST_F(EditorWindowTest, EditPopupFollowsSelectionClipboardAndUndo) {
  EmptyClipboard();
  SetText("abc def");
  Select(3, 3);
  OpenPopup(1);
  EXPECT_TRUE(Grayed(CmdCut));
  EXPECT_TRUE(Grayed(CmdCopy));
  EXPECT_TRUE(Grayed(CmdDelete));
  EXPECT_TRUE(Grayed(CmdPaste));
  EXPECT_TRUE(Grayed(CmdUndo));

  Select(0, 3);
  SetClipboardText("zz");
  Type("q");  // replaces the selection: the control can now undo
  // Typing left "q def" with only a caret, so Cut, Copy and Delete need a new selection.
  Select(0, 1);
  OpenPopup(1);
  EXPECT_FALSE(Grayed(CmdCut));
  EXPECT_FALSE(Grayed(CmdCopy));
  EXPECT_FALSE(Grayed(CmdDelete));
  EXPECT_FALSE(Grayed(CmdPaste));
  EXPECT_FALSE(Grayed(CmdUndo));
}

// The steps build on one another: cutting 0 to 4 of "one two" leaves "two", pasting at its end
// gives "twotwo", and undo returns to "two" for the Delete checks. Changing one step shifts the
// offsets used after it.
TEST_F(EditorWindowTest, EditCommandsReachTheEditControl) {
  SetText("one two");
  Select(0, 4);
  Choose(CmdCut);
  EXPECT_EQ(Text(), "two");
  EXPECT_EQ(GetClipboardText().value_or(""), "one ");
  Choose(CmdSelectAll);
  EXPECT_EQ(Selection(), std::make_pair(0, 3));
  Choose(CmdCopy);
  EXPECT_EQ(GetClipboardText().value_or(""), "two");
  Select(3, 3);
  Choose(CmdPaste);
  EXPECT_EQ(Text(), "twotwo");
  Choose(CmdUndo);
  EXPECT_EQ(Text(), "two");
  // Delete in the menu removes a selection only.
  Select(1, 1);
  Choose(CmdDelete);
  EXPECT_EQ(Text(), "two");
  Select(0, 1);
  Choose(CmdDelete);
  EXPECT_EQ(Text(), "wo");
}

// The window is restored between the three ways of closing, so each IsIconic check proves its own
// step and not the one before.
TEST_F(EditorWindowTest, ExitCloseBoxAndAltF4OnlyMinimize) {
  Choose(CmdExit);
  EXPECT_TRUE(IsIconic(EditorWindow));
  EXPECT_TRUE(IsWindow(EditorWindow));
  ShowWindow(EditorWindow, SW_RESTORE);
  SendMessage(EditorWindow, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsIconic(EditorWindow));
  ShowWindow(EditorWindow, SW_RESTORE);
  // The Alt+F4 events carry no window, so the focus is put back on the edit control before they
  // are sent.
  SetFocus(EditControl);
  Press(VK_F4, Mod::Alt);
  EXPECT_TRUE(IsIconic(EditorWindow));
  EXPECT_TRUE(IsWindow(EditControl));
}

TEST_F(EditorWindowTest, HelpOpensTheLanguageReferenceAtItsIndex) {
  Choose(CmdHelp);
  const auto help = RecordedEventsNamed("help");
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].Text("file"), "quilmark.hlp");
  EXPECT_EQ(help[0].Number("code"), static_cast<std::int64_t>(HELP_INDEX));
  SetFocus(EditControl);
  Press(VK_F1);
  // Recorded events add up over the test: one from the menu and one from F1.
  EXPECT_EQ(RecordedEventsNamed("help").size(), 2u);
}

TEST_F(EditorWindowTest, AboutDialogShowsNameIconAndVersionAndGivesTheFocusBack) {
  const DialogTemplate* about = FindDialogResource("about");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->caption, "About Quilmark");
  EXPECT_EQ(about->cx, 181);
  EXPECT_EQ(about->cy, 153);
  // An ASSERT, since the lines below index the items up to 3.
  ASSERT_EQ(about->items.size(), 4u);
  EXPECT_EQ(about->items[1].text, "Quilmark");
  EXPECT_EQ(about->items[2].text, "101");
  EXPECT_EQ(about->items[3].text, "Version 1.0");
  const IconResource* icon = FindIconResource(IconResourceId);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);

  // Choose returns after the dialog has closed, so the checks below see the state it leaves: the
  // editor enabled again and the focus in the edit control.
  Choose(CmdAbout);  // the responder presses the default button
  EXPECT_TRUE(IsWindowEnabled(EditorWindow));
  EXPECT_EQ(GetFocus(), EditControl);
  EXPECT_FALSE(RecordedEventsNamed("dialog").empty());
}

// Calls the procedure directly without a dialog window. TRUE for WM_INITDIALOG lets the dialog
// manager set the initial focus; FALSE means the message was not handled, as for command 5, which
// is neither IDOK nor IDCANCEL.
TEST_F(EditorWindowTest, AboutProcedureEndsOnOkAndCancelOnly) {
  EXPECT_EQ(ABOUTWNDPROC(0, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(ABOUTWNDPROC(0, WM_COMMAND, 5, 0), FALSE);
  EXPECT_EQ(ABOUTWNDPROC(0, WM_SIZE, 0, 0), FALSE);
}

// Adds an open form for scripts to act on. Its Text1 starts with Left at 120, the base for the
// numbers expected in the tests.
class EditorWithFormTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    const designer::Status status = designer::OpenFormText(OneTextBoxForm, Path("Form1.frm").string());
    ASSERT_TRUE(status.ok) << status.message;
    // Typed keys must reach the script, whatever window opening the form left with the focus.
    SetFocus(EditControl);
  }
  // A missing control property reads as "?", so the comparison fails with a visible value.
  std::string Left() const {
    return designer::PropertyAsText(designer::FindByPath("Form1!Text1"), "Left").value_or("?");
  }
};

// One command serves both directions: the run moves Left from 120 to 240, the first choice takes
// it back to 120 and renames the item to Redo, and the second choice restores 240.
TEST_F(EditorWithFormTest, TypedScriptRunsWithF5AndUndoRedoFromTheMenu) {
  Type("Text1.Left = Text1.Left + 120");
  Press(VK_F5);
  EXPECT_EQ(Left(), "240");
  EXPECT_EQ(GetMenuItemText(GetMenu(EditorWindow), CmdUndoScript, MF_BYCOMMAND), "&Undo Script");
  EXPECT_FALSE(Grayed(CmdUndoScript));
  Choose(CmdUndoScript);
  EXPECT_EQ(Left(), "120");
  EXPECT_EQ(GetMenuItemText(GetMenu(EditorWindow), CmdUndoScript, MF_BYCOMMAND), "&Redo Script");
  Choose(CmdUndoScript);
  EXPECT_EQ(Left(), "240");
}

// Press would send a release after a single key-down, so the events are posted one by one. Three
// key-downs add 10 each to 120, giving 150; the release adds nothing.
TEST_F(EditorWithFormTest, HoldingF5RunsOncePerRepeat) {
  SetText("Text1.Left = Text1.Left + 10");
  SetFocus(EditControl);
  KeyEvent(InputKind::KeyDown, VK_F5, KeyRepeatOnce);
  KeyEvent(InputKind::KeyDown, VK_F5, KeyRepeatOnce | KeyWasDown);
  KeyEvent(InputKind::KeyDown, VK_F5, KeyRepeatOnce | KeyWasDown);
  KeyEvent(InputKind::KeyUp, VK_F5, KeyRepeatOnce | KeyWasDown | KeyReleased);
  Pump();
  EXPECT_EQ(Left(), "150");
}

TEST_F(EditorWithFormTest, RefusedWhileTheHostRunsAProgram) {
  SetText("Text1.Left = 1");
  designer::SetRunMode(true);
  Choose(CmdExecuteScript);
  // Run mode is switched off before the checks, so a failing one cannot leave it on.
  designer::SetRunMode(false);
  EXPECT_EQ(Left(), "120");
  const auto boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "Scripts can not be executed while a VB program is running");
  EXPECT_EQ(boxes[0].Text("caption"), "Quilmark");
  // The mask drops the button bits from the style and leaves only the icon to compare.
  EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(EditorWithFormTest, AnErrorPutsTheCaretBehindItsToken) {
  SetText("Text1.Left = 1\r\nText1.Left = 2 +\r\n\r\n");
  Choose(CmdExecuteScript);
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("in line 2"), std::string::npos) << texts[0];
  const int behindPlus = LineStart(1) + static_cast<int>(std::string("Text1.Left = 2 +").size());
  EXPECT_EQ(Selection(), std::make_pair(behindPlus, behindPlus));
}

// The text is filled exactly to the limit by SetText, so the one typed character is the first that
// does not fit. It must be dropped, leaving the length unchanged.
TEST_F(EditorTest, TypingPastTheLimitReportsOutOfSpace) {
  SetText(std::string(ScriptTextLimit, 'a'));
  Select(ScriptTextLimit, ScriptTextLimit);
  Type("b");
  EXPECT_EQ(GetWindowTextLength(EditControl), ScriptTextLimit);
  const auto boxes = RecordedEventsNamed("msgbox");
  // At least one box is required before back() is used; the last one is checked, whatever number
  // was shown.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().Text("text"), "Edit control out of space");
  EXPECT_EQ(static_cast<UINT>(boxes.back().Number("style")) & MB_ICONMASK, MB_ICONSTOP);
}

}  // namespace
}  // namespace editortest
