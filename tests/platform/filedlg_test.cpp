// The Open and Save dialogs, answered by the responder.
#include "platform/filedlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/display.h"
#include "platform/events.h"
#include "platform/hook.h"
#include "platform/responder.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// The structure points into the fixture's own buffers, so results can be read from file_ and
// title_. A test changes just the fields it is about before it calls a dialog.
class FileDialogTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("qm-filedlg-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The file buffer is input as well as output: what it holds at the call is the initial name,
    // so it has to start out as an empty string.
    std::memset(file_, 0, sizeof file_);
    std::memset(title_, 0, sizeof title_);
    // The filter is a list of label and pattern pairs, each string ended by a zero byte and the
    // list by an empty string. The literal's own terminator supplies that last zero. The index
    // below counts pairs from 1.
    ofn_.lpstrFilter = "Quilmark Files (*.QMK)\0*.qmk\0All Files (*.*)\0*.*\0";
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    ofn_.lpstrDefExt = "qmk";
  }
  void TearDown() override {
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }
  // The temporary stream closes at the end of the statement, so the file exists on disk when this
  // returns.
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  Event LastFileDialog() {
    auto events = RecordedEventsNamed("filedialog");
    // Calling back() on an empty vector is undefined, so a default event stands in when no dialog
    // was recorded.
    return events.empty() ? Event{} : events.back();
  }

  fs::path dir_;
  char file_[260];
  char title_[512];
  OPENFILENAME ofn_;
};

TEST_F(FileDialogTest, ChosenNameGetsTheDefaultExtensionAndFillsTheBuffers) {
  struct Case {
    const char* typed;
    const char* path;  // relative to the test directory
    const char* title;
    int extension;  // offset of the extension within the title; -1: none
  };
  // The default extension is added only to a name without a dot, and even a trailing dot counts as
  // one. The extension begins after the last dot, so "a.b.c" has offset 4. The last row also shows
  // that the path is normalized before it is returned.
  const Case cases[] = {
      {"script", "script.qmk", "script.qmk", 7},
      {"notes.txt", "notes.txt", "notes.txt", 6},
      {"a.b.c", "a.b.c", "a.b.c", 4},
      {"ends.", "ends.", "ends.", -2},  // a trailing dot: extension offset 0
      {"sub/../flat", "flat.qmk", "flat.qmk", 5},
  };
  for (const auto& c : cases) {
    ofn_.Flags = OFN_HIDEREADONLY;
    // The answer has to be queued before the call, because the dialog takes it while the call is
    // running.
    ResponderPushPath(In(c.typed));
    ASSERT_TRUE(GetSaveFileName(&ofn_)) << c.typed;
    std::string expected = In(c.path);
    EXPECT_EQ(std::string(file_), expected);
    EXPECT_EQ(std::string(title_), c.title);
    // The title is the tail of the path, so its offset is the path's length less the title's.
    EXPECT_EQ(ofn_.nFileOffset, expected.size() - std::strlen(c.title));
    if (c.extension >= 0) {
      EXPECT_EQ(ofn_.nFileExtension, ofn_.nFileOffset + c.extension) << c.typed;
    } else {
      EXPECT_EQ(ofn_.nFileExtension, 0) << c.typed;
    }
    EXPECT_EQ(LastFileDialog().Text("path"), expected);
    EXPECT_EQ(LastFileDialog().Text("kind"), "save");
  }
}

TEST_F(FileDialogTest, WithoutDefaultExtensionTheNameStaysAndPointsAtItsEnd) {
  ofn_.lpstrDefExt = nullptr;
  ResponderPushPath(In("plain"));
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(std::string(file_), In("plain"));
  // With nothing to append and no dot, the offset points at the terminating zero, so reading from
  // there gives an empty string. A trailing dot gives 0 instead.
  EXPECT_EQ(ofn_.nFileExtension, std::strlen(file_));
}

TEST_F(FileDialogTest, RelativeNameIsTakenInTheInitialFilesDirectory) {
  // The initial name supplies the folder for the relative answer "new", which then gets the
  // default extension as well.
  std::strcpy(file_, In("old.qmk").c_str());
  ResponderPushPath("new");
  ASSERT_TRUE(GetSaveFileName(&ofn_));
  EXPECT_EQ(std::string(file_), In("new.qmk"));
  // The event keeps the name the buffer held on entry, although the result has overwritten it by
  // now.
  EXPECT_EQ(LastFileDialog().Text("initial"), In("old.qmk"));
}

TEST_F(FileDialogTest, CancelOrNothingScriptedReturnsFalseAndLeavesTheBuffers) {
  std::strcpy(file_, "kept");
  ResponderPushCancel();
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  EXPECT_TRUE(LastFileDialog().Has("cancelled"));
  // The first call used up the queued cancel. An empty queue has the same effect, so a dialog
  // without an answer ends instead of waiting.
  EXPECT_FALSE(GetSaveFileName(&ofn_)) << "nothing queued";
  EXPECT_STREQ(file_, "kept");
  EXPECT_STREQ(title_, "");
  EXPECT_EQ(LastFileDialog().Text("title"), "Save As");
}

TEST_F(FileDialogTest, CreatePromptForAMissingFile) {
  ofn_.Flags = OFN_CREATEPROMPT | OFN_HIDEREADONLY;
  // The path answers the dialog and IDYES the question that follows it. The question is about the
  // completed name, "fresh.qmk".
  ResponderPushPath(In("fresh"));
  ResponderPushAnswer(IDYES);
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(std::string(file_), In("fresh.qmk"));
  auto boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), In("fresh.qmk") + " does not exist. Create the file?");
  EXPECT_EQ(boxes[0].Text("caption"), "Open");

  ResponderPushPath(In("fresh"));
  ResponderPushAnswer(IDNO);
  // The successful call above left its path in the buffer; without clearing it, the check for an
  // empty string below would fail.
  std::memset(file_, 0, sizeof file_);
  EXPECT_FALSE(GetOpenFileName(&ofn_)) << "No goes back to the dialog, which the responder cancels";
  EXPECT_STREQ(file_, "");

  Touch("there.qmk");
  ResponderPushPath(In("there"));
  ClearRecordedEvents();
  EXPECT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty()) << "an existing file is not asked about";
}

TEST_F(FileDialogTest, FileMustExistRefusesAMissingFile) {
  ofn_.Flags = OFN_FILEMUSTEXIST;
  ResponderPushPath(In("absent.qmk"));
  // The message box sends the user back to the dialog, and as no second path is queued, the dialog
  // is cancelled and the call returns false.
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  auto boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].Text("text").find("File not found"), std::string::npos);
}

TEST_F(FileDialogTest, OverwritePromptForAnExistingFile) {
  Touch("old.qmk");
  ofn_.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  ResponderPushPath(In("old"));
  ResponderPushAnswer(IDNO);
  EXPECT_FALSE(GetSaveFileName(&ofn_));
  ResponderPushPath(In("old"));
  ResponderPushAnswer(IDYES);
  EXPECT_TRUE(GetSaveFileName(&ofn_));
  auto boxes = RecordedEventsNamed("msgbox");
  // Events add up over both calls, so there is one box for the No and one for the Yes, and index 1
  // is the second.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text("text"), In("old.qmk") + " already exists. Replace it?");
  ClearRecordedEvents();
  ResponderPushPath(In("new"));
  EXPECT_TRUE(GetSaveFileName(&ofn_));
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty()) << "a new name is not asked about";
}

TEST_F(FileDialogTest, DirectoriesAndPatternsAreNotFiles) {
  // The folder's name already has the extension, so the completed name matches it exactly and only
  // its being a directory rules it out.
  fs::create_directories(dir_ / "folder.qmk");
  for (std::string typed : {In("folder.qmk"), In("*.qmk"), std::string()}) {
    ResponderPushPath(typed);
    EXPECT_FALSE(GetSaveFileName(&ofn_)) << typed;
  }
}

TEST_F(FileDialogTest, APathThatDoesNotFitIsNeverCut) {
  char small[12] = "keep";
  ofn_.lpstrFile = small;
  ofn_.nMaxFile = sizeof small;
  // The file name alone has 16 characters, more than the 12 bytes of the buffer, whatever folder
  // comes before it.
  ResponderPushPath(In("long-enough-name"));
  EXPECT_FALSE(GetSaveFileName(&ofn_));
  EXPECT_STREQ(small, "keep");
  EXPECT_EQ(LastFileDialog().Text("error"), "buffer too small");

  ofn_.lpstrFile = file_;
  ofn_.nMaxFile = sizeof file_;
  // "name.qmk" needs nine bytes with its terminator. The path itself fits, so this shows that both
  // sizes are checked before either buffer is written.
  char tinyTitle[4] = "";
  ofn_.lpstrFileTitle = tinyTitle;
  ofn_.nMaxFileTitle = sizeof tinyTitle;
  ResponderPushPath(In("name"));
  EXPECT_FALSE(GetSaveFileName(&ofn_));
  EXPECT_STREQ(file_, "") << "nothing is written when the title does not fit";
}

TEST_F(FileDialogTest, TitleAndSelectedFilterAreRecorded) {
  ofn_.lpstrTitle = "Pick one";
  ResponderPushCancel();
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  EXPECT_EQ(LastFileDialog().Text("title"), "Pick one");
  EXPECT_EQ(LastFileDialog().Text("kind"), "open");
  // The event holds the pattern of the selected pair, not its label.
  EXPECT_EQ(LastFileDialog().Text("filter"), "*.qmk");
  ofn_.nFilterIndex = 2;
  ResponderPushCancel();
  GetOpenFileName(&ofn_);
  EXPECT_EQ(LastFileDialog().Text("filter"), "*.*");
  ofn_.nFilterIndex = 3;
  ResponderPushCancel();
  GetOpenFileName(&ofn_);
  EXPECT_FALSE(LastFileDialog().Has("filter")) << "an index beyond the pairs selects none";
}

// With a front end, the name is typed into a small dialog. A last F12 detaches
// the front end from a hook, so a dialog that failed to end cannot wait forever.
LRESULT DetachOnF12(int code, WPARAM key, LPARAM) {
  if (code == HC_ACTION && key == static_cast<WPARAM>(VK_F12)) {
    DetachFrontEnd();
    // A result other than zero keeps the key from going any further; the zero below lets other
    // keys through.
    return 1;
  }
  return 0;
}

class FrontEndFileDialogTest : public FileDialogTest {
 protected:
  void TearDown() override {
    // Detaching here also covers a test that an assertion ended early, so the front end does not
    // stay attached for the next one.
    DetachFrontEnd();
    FileDialogTest::TearDown();
  }
  // Characters are posted without key presses, whereas Press posts a key down and up without a
  // character. Both only queue input, which the dialog reads once it is open.
  static void Type(const std::string& text) {
    for (char c : text) {
      InputEvent e;
      e.kind = InputKind::Char;
      e.character = static_cast<unsigned char>(c);
      PostInputEvent(e);
    }
  }
  static void Press(int vk) {
    InputEvent e;
    e.kind = InputKind::KeyDown;
    e.virtualKey = vk;
    PostInputEvent(e);
    e.kind = InputKind::KeyUp;
    PostInputEvent(e);
  }
};

TEST_F(FrontEndFileDialogTest, TypedNameReplacesTheInitialOneAndEnterAcceptsIt) {
  std::strcpy(file_, In("old.qmk").c_str());
  // The hook has to be in place before the dialog reads its input. F12 is queued last, so it
  // matters only if Enter did not end the dialog.
  SetWindowsHookEx(WH_KEYBOARD, DetachOnF12, 0, 0);
  AttachFrontEnd();
  Type(In("typed"));
  Press(VK_RETURN);
  Press(VK_F12);
  ASSERT_TRUE(GetSaveFileName(&ofn_));
  EXPECT_EQ(std::string(file_), In("typed.qmk"));
  EXPECT_STREQ(title_, "typed.qmk");
  auto dialogs = RecordedEventsNamed("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Text("caption"), "Save As");
  // Enter is recorded as the OK button, the same as if that button had been chosen.
  EXPECT_EQ(dialogs[0].Text("button"), "OK");
  EXPECT_EQ(dialogs[0].Text("text1089"), "Quilmark Files (*.QMK)") << "the selected filter is shown";
}

TEST_F(FrontEndFileDialogTest, EscCancels) {
  SetWindowsHookEx(WH_KEYBOARD, DetachOnF12, 0, 0);
  AttachFrontEnd();
  Press(VK_ESCAPE);
  Press(VK_F12);
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  // Esc leaves the same mark in the event as a cancel queued with the responder.
  EXPECT_TRUE(LastFileDialog().Has("cancelled"));
}

}  // namespace
