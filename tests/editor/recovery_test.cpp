// A changed script that the unload could not save is kept in a recovery file
// beside quilmark.ini, and the next start of the editor offers it back.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "editor/recovery.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

// Runs the editor through whole sessions: Load starts one and may offer a recovery file, and
// VBTERMCC ends one and may write it. The settings folder on disk links the sessions, so the tests
// prepare files there before a start and inspect them after an unload.
class RecoveryTest : public EditorTest {
 protected:
  // The offer is made during Load, so each test calls Load itself once its files, answers and
  // profile settings are in place.
  bool LoadOnSetUp() const override { return false; }
  void SetUp() override {
    EditorTest::SetUp();
    SetProfileReadOnly(false);
  }
  void TearDown() override {
    // The read-only switch is set through a free function, not a member of the fixture, so it is
    // cleared here for the tests that follow.
    SetProfileReadOnly(false);
    EditorTest::TearDown();
  }
  fs::path Config() const { return dir_ / "config"; }
  // The names in the settings folder other than quilmark.ini, sorted.
  std::vector<std::string> ConfigFiles() const {
    std::vector<std::string> names;
    // With an error code, a settings folder that doesn't exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Config(), ec)) {
      const std::string n = e.path().filename().string();
      if (n != "quilmark.ini") names.push_back(n);
    }
    // Directory iteration has no fixed order, and the callers compare whole lists or take the
    // first name.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The host unloads the library and loads it again in a new session.
  void Reload() {
    // Program state is dropped but the disk is not touched, so files kept by the last session are
    // there for Load to find.
    ResetLibraryState();
    PlatformReset();
    ResponderClear();
    Load();
  }
  // Accepts the plain form without a number: 10 characters of prefix, 15 of date and time and 4 of
  // extension, 29 in all. The length is tested first, which keeps the fixed positions below inside
  // the string. A name ending in "-2.qmk" is two characters longer and is rejected.
  static bool IsRecoveryName(const std::string& n) {
    // recovered-YYYYMMDD-HHMMSS.qmk
    if (n.size() != std::strlen("recovered-20261221-101112.qmk") || n.rfind("recovered-", 0) != 0)
      return false;
    // Positions 10 to 17 hold the date, 18 the dash and 19 to 24 the time.
    for (std::size_t i = 10; i < 25; ++i)
      if (i == 18 ? n[i] != '-' : (n[i] < '0' || n[i] > '9')) return false;
    return n.substr(25) == ".qmk";
  }
};

// How the save that Yes starts goes.
enum class Save { Fails, Cancelled, Succeeds };

TEST_F(RecoveryTest, UnloadKeepsTheTextOnlyWhenYesDidNotSaveIt) {
  struct Row {
    const char* name;
    bool named;  // the script has a file (in a folder that is gone) instead of being untitled
    int answer;  // to "Save changes made in ...?"
    Save save;
    bool readOnly;  // a batch run's profile
    bool kept;      // a recovery file is written
    std::vector<std::string> messagesBeforeKept;
  };
  const Row rows[] = {
      {"untitled_save_as_fails",
       false,
       IDYES,
       Save::Fails,
       false,
       true,
       {"Save changes made in (Untitled)?", "Could not write file x.qmk"}},
      {"untitled_save_as_cancelled",
       false,
       IDYES,
       Save::Cancelled,
       false,
       true,
       {"Save changes made in (Untitled)?"}},
      {"named_save_fails",
       true,
       IDYES,
       Save::Fails,
       false,
       true,
       {"Save changes made in gone.qmk?", "Could not write file gone.qmk"}},
      {"save_succeeds", false, IDYES, Save::Succeeds, false, false, {"Save changes made in (Untitled)?"}},
      {"no_discards", false, IDNO, Save::Fails, false, false, {"Save changes made in (Untitled)?"}},
      {"batch_run_never_keeps",
       false,
       IDYES,
       Save::Fails,
       true,
       false,
       {"Save changes made in (Untitled)?", "Could not write file x.qmk"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row is a session of its own, so program state and files of the row before are removed
    // before Load.
    ResetLibraryState();
    PlatformReset();
    ResponderClear();
    // This also removes quilmark.ini. The read-only row expects no WindowWidth at all and would
    // otherwise find the 400 written by an earlier row.
    fs::remove_all(Config());
    fs::create_directories(Config());
    fs::remove(Path("x.qmk"));
    Load();
    Type("MsgBox 1\r");
    if (r.named) {
      // The path and title are set directly, since the folder "gone" is never created and the save
      // to it has to fail.
      std::strcpy(ScriptPath, Path("gone/gone.qmk").c_str());
      std::strcpy(ScriptFileTitle, "gone.qmk");
    }
    ResponderPushAnswer(r.answer);
    // Answers are used in order: first the reply to the question, then the path for Save As. A
    // named script saves to its own path and a No saves nothing, so neither gets a second answer.
    if (!r.named && r.answer == IDYES) {
      if (r.save == Save::Fails) ResponderPushPath(Path("missing/x.qmk").string());
      if (r.save == Save::Cancelled) ResponderPushCancel();
      if (r.save == Save::Succeeds) ResponderPushPath(Path("x.qmk").string());
    }
    // Set after Load and cleared right after the unload, so it affects nothing but the unload.
    SetProfileReadOnly(r.readOnly);
    VBTERMCC();
    SetProfileReadOnly(false);

    const std::vector<std::string> files = ConfigFiles();
    std::vector<std::string> messages = MessageTexts();
    if (r.kept) {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(IsRecoveryName(files[0])) << files[0];
      EXPECT_EQ(ReadFileBytes(Config() / files[0]), "MsgBox 1\r\n");
      ASSERT_EQ(messages.size(), r.messagesBeforeKept.size() + 1);
      // A failed Save As has already given the script its new title, so the message says x.qmk; a
      // cancelled one leaves it (Untitled).
      const std::string title = r.named ? "gone.qmk" : (r.save == Save::Fails ? "x.qmk" : "(Untitled)");
      EXPECT_EQ(messages.back(), "Changes made in " + title + " were not saved. They were kept in " +
                                     (Config() / files[0]).string() +
                                     ", which Quilmark offers to open the next time it starts.");
      // The last message holds a name made from the clock and was checked above. Without it the
      // rest can be compared with the row's fixed list.
      messages.pop_back();
    } else {
      // The streamed files[0] is evaluated when the check fails, and then the list has at least
      // one name.
      EXPECT_TRUE(files.empty()) << files[0];
    }
    EXPECT_EQ(messages, r.messagesBeforeKept);
    // The window width is written during the unload, so 400 proves that a failed or cancelled save
    // didn't stop it. The default of -1 shows that a read-only profile was not written.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Quilmark", "WindowWidth", -1, "quilmark.ini")),
              r.readOnly ? -1 : 400);  // the unload went on
  }
}

TEST_F(RecoveryTest, ASecondUnloadInTheSameSecondTakesTheNextNumber) {
  Load();
  Type("one");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Files for this second and the next already exist, so whichever second the unload falls in is taken.
  const std::string first = RecoveryFileName(local);
  std::time_t next = now + 1;
  std::tm later{};
  localtime_r(&next, &later);
  const std::string second = RecoveryFileName(later);
  // The content "older" differs from the typed "one", so an overwritten file would be noticed.
  WriteFileBytes(Config() / first, "older");
  WriteFileBytes(Config() / second, "older");
  ResponderPushAnswer(IDYES);
  ResponderPushCancel();
  VBTERMCC();
  EXPECT_EQ(ReadFileBytes(Config() / first), "older");
  EXPECT_EQ(ReadFileBytes(Config() / second), "older");
  const std::vector<std::string> files = ConfigFiles();
  ASSERT_EQ(files.size(), 3u);
  int numbered = 0;
  // The new name may carry either second, so the file is found by its "-2.qmk" ending and its
  // content. The size test keeps the subtraction from wrapping on short names.
  for (const std::string& f : files)
    if (f.size() > 6 && f.substr(f.size() - 6) == "-2.qmk" && ReadFileBytes(Config() / f) == "one")
      ++numbered;
  EXPECT_EQ(numbered, 1);
}

TEST_F(RecoveryTest, AFolderThatTakesNoFileSaysTheTextIsLost) {
  // The settings folder's place is taken by a plain file.
  WriteFileBytes(Path("blocked"), "");
  // Must come before Load and the unload, so that the whole session uses the blocked path.
  SetProfileDirectory(Path("blocked").string());
  Load();
  Type("abc");
  ResponderPushAnswer(IDYES);
  ResponderPushCancel();
  VBTERMCC();
  const std::vector<std::string> messages = MessageTexts();
  ASSERT_EQ(messages.size(), 2u);
  // The full name depends on the time of the unload, so the message is checked up to "recovered-"
  // here and from the extension on below.
  EXPECT_EQ(messages[1].rfind("Changes made in (Untitled) were not saved and could not be kept in " +
                                  Path("blocked").string() + "/recovered-",
                              0),
            0u)
      << messages[1];
  EXPECT_NE(messages[1].find(".qmk: Not a directory"), std::string::npos) << messages[1];
}

TEST_F(RecoveryTest, TheNewestRecoveryFileIsTheOneByItsNameAlone) {
  struct Row {
    const char* name;
    std::vector<std::string> files;
    const char* newest;  // "" for none
  };
  // Numbers must be compared as numbers and a plain name counts as the first of its second. Simple
  // text order would put "-10" before "-9", and "-3.qmk" before ".qmk", because a dash sorts
  // before a dot.
  const Row rows[] = {
      {"none", {}, ""},
      {"one", {"recovered-20261221-101112.qmk"}, "recovered-20261221-101112.qmk"},
      {"later_day_wins",
       {"recovered-20261220-235959.qmk", "recovered-20261221-000000.qmk", "recovered-20261101-120000.qmk"},
       "recovered-20261221-000000.qmk"},
      {"numbered_in_the_same_second",
       {"recovered-20261221-101112.qmk", "recovered-20261221-101112-3.qmk",
        "recovered-20261221-101112-2.qmk"},
       "recovered-20261221-101112-3.qmk"},
      {"number_ten_after_nine",
       {"recovered-20261221-101112-9.qmk", "recovered-20261221-101112-10.qmk"},
       "recovered-20261221-101112-10.qmk"},
      {"other_names_are_no_recovery_files",
       {"declined-20271221-101112.qmk", "recovered-2026122-101112.qmk", "recovered-20261221-101112.txt",
        "recovered-2026122x-101112.qmk", "recovered-20261221-101112-.qmk", "quilmark.ini",
        "recovered-notes.qmk"},
       ""},
  };
  for (const Row& r : rows) {
    fs::remove_all(Config());
    fs::create_directories(Config());
    // All files get the same content, so nothing but the name can decide.
    for (const std::string& f : r.files) WriteFileBytes(Config() / f, "x");
    const std::string newest = NewestRecoveryFile(Config().string());
    EXPECT_EQ(newest, r.newest[0] == '\0' ? std::string() : (Config() / r.newest).string()) << r.name;
  }
  // A folder named like one is no file to offer.
  fs::remove_all(Config());
  // Creates a folder whose name fits the pattern, so the name alone is not enough to be offered.
  fs::create_directories(Config() / "recovered-20261221-101112.qmk");
  EXPECT_EQ(NewestRecoveryFile(Config().string()), "");
  EXPECT_EQ(NewestRecoveryFile(Path("no-such-folder").string()), "");
}

TEST_F(RecoveryTest, TheFileNameIsTheLocalTimeOfTheUnload) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 0 becomes "01". Single digits are padded
  // with zeros, which keeps the date and time at a fixed width.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(RecoveryFileName(t), "recovered-20260102-030405.qmk");
  EXPECT_EQ(RecoveryDirectory(), Config().string());
}

TEST_F(RecoveryTest, StartUpWithoutARecoveryFileAsksNothing) {
  WriteFileBytes(Config() / "declined-20261221-101112.qmk", "old");
  Load();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Text(), "");
}

TEST_F(RecoveryTest, YesOpensTheNewestAsAChangedUntitledScriptAndRemovesTheFile) {
  WriteFileBytes(Config() / "recovered-20261220-101112.qmk", "older");
  WriteFileBytes(Config() / "recovered-20261221-101112.qmk", "MsgBox \"kept\"\r\n");
  ResponderPushAnswer(IDYES);
  Load();
  const auto boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "A script that was not saved when Quilmark last ended was kept in " +
                                       (Config() / "recovered-20261221-101112.qmk").string() + ". Open it?");
  EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(Text(), "MsgBox \"kept\"\r\n");
  // Both the control's own flag and ScriptModified must be set: the file is removed once opened,
  // so the text now exists in the editor alone and has to be asked about at the next unload.
  EXPECT_NE(SendMessage(EditControl, EM_GETMODIFY, 0, 0), 0);
  EXPECT_NE(ScriptModified, 0);
  // Opened as untitled, the script is not tied to the path of the recovery file.
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
  EXPECT_EQ(ConfigFiles(), std::vector<std::string>{"recovered-20261220-101112.qmk"});
  // The next start offers the one that is left.
  ResponderPushAnswer(IDNO);
  Reload();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("recovered-20261220-101112.qmk"), std::string::npos);
}

TEST_F(RecoveryTest, NoKeepsTheFileUnderAnotherNameAndItIsNotOfferedAgain) {
  WriteFileBytes(Config() / "recovered-20261221-101112.qmk", "text");
  ResponderPushAnswer(IDNO);
  Load();
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(Text(), "");
  // The time in the name is kept and just the prefix changes, which is enough for the next start
  // to pass the file over.
  EXPECT_EQ(ConfigFiles(), std::vector<std::string>{"declined-20261221-101112.qmk"});
  EXPECT_EQ(ReadFileBytes(Config() / "declined-20261221-101112.qmk"), "text");
  Reload();
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(RecoveryTest, AFileThatCannotBeOpenedStaysToBeOfferedAgain) {
  // One character more than a script may hold, so the file is found and offered but can't be
  // opened.
  WriteFileBytes(Config() / "recovered-20261221-101112.qmk", std::string(ScriptTextLimit + 1, 'x'));
  ResponderPushAnswer(IDYES);
  Load();
  const std::vector<std::string> messages = MessageTexts();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Could not read file " + (Config() / "recovered-20261221-101112.qmk").string());
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(ScriptModified, 0);
  // The file is removed after a successful open and not before, so a failed one loses nothing.
  EXPECT_EQ(ConfigFiles(), std::vector<std::string>{"recovered-20261221-101112.qmk"});
}

TEST_F(RecoveryTest, AReadOnlyProfileIsOfferedNothing) {
  WriteFileBytes(Config() / "recovered-20261221-101112.qmk", "text");
  // Set before Load, because the offer is made there; the file stays under its name for a later
  // start.
  SetProfileReadOnly(true);
  Load();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(ConfigFiles(), std::vector<std::string>{"recovered-20261221-101112.qmk"});
}

TEST_F(RecoveryTest, AKeptScriptComesBackAtTheNextStartAndIsAskedAboutAgain) {
  Load();
  Type("For i = 1 To 3\rNext");
  // The expected text is read back from the editor, since the typed "\r" is stored as a line break
  // and not as that one character.
  const std::string typed = Text();
  ResponderPushAnswer(IDYES);
  ResponderPushCancel();
  VBTERMCC();
  ASSERT_EQ(ConfigFiles().size(), 1u);
  ResponderPushAnswer(IDYES);
  Reload();
  EXPECT_EQ(Text(), typed);
  EXPECT_TRUE(ConfigFiles().empty());
  // Drops the offer made at the start, so the list below covers the second unload alone.
  ClearRecordedEvents();
  ResponderPushAnswer(IDNO);
  VBTERMCC();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Save changes made in (Untitled)?"});
}

}  // namespace
}  // namespace editortest
