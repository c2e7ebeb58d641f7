// A script file dropped on the editor window (from the page) opens as Open
// opens a file, with the same prompt and the same refusal of what it cannot take.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "editor_fixture.h"
#include "platform/responder.h"

namespace {

using namespace editortest;

class DropTest : public EditorTest {
 protected:
  void Drop(const std::string& name, const std::string& bytes, bool complete = true) {
    InputEvent e;
    e.kind = InputKind::DropFile;
    e.hwnd = EditorWindow;
    e.fileName = name;
    e.text = bytes;
    e.fileComplete = complete;
    PostInputEvent(e);
    Pump();
  }
};

TEST_F(DropTest, ADroppedScriptReplacesTheTextUnderItsNameAndSaveAsksWhere) {
  SetText("old");
  Drop("tidy.QMK", "MsgBox \"hi\"\r\n");
  EXPECT_EQ(Text(), "MsgBox \"hi\"\r\n");
  EXPECT_EQ(Caption(), "Quilmark - tidy.QMK");
  EXPECT_EQ(ScriptPath[0], '\0');  // it has no folder here: Save asks for one
  EXPECT_EQ(ScriptModified, 0);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DropTest, AChangedScriptIsOfferedForSavingFirstAndCancelKeepsIt) {
  SetText("mine");
  ScriptModified = 1;
  ResponderPushAnswer(IDCANCEL);
  Drop("other.qmk", "theirs");
  EXPECT_EQ(Text(), "mine");
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], "Save changes made in (Untitled)?");
  ClearRecordedEvents();
  ResponderPushAnswer(IDNO);
  Drop("other.qmk", "theirs");
  EXPECT_EQ(Text(), "theirs");
}

TEST_F(DropTest, WhatOpenWouldRefuseChangesNothing) {
  SetText("kept");
  Drop("form1.frm", "VERSION 2.00\r\n");  // no script: not even a prompt
  EXPECT_EQ(Text(), "kept");
  EXPECT_TRUE(MessageTexts().empty());
  Drop("huge.qmk", std::string(32000, 'x'));
  Drop("huger.qmk", "", false);  // the page sends only the name of what it would not send whole
  EXPECT_EQ(Text(), "kept");
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Could not read file huge.qmk", "Could not read file huger.qmk"}));
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
}

}  // namespace
