// The Open and Save As dialogs as a person uses them: a real folder of files
// and subfolders, browsed with keys and clicks through the front end's events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/combobox.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/filedlg.h"
#include "platform/hook.h"
#include "platform/listbox.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Tests the dialogs from inside their own message loop, without a second thread. Run queues the
// first F16 and blocks in the dialog call; the keyboard hook then runs one step for each F16 it
// sees. A step checks what the dialog shows, queues gestures and ends with NextStep, so the
// following step sees the dialog after those gestures were handled. The request and the result
// travel in the fixture's ofn_, file_ and title_, which the tests check once the dialog has
// returned.
constexpr int FileNameField = 1152;
constexpr int FileList = 1120;
constexpr int DirectoryList = 1121;
constexpr int FolderText = 1088;
constexpr int FileTypeList = 1089;
constexpr int DriveList = 1137;

// The dialog runs its own loop, so the test speaks in steps: each F16 that
// reaches the keyboard hook runs the next step, which looks at the dialog and
// posts the events of the next gestures, and an F16 after them. An F16 with no
// step left detaches the front end, so a dialog that failed to end cannot wait forever.
class FileDialogBrowseTest : public FolderTest {
 protected:
  // The base SetUp must come first, since dir_ and Write are used right after it. The files are
  // chosen to tell rules apart: two spellings of the extension, another type, and dot names for a
  // file and a folder.
  void SetUp() override {
    FolderTest::SetUp();
    folder_ = dir_.string();
    Write("a.qmk", "x");
    Write("B.QMK", "x");
    Write("notes.txt", "x");
    Write(".hidden.qmk", "x");
    fs::create_directory(dir_ / "sub");
    fs::create_directory(dir_ / "sub" / "deeper");
    fs::create_directory(dir_ / ".hiddendir");
    Write("sub/inner.qmk", "x");
    std::memset(file_, 0, sizeof file_);
    std::memset(title_, 0, sizeof title_);
    // Pairs of a label and a pattern, each ended by a zero; the literal's own closing zero forms
    // the empty string that ends the list.
    ofn_.lpstrFilter = "Quilmark Files (*.QMK)\0*.qmk\0All Files (*.*)\0*.*\0";
    // Counted from 1, so this is the *.qmk pair.
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    ofn_.lpstrDefExt = "qmk";
    // ofn_ only borrows this pointer, as it does file_ and title_, so folder_ must not be changed
    // while a dialog may use it.
    ofn_.lpstrInitialDir = folder_.c_str();
    current_ = this;
    SetWindowsHookEx(WH_KEYBOARD, StepHook, 0, 0);
  }
  // Run leaves the front end attached, so it is detached here. With current_ cleared, an F16 read
  // later can't reach a fixture that is gone.
  void TearDown() override {
    DetachFrontEnd();
    current_ = nullptr;
    FolderTest::TearDown();
  }

  using Step = std::function<void()>;
  BOOL Open(std::vector<Step> steps, DWORD flags = OFN_CREATEPROMPT | OFN_HIDEREADONLY) {
    return Run(std::move(steps), flags, GetOpenFileName);
  }
  BOOL Save(std::vector<Step> steps, DWORD flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY) {
    return Run(std::move(steps), flags, GetSaveFileName);
  }
  // The first F16 has to be queued before the dialog call, because that call returns only when the
  // dialog has ended. The count afterwards catches a dialog that closed too early: if it ends
  // during the second of three steps, next_ is 2 and not 3.
  BOOL Run(std::vector<Step> steps, DWORD flags, BOOL (*dialog)(OPENFILENAME*)) {
    steps_ = std::move(steps);
    next_ = 0;
    ofn_.Flags = flags;
    AttachFrontEnd();
    NextStep();
    const BOOL result = dialog(&ofn_);
    EXPECT_EQ(next_, steps_.size()) << "every step ran";
    return result;
  }
  static LRESULT StepHook(int code, WPARAM key, LPARAM data) {
    // Zero lets every other key go on to the dialog; the returns of 1 below keep F16 itself from
    // reaching it.
    if (code != HC_ACTION || key != static_cast<WPARAM>(VK_F16)) return 0;
    // Press sends a down and an up, and both pass through the hook. Bit 31 is set for the up, so
    // without this test one F16 would run two steps.
    if ((static_cast<std::uint64_t>(data) & 0x80000000u) != 0) return 1;  // its release
    FileDialogBrowseTest* t = current_;
    if (t == nullptr || t->next_ >= t->steps_.size()) {
      DetachFrontEnd();
      return 1;
    }
    // next_ moves on before the step's body runs, so a step counts as run from the moment it
    // starts.
    t->steps_[t->next_++]();
    return 1;
  }

  // Gestures, as the page sends them.
  static void NextStep() { Press(VK_F16); }
  // The up carries 0xC0000001: bit 31 for a release, bit 30 for a key that was down before, and a
  // repeat count of 1. StepHook relies on bit 31.
  static void Press(int vk) {
    InputEvent e;
    e.kind = InputKind::KeyDown;
    e.virtualKey = vk;
    PostInputEvent(e);
    e.kind = InputKind::KeyUp;
    e.keyData = 0xC0000001u;
    PostInputEvent(e);
  }
  static void Type(const std::string& text) {
    for (char c : text) {
      InputEvent e;
      e.kind = InputKind::Char;
      // Without the cast, a byte above 127 could turn into a negative number where char is signed.
      e.character = static_cast<unsigned char>(c);
      PostInputEvent(e);
    }
  }
  static void Mouse(InputKind kind, HWND hwnd, int x, int y) {
    InputEvent e;
    e.kind = kind;
    e.hwnd = hwnd;
    e.x = x;
    e.y = y;
    PostInputEvent(e);
  }
  static void Click(HWND hwnd, int x, int y) {
    Mouse(InputKind::MouseDown, hwnd, x, y);
    Mouse(InputKind::MouseUp, hwnd, x, y);
  }
  // Queues five events: down, up, down, up, and only then the double click.
  static void DoubleClick(HWND hwnd, int x, int y) {
    Click(hwnd, x, y);
    Click(hwnd, x, y);
    Mouse(InputKind::MouseDoubleClick, hwnd, x, y);
  }
  // Aims at the middle of a row, away from its edges: if rows were 16 high, row 1 would give 16 +
  // 8 = 24.
  static int RowY(int row) { return row * ListItemHeight + ListItemHeight / 2; }  // with the top row first

  // What the dialog shows.
  static HWND Dialog() { return GetActiveWindow(); }
  // Looks in whatever window is active, so a step must have any message box answered before it
  // asks for the dialog's controls.
  static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
  static std::string TextOf(int id) { return GetWindowTextString(Item(id)); }
  static std::vector<std::string> Rows(int id) {
    std::vector<std::string> rows;
    const HWND list = Item(id);
    // Combo boxes and list boxes answer different messages for the same questions, so a new combo
    // id has to be added here.
    const bool combo = id == FileTypeList || id == DriveList;
    const LRESULT n = SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char buffer[1024] = {};
      const auto row = static_cast<WPARAM>(i);
      // Longer rows are left out, so that the copied text and its closing zero stay within the
      // 1024 bytes.
      if (SendMessage(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, row, 0) >= 1023) continue;
      SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, row, reinterpret_cast<LPARAM>(buffer));
      rows.emplace_back(buffer);
    }
    return rows;
  }
  // The row of the Directories list that names a folder (its text without the indent).
  static int DirectoryRow(const std::string& name) {
    // The first match from the top wins, so a parent folder of the same name would be found before
    // a subfolder. The result is -1 when no row matches.
    const std::vector<std::string> rows = Rows(DirectoryList);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::size_t first = rows[i].find_first_not_of(' ');
      if (first != std::string::npos && rows[i].substr(first) == name) return static_cast<int>(i);
    }
    return -1;
  }
  // Shows the row at the list's top and double-clicks it there.
  static void DoubleClickRow(int id, int row) {
    SendMessage(Item(id), LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    // The list may not be able to scroll the row to its top, for instance when all rows already
    // fit, so the real top row is asked for. With row 2 and top 0 the click goes to the third
    // visible row.
    const int top = static_cast<int>(SendMessage(Item(id), LB_GETTOPINDEX, 0, 0));
    DoubleClick(Item(id), 10, RowY(row - top));
  }
  // Sends the list box message, so it is for the file and directory lists, not for the two combo
  // boxes.
  static int Selected(int id) { return static_cast<int>(SendMessage(Item(id), LB_GETCURSEL, 0, 0)); }

  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  // The hook is a plain function with no argument for a fixture, so it finds the running test
  // here. That allows one test at a time.
  static inline FileDialogBrowseTest* current_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::string folder_;
  char file_[260];
  char title_[512];
  OPENFILENAME ofn_;
};

TEST_F(FileDialogBrowseTest, ListsTheFolderAndADoubleClickedFolderThenAFileFromTheList) {
  const BOOL chosen = Open({
      [&] {
        EXPECT_EQ(GetWindowTextString(Dialog()), "Open");
        EXPECT_EQ(TextOf(FolderText), folder_);
        EXPECT_EQ(TextOf(FileNameField), "*.qmk") << "no initial name: the filter's pattern";
        EXPECT_EQ(Rows(FileList), (std::vector<std::string>{"a.qmk", "B.QMK"}))
            << "the pattern ignores case; hidden files and other types are left out";
        EXPECT_EQ(Rows(FileTypeList),
                  (std::vector<std::string>{"Quilmark Files (*.QMK)", "All Files (*.*)"}));
        EXPECT_EQ(TextOf(FileTypeList), "Quilmark Files (*.QMK)");
        ASSERT_FALSE(Rows(DriveList).empty());
        EXPECT_EQ(Rows(DriveList)[0], "/");
        // The root, each parent down to the folder (selected), then its subfolders one step in.
        const std::vector<std::string> dirs = Rows(DirectoryList);
        // For a folder /tmp/x the rows are "/", "tmp" and "x", so own is 2. One visible subfolder
        // makes 4 rows, own + 2, and "sub" is indented by (2 + 1) * 2 = 6 spaces. The hidden
        // folder would make it 5.
        const int own = DirectoryRow(dir_.filename().string());
        ASSERT_GE(own, 1);
        EXPECT_EQ(dirs[0], "/");
        EXPECT_EQ(Selected(DirectoryList), own);
        ASSERT_EQ(dirs.size(), static_cast<std::size_t>(own) + 2) << "one visible subfolder";
        EXPECT_EQ(dirs.back(), std::string(static_cast<std::size_t>(own + 1) * 2, ' ') + "sub");
        EXPECT_EQ(GetFocus(), Item(FileNameField));
        DoubleClickRow(DirectoryList, DirectoryRow("sub"));
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), In("sub"));
        EXPECT_EQ(Rows(FileList), std::vector<std::string>{"inner.qmk"});
        // This folder lies inside sub, so it is listed only once sub has been entered.
        EXPECT_GE(DirectoryRow("deeper"), 0);
        EXPECT_EQ(TextOf(FileNameField), "*.qmk");
        Click(Item(FileList), 10, RowY(0));
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FileNameField), "inner.qmk") << "a file picked in the list is the name";
        Press(VK_RETURN);
        // If Enter ends the dialog, this F16 finds no loop of the dialog to read it. If it does
        // not, the hook has no step left and lets the dialog go.
        NextStep();
      },
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), In("sub/inner.qmk"));
  EXPECT_STREQ(title_, "inner.qmk");
}

TEST_F(FileDialogBrowseTest, TypedPatternsFilterTypedFoldersAreEnteredAndATypedNameIsChosen) {
  const BOOL chosen = Open({
      [&] {
        // The field starts with "*.qmk"; the exact "*.txt" checked in the next step shows that
        // typing replaced it.
        Type("*.txt");
        Press(VK_RETURN);
        NextStep();
      },
      [&] {
        EXPECT_EQ(Rows(FileList), std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(TextOf(FileNameField), "*.txt");
        EXPECT_EQ(TextOf(FolderText), folder_);
        Type("sub");  // the field's text is selected after Enter: typing replaces it
        Press(VK_RETURN);
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), In("sub"));
        // sub holds only inner.qmk and a folder, so an empty list means *.txt was carried over
        // into it.
        EXPECT_TRUE(Rows(FileList).empty()) << "the typed pattern still holds";
        EXPECT_EQ(TextOf(FileNameField), "*.txt");
        Type("../nowhere/*.qmk");
        // Both Enters are queued at once: the first brings up the message box, the second is read
        // by that box.
        Press(VK_RETURN);
        Press(VK_RETURN);  // the message's OK
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), In("sub")) << "a pattern in a missing folder moves nowhere";
        Type("..");
        Press(VK_RETURN);
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), folder_);
        // No file has this bare name; "qmk" comes from lpstrDefExt, although the pattern in force
        // is *.txt.
        Type("sub/inner");
        Press(VK_RETURN);
        NextStep();
      },
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), In("sub/inner.qmk"))
      << "taken in the folder shown, with the default extension";
  std::vector<Event> boxes = RecordedEventsNamed("msgbox");
  // Exactly one box: entering folders by name and filtering by pattern must not raise a message.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"),
            "../nowhere/*.qmk\nPath does not exist.\nPlease verify the correct path was given.");
}

TEST_F(FileDialogBrowseTest, TheListOfTypesChangesTheFilesShownAndKeysWalkTheFileList) {
  const BOOL chosen = Open({
      [&] {
        Click(Item(FileTypeList), 10, 5);
        NextStep();
      },
      [&] {
        EXPECT_EQ(SendMessage(Item(FileTypeList), CB_GETDROPPEDSTATE, 0, 0), TRUE);
        RECT client;
        GetClientRect(Item(FileTypeList), &client);
        // The dropped rows lie below the closed box, so their positions start at the bottom of its
        // client area. Row 1 is "All Files".
        Click(Item(FileTypeList), 10, client.bottom + RowY(1));
        NextStep();
      },
      [&] {
        EXPECT_EQ(SendMessage(Item(FileTypeList), CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_EQ(TextOf(FileTypeList), "All Files (*.*)");
        EXPECT_EQ(TextOf(FileNameField), "*.*");
        // The order ignores case as well: by byte values "B.QMK" would come before "a.qmk".
        EXPECT_EQ(Rows(FileList), (std::vector<std::string>{"a.qmk", "B.QMK", "notes.txt"}));
        // The clicks were on the list of types, so the focus is put back to give Tab a known
        // start.
        SetFocus(Item(FileNameField));
        Press(VK_TAB);  // the field's next stop is the file list
        Press(VK_END);
        NextStep();
      },
      [&] {
        EXPECT_EQ(GetFocus(), Item(FileList));
        // Moving the selection by key fills in the name just as a click does.
        EXPECT_EQ(TextOf(FileNameField), "notes.txt");
        Press(VK_HOME);
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FileNameField), "a.qmk");
        Type("b");  // the first letter jumps
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FileNameField), "B.QMK");
        Press(VK_RETURN);
        NextStep();
      },
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), In("B.QMK"));
}

// The home folder is the second drive: a test's own, so the rows are known.
class HomeDriveTest : public FileDialogBrowseTest {
 protected:
  // HOME is changed before any dialog opens, so its list of drives is built from the test's
  // folder. The old value is copied, because the pointer from getenv may not outlive setenv.
  void SetUp() override {
    FileDialogBrowseTest::SetUp();
    const char* home = std::getenv("HOME");
    hadHome_ = home != nullptr;
    if (hadHome_) savedHome_ = home;
    fs::create_directory(dir_ / "home");
    Write("home/mine.qmk", "x");
    setenv("HOME", In("home").c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so later tests would see a value left behind.
    // A HOME that was not set is removed again rather than set to an empty text.
    if (hadHome_) {
      setenv("HOME", savedHome_.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    FileDialogBrowseTest::TearDown();
  }
  // Opens the list of drives and clicks a row of it.
  static void PickDrive(int row) {
    // Both clicks are queued before the dialog handles the first one, and the second is aimed
    // below the box, where the first will have opened the list.
    Click(Item(DriveList), 10, 5);
    RECT client;
    GetClientRect(Item(DriveList), &client);
    Click(Item(DriveList), 10, client.bottom + RowY(row));
  }
  bool hadHome_ = false;
  std::string savedHome_;
};

TEST_F(HomeDriveTest, EnterOnTheDirectoriesListGoesThereAndTheDrivesGoToHomeAndTheRoot) {
  const std::string parent = dir_.parent_path().string();
  const BOOL chosen = Open({
      [&] {
        // Two Tabs lead from the name field past the file list to the directories, where the
        // current folder is selected; Up then reaches the row above it, its parent.
        Press(VK_TAB);
        Press(VK_TAB);
        Press(VK_UP);  // the folder's parent
        Press(VK_RETURN);
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), parent);
        EXPECT_GE(DirectoryRow(dir_.filename().string()), 0) << "the folder is one of its subfolders";
        EXPECT_EQ(GetFocus(), Item(DirectoryList));
        EXPECT_EQ(Rows(DriveList), (std::vector<std::string>{"/", In("home")}));
        EXPECT_EQ(TextOf(DriveList), "/");
        PickDrive(1);
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), In("home"));
        EXPECT_EQ(TextOf(DriveList), In("home"));
        EXPECT_EQ(Rows(FileList), std::vector<std::string>{"mine.qmk"});
        PickDrive(0);
        NextStep();
      },
      [&] {
        EXPECT_EQ(TextOf(FolderText), "/");
        EXPECT_EQ(TextOf(DriveList), "/");
        // The root is the first row, and as the current folder it is also the selected one.
        EXPECT_EQ(Selected(DirectoryList), 0);
        Press(VK_ESCAPE);
        NextStep();
      },
  });
  EXPECT_FALSE(chosen);
  // A cancelled dialog leaves the caller's buffer as empty as SetUp made it.
  EXPECT_STREQ(file_, "");
  EXPECT_TRUE(RecordedEventsNamed("filedialog").back().Has("cancelled"));
}

TEST_F(FileDialogBrowseTest, SaveAsStillAsksBeforeReplacingAFilePickedFromTheList) {
  const BOOL chosen = Save({
      [&] {
        EXPECT_EQ(GetWindowTextString(Dialog()), "Save As");
        // The double click chooses an existing file, so the question about replacing it comes up
        // and takes the "n" queued next.
        DoubleClickRow(FileList, 0);  // a.qmk
        Type("n");                    // No: back to the dialog
        NextStep();
      },
      [&] {
        EXPECT_EQ(GetWindowTextString(Dialog()), "Save As");
        EXPECT_EQ(TextOf(FileNameField), "a.qmk");
        // Typing replaces "a.qmk", and the default extension makes the name fresh.qmk. No such
        // file exists, so the count of boxes below stays at one.
        Type("fresh");
        Press(VK_RETURN);
        NextStep();
      },
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), In("fresh.qmk"));
  std::vector<Event> boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), In("a.qmk") + " already exists. Replace it?");
}

TEST_F(FileDialogBrowseTest, AFilePickedFromTheListThatDoesNotFitTheBufferIsNeverCut) {
  // With a folder /t, the path /t/a.qmk has 8 characters and needs 9 bytes with its zero, while
  // nMaxFile becomes 7.
  ofn_.nMaxFile = static_cast<DWORD>(In("a.qm").size());  // one byte short of the path and its zero
  const BOOL chosen = Open({
      [&] {
        DoubleClickRow(FileList, 0);
        NextStep();
      },
  });
  EXPECT_FALSE(chosen);
  // The buffer stays empty instead of holding the start of a path, which could name a different
  // file.
  EXPECT_EQ(std::string(file_), "");
  EXPECT_EQ(RecordedEventsNamed("filedialog").back().Text("error"), "buffer too small");
}

TEST_F(FileDialogBrowseTest, TheInitialFileShowsAsItsNameInItsFolder) {
  // Without an initial folder, the full path in file_ is what decides the folder shown.
  ofn_.lpstrInitialDir = nullptr;
  std::strcpy(file_, In("sub/inner.qmk").c_str());
  const BOOL chosen = Open({
      [&] {
        EXPECT_EQ(TextOf(FolderText), In("sub"));
        EXPECT_EQ(TextOf(FileNameField), "inner.qmk");
        // Enter with nothing changed must give back the same full path, joined again from the
        // folder and the name.
        Press(VK_RETURN);
        NextStep();
      },
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(file_), In("sub/inner.qmk"));
}

}  // namespace
