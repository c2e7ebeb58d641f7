// Disabling the task's windows around a modal dialog, and giving them back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "designer/designer.h"
#include "editor/editor.h"
#include "host/task_windows.h"
#include "platform/platform.h"
#include "platform/responder.h"
#include "resources/resources.h"
#include "script/eval/builtins.h"
#include "script/eval/current_value.h"
#include "script/state.h"
#include "support/fixture.h"

namespace {

constexpr const char* TopClass = "TaskWindowsTestTop";

LRESULT TopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Three top-level windows of the task: the editor (with its edit control), a
// second enabled window, and one that was disabled before the dialog.
class TaskWindowsTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    WNDCLASS wc;
    wc.lpfnWndProc = TopProc;
    wc.lpszClassName = TopClass;
    ASSERT_NE(RegisterClass(&wc), 0);
    editor = CreateWindow(TopClass, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0,
                          nullptr);
    edit = CreateWindow("edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 0, 0, 300, 200, editor,
                        static_cast<HMENU>(EditControlId), 0, nullptr);
    other =
        CreateWindow(TopClass, "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 100, 0, 0, 0, nullptr);
    disabledBefore = CreateWindow(TopClass, "Disabled", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 200, 100, 0,
                                  0, 0, nullptr);
    ASSERT_NE(editor, 0u);
    ASSERT_NE(edit, 0u);
    ASSERT_NE(other, 0u);
    ASSERT_NE(disabledBefore, 0u);
    EnableWindow(disabledBefore, FALSE);
    EditorWindow = editor;
    EditControl = edit;
    // InputBox belongs to the window that started the run.
    EngineState.RunOwner = editor;
    EngineState.RunEditControl = edit;
    SetFocus(other);
  }
  void TearDown() override {
    EditorWindow = 0;
    EditControl = 0;
    QuilmarkTest::TearDown();
  }

  HWND editor = 0, edit = 0, other = 0, disabledBefore = 0;
};

TEST_F(TaskWindowsTest, DisablesEveryEnabledTopLevelWindowAndGivesThemBack) {
  DisableTaskWindows(EditorWindow);
  EXPECT_FALSE(IsWindowEnabled(editor));
  EXPECT_FALSE(IsWindowEnabled(other));
  EXPECT_FALSE(IsWindowEnabled(disabledBefore));

  EnableTaskWindows(EditControl);
  EXPECT_TRUE(IsWindowEnabled(editor));
  EXPECT_TRUE(IsWindowEnabled(other));
  // A window that was disabled before stays disabled: it was never on the list.
  EXPECT_FALSE(IsWindowEnabled(disabledBefore));
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(TaskWindowsTest, ListIsReleasedBetweenPairs) {
  DisableTaskWindows(EditorWindow);
  EnableTaskWindows(EditControl);
  // A window disabled by someone else between two dialogs is not re-enabled by the next pair.
  EnableWindow(other, FALSE);
  DisableTaskWindows(EditorWindow);
  EnableTaskWindows(EditControl);
  EXPECT_TRUE(IsWindowEnabled(editor));
  EXPECT_FALSE(IsWindowEnabled(other));
}

TEST_F(TaskWindowsTest, WindowDestroyedWhileDisabledIsSkipped) {
  DisableTaskWindows(EditorWindow);
  ASSERT_TRUE(DestroyWindow(other));
  EnableTaskWindows(EditControl);
  EXPECT_FALSE(IsWindow(other));
  EXPECT_TRUE(IsWindowEnabled(editor));
  EXPECT_FALSE(IsWindowEnabled(disabledBefore));
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(TaskWindowsTest, DesignerFormsAreAmongTheTasksWindows) {
  constexpr std::string_view form =
      "VERSION 2.00\r\n"
      "Begin Form Form1\r\n"
      "   Caption         =   \"Form1\"\r\n"
      "   ClientHeight    =   3000\r\n"
      "   ClientWidth     =   4000\r\n"
      "End\r\n";
  const designer::Status opened = designer::OpenFormText(form, "tw.frm");
  ASSERT_TRUE(opened.ok) << opened.message;
  const HWND formWindow = FindWindow("ThunderForm", nullptr);
  ASSERT_NE(formWindow, 0u);
  ASSERT_TRUE(IsWindowEnabled(formWindow));
  DisableTaskWindows(EditorWindow);
  EXPECT_FALSE(IsWindowEnabled(formWindow));
  EnableTaskWindows(EditControl);
  EXPECT_TRUE(IsWindowEnabled(formWindow));
}

// The script text must outlive the call: the reader works on it in place.
std::string ScriptBuffer;

TEST_F(TaskWindowsTest, AfterInputBoxEnabledWindowsAreBackAndTheEditHasFocus) {
  RegisterInputBoxDialogResource();
  ScriptBuffer = "(\"Name?\")";
  EngineState.ScriptText = ScriptBuffer.c_str();
  EngineState.ScriptLength = static_cast<std::uint16_t>(ScriptBuffer.size());
  ResponderPushText("Ann");

  EXPECT_EQ(CallInputBox(), KindText);
  EXPECT_EQ(CurrentValue.Text(), "Ann");
  EXPECT_TRUE(IsWindowEnabled(editor));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_FALSE(IsWindowEnabled(disabledBefore));
  EXPECT_EQ(GetFocus(), edit);
  // The dialog itself is gone.
  for (HWND w = GetWindow(editor, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT))
    EXPECT_TRUE(w == editor || w == other || w == disabledBefore) << GetWindowTextString(w);
}

}  // namespace
