// New, Open, Save and Save As with their prompt and dialogs, and the script
// files they read and write.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "editor/editor_fixture.h"
#include "platform/filedlg.h"

namespace editortest {
namespace {

using FileCommandsTest = EditorTest;

// Runs New, Open, Save and Save As on real files in the test's folder and compares the bytes on
// disk with the text, the caption and the messages shown. Answers are queued with the responder
// before the command, in the order its prompts come up: the question about saving changes first,
// then the file dialog. Tests that need a command's result send WM_COMMAND directly, where a
// completed save gives 1 and a cancelled or failed one gives 0. ScriptPath, the caption and
// ScriptModified have to stay in step with what happened to the file.
TEST_F(FileCommandsTest, CtrlSSavesThroughTheSaveDialogAndNamesTheWindow) {
  Type("a = 1\rb = 2");
  EXPECT_EQ(ScriptModified, 1);
  const auto path = Path("first.qmk");
  ResponderPushPath(path.string());
  Press('S', Mod::Ctrl);
  EXPECT_EQ(ReadFileBytes(path), "a = 1\r\nb = 2");
  EXPECT_EQ(Caption(), "Quilmark - first.qmk");
  EXPECT_EQ(ScriptModified, 0);
  // The control keeps a modify flag of its own beside ScriptModified, and a save has to clear
  // both.
  EXPECT_EQ(SendMessage(EditControl, EM_GETMODIFY, 0, 0), 0);
  // A second Save writes to the same file without asking.
  Type("\rc = 3");
  Press('S', Mod::Ctrl);
  EXPECT_EQ(ReadFileBytes(path), "a = 1\r\nb = 2\r\nc = 3");
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty());
}

TEST_F(FileCommandsTest, SaveDialogIsDescribedForScriptFiles) {
  // Cancelling is enough here: the dialog's description stays readable in ScriptFileDialog
  // afterwards, and no file is written.
  ResponderPushCancel();
  EXPECT_EQ(SendMessage(EditorWindow, WM_COMMAND, CmdSaveAs, 0), 0);
  EXPECT_EQ(ScriptFileDialog.hwndOwner, EditorWindow);
  EXPECT_STREQ(ScriptFileDialog.lpstrDefExt, "qmk");
  EXPECT_EQ(ScriptFileDialog.nFilterIndex, 1u);
  EXPECT_EQ(ScriptFileDialog.Flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
  // Two pairs, ended by an empty text.
  static constexpr char expected[] = "Quilmark Files (*.QMK)\0*.qmk\0All Files (*.*)\0*.*\0";
  // The filter contains NUL characters, so both sides are built with an explicit length. sizeof
  // also counts the literal's closing NUL, which is the empty text that ends the list.
  EXPECT_EQ(std::string(ScriptFileDialog.lpstrFilter, sizeof expected),
            std::string(expected, sizeof expected));
  // This compares addresses, not contents: the dialog works on the ScriptPath buffer itself.
  EXPECT_EQ(ScriptFileDialog.lpstrFile, ScriptPath);
  EXPECT_EQ(ScriptFileDialog.nMaxFile, 260u);
  EXPECT_EQ(ScriptFileDialog.nMaxFileTitle, 512u);
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
}

TEST_F(FileCommandsTest, SavingAShorterTextLeavesExactlyTheNewBytes) {
  const auto path = Path("long.qmk");
  // The old file is far longer than the new text, so writing over its start without cutting it
  // would leave a tail of x.
  WriteFileBytes(path, std::string(5000, 'x'));
  ResponderPushPath(path.string());
  ResponderPushAnswer(IDYES);  // the overwrite prompt, if the dialog asks
  SetText("short");
  EXPECT_EQ(SendMessage(EditorWindow, WM_COMMAND, CmdSaveAs, 0), 1);
  EXPECT_EQ(ReadFileBytes(path), "short");
  // No temporary file is left beside it.
  int entries = 0;
  // The iterator does not descend, so whatever lies inside config/ is not counted.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2);  // config/ and long.qmk
}

TEST_F(FileCommandsTest, TextOfTheLimitSavesButDoesNotOpenAgain) {
  const auto path = Path("full.qmk");
  SetText(std::string(ScriptTextLimit, 'k'));
  ResponderPushPath(path.string());
  EXPECT_EQ(SendMessage(EditorWindow, WM_COMMAND, CmdSaveAs, 0), 1);
  EXPECT_EQ(std::filesystem::file_size(path), 32000u);
  // Saving accepts exactly 32000 bytes while opening needs fewer, so the file just written is
  // refused.
  ResponderPushPath(path.string());
  Press('O', Mod::Ctrl);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not read file full.qmk"});
  // A failed Open drops the file name but leaves the text in the control.
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
  EXPECT_EQ(GetWindowTextLength(EditControl), ScriptTextLimit);
}

struct OpenSizeCase {
  std::size_t size;
  bool opens;
};

class OpenSizeTest : public EditorTest, public ::testing::WithParamInterface<OpenSizeCase> {};

TEST_P(OpenSizeTest, FilesBelow32000BytesOpen) {
  const OpenSizeCase c = GetParam();
  const auto path = Path("sized.qmk");
  std::string bytes(c.size, 'a');
  // Larger files begin with a line break, which must survive opening. The size check matters for
  // the empty file, because replace would turn its 0 bytes into 2.
  if (c.size > 2) bytes.replace(0, 2, "\r\n");
  WriteFileBytes(path, bytes);
  SetText("old text");
  ResponderPushPath(path.string());
  Press('O', Mod::Ctrl);
  if (c.opens) {
    EXPECT_EQ(Text(), bytes);
    EXPECT_EQ(Caption(), "Quilmark - sized.qmk");
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(ScriptModified, 0);
    EXPECT_EQ(SendMessage(EditControl, EM_GETMODIFY, 0, 0), 0);
  } else {
    EXPECT_EQ(Text(), "old text");
    EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
    // The rejected path must not linger, or a later Save could write the old text over that file.
    EXPECT_EQ(ScriptPath[0], '\0');
    const auto boxes = RecordedEventsNamed("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text("text"), "Could not read file sized.qmk");
    EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_ICONMASK, MB_ICONEXCLAMATION);
  }
}

// 31999 and 32000 stand on either side of the limit; 0 and 40000 lie well away from it.
INSTANTIATE_TEST_SUITE_P(Sizes, OpenSizeTest,
                         ::testing::Values(OpenSizeCase{0, true}, OpenSizeCase{31999, true},
                                           OpenSizeCase{32000, false}, OpenSizeCase{40000, false}));

TEST_F(FileCommandsTest, OpenKeepsEveryByteOfTheFile) {
  std::string bytes;
  // Zero is left out because it would end the text in the control. The run holds a lone LF (10)
  // and a lone CR (13), so any line-end conversion would show. The counter is an int so that it
  // can reach 256.
  for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
  const auto path = Path("bytes.qmk");
  WriteFileBytes(path, bytes);
  ResponderPushPath(path.string());
  Choose(CmdOpen);
  EXPECT_EQ(Text(), bytes);
  // And writes them back unchanged.
  Choose(CmdSave);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(FileCommandsTest, OpenOfAMissingFileFailsAndCancelKeepsTheTitle) {
  const auto path = Path("saved.qmk");
  SetText("kept");
  ResponderPushPath(path.string());
  ASSERT_EQ(SendMessage(EditorWindow, WM_COMMAND, CmdSave, 0), 1);
  // Cancel comes first, while saved.qmk is still the current file, to show that it changes
  // nothing. The failed read that follows does clear the name.
  ResponderPushCancel();
  Choose(CmdOpen);
  EXPECT_EQ(ScriptFileDialog.Flags, OFN_CREATEPROMPT | OFN_HIDEREADONLY);
  EXPECT_EQ(Caption(), "Quilmark - saved.qmk");
  ResponderPushPath(Path("absent.qmk").string());
  ResponderPushAnswer(IDYES);  // the create prompt
  Choose(CmdOpen);
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u);  // the dialog's create prompt, then the read failure
  EXPECT_EQ(texts[1], "Could not read file absent.qmk");
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
  EXPECT_EQ(Text(), "kept");
}

// Files may grow to a few bytes only while this lives: a write past that is cut short.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Going past the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write fails with an error instead, so this has to come before the limit is lowered.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved_;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without privileges.
    capped.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // The old handler returns only after the limit is lifted, so no write can meet the cap with
    // the default action in force.
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(FileCommandsTest, ShortWriteKeepsTheOldFileWholeAndCountsAsCancel) {
  const auto path = Path("capped.qmk");
  WriteFileBytes(path, "old contents");
  ResponderPushPath(path.string());
  Choose(CmdOpen);
  ASSERT_EQ(Caption(), "Quilmark - capped.qmk");
  // After Open the caret is at the start, so the text becomes "new old contents", 16 bytes against
  // a cap of 4.
  Type("new ");
  ResponderPushAnswer(IDYES);
  {
    // The limit applies to the whole process, so it covers only the one key press and is gone
    // before the checks run.
    FileSizeCap cap(4);
    Press('N', Mod::Ctrl);
  }
  // Writing into the file directly would have destroyed its contents before the failure showed, so
  // a save must finish its new bytes before it replaces the old ones.
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Save changes made in capped.qmk?");
  EXPECT_EQ(texts[1], "Could not write file capped.qmk");
  // The failed save counted as Cancel: New did nothing.
  EXPECT_EQ(Text(), "new old contents");
  EXPECT_EQ(Caption(), "Quilmark - capped.qmk");
  EXPECT_EQ(ScriptModified, 1);
  // Nothing but the file itself is left in its folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2);  // config/ and capped.qmk
}

TEST_F(FileCommandsTest, SaveIntoAMissingFolderFailsWithTheMessage) {
  SetText("text");
  ResponderPushPath(Path("no/such/folder/x.qmk").string());
  EXPECT_EQ(SendMessage(EditorWindow, WM_COMMAND, CmdSaveAs, 0), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not write file x.qmk"});
  // The script keeps the new path and title.
  EXPECT_EQ(Caption(), "Quilmark - x.qmk");
}

TEST_F(FileCommandsTest, APipeIsRefusedWithoutWaiting) {
  const auto path = Path("pipe.qmk");
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here. An
  // Open that waited would hang the test.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  SetText("kept");
  ResponderPushPath(path.string());
  Choose(CmdOpen);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not read file pipe.qmk"});
  EXPECT_EQ(Text(), "kept");
}

// One answer to the question about saving changes, and whether New then empties the script.
struct NewPromptCase {
  const char* name;
  int answer;
  bool pushSavePath;  // Yes on an untitled script opens Save As: answer it with a path, else cancel
  bool emptied;
};

class NewPromptTest : public EditorTest, public ::testing::WithParamInterface<NewPromptCase> {};

TEST_P(NewPromptTest, CtrlNOnAModifiedScript) {
  const NewPromptCase c = GetParam();
  // The text is typed rather than set, because SetText would clear ScriptModified and New would
  // not ask.
  Type("x = 1");
  ResponderPushAnswer(c.answer);
  if (c.answer == IDYES) {
    if (c.pushSavePath) {
      ResponderPushPath(Path("saved.qmk").string());
    } else {
      ResponderPushCancel();
    }
  }
  Press('N', Mod::Ctrl);
  const auto boxes = RecordedEventsNamed("msgbox");
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "Save changes made in (Untitled)?");
  EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_TYPEMASK, MB_YESNOCANCEL);
  EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_ICONMASK, MB_ICONQUESTION);
  EXPECT_EQ(Text(), c.emptied ? "" : "x = 1");
  if (c.emptied) {
    // In the YesSaved case the script was briefly named saved.qmk, so this also shows that New
    // drops the name again.
    EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
    EXPECT_EQ(ScriptModified, 0);
  }
  if (c.pushSavePath) {
    EXPECT_EQ(ReadFileBytes(Path("saved.qmk")), "x = 1");
  }
}

// Only No and a completed save let New go on. Yes followed by a cancelled Save As counts as Cancel
// and keeps the text. The last argument names each case, so the names must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(Answers, NewPromptTest,
                         ::testing::Values(NewPromptCase{"Cancel", IDCANCEL, false, false},
                                           NewPromptCase{"No", IDNO, false, true},
                                           NewPromptCase{"YesSaved", IDYES, true, true},
                                           NewPromptCase{"YesDialogCancelled", IDYES, false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FileCommandsTest, NewWithoutChangesAsksNothing) {
  Press('N', Mod::Ctrl);
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty());
}

TEST_F(FileCommandsTest, OpenOnAModifiedScriptCancelledKeepsTheText) {
  Type("y = 2");
  ResponderPushAnswer(IDCANCEL);
  // This path should stay unused. If Open went on after Cancel, reading the absent file would add
  // a second message and break the check below.
  ResponderPushPath(Path("never.qmk").string());
  Press('O', Mod::Ctrl);
  EXPECT_EQ(Text(), "y = 2");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Save changes made in (Untitled)?"});
}

TEST_F(FileCommandsTest, CtrlAIsSaveAs) {
  SetText("z");
  ResponderPushPath(Path("as.qmk").string());
  Press('A', Mod::Ctrl);
  EXPECT_EQ(ReadFileBytes(Path("as.qmk")), "z");
  // The script already has a path by now, yet Save As must ask again, where Save would reuse
  // as.qmk.
  ResponderPushPath(Path("as2.qmk").string());
  Press('A', Mod::Ctrl);
  EXPECT_EQ(ReadFileBytes(Path("as2.qmk")), "z");
  EXPECT_EQ(Caption(), "Quilmark - as2.qmk");
}

}  // namespace
}  // namespace editortest
