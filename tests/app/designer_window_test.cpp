// The designer's window: its menu's states and commands, and the questions
// about changed forms that leaving it asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/designer_window.h"
#include "designer/designer.h"
#include "platform/profile.h"
#include "platform/responder.h"
#include "support/fixture.h"
#include "support/script_harness.h"

namespace {

namespace fs = std::filesystem;

// Tests the designer's window through the messages a user's actions would send: a popup being
// opened, menu commands and the close box. Each test works on a temporary copy of Layout.frm, and
// comparing that file's bytes with the original shows whether a save took place. Questions are
// answered from a queue, so an answer must be pushed before the call that asks. Exits are counted
// by a callback instead of ending anything.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Global because the window takes a plain function pointer, which can't carry the fixture along.
// SetUp sets it back to zero for each test.
int gExits = 0;
void CountExit() { ++gExits; }

class DesignerWindowTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    dir_ = MakeTempFolder(std::string("quilmark-designer-window-") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::copy_file(fs::path(QM_TEST_DATA) / "app" / "Layout.frm", Form());
    original_ = Slurp(Form());
    ASSERT_TRUE(designer::OpenFiles({Form().string()}).ok);
    gExits = 0;
    window_ = CreateDesignerWindow(&CountExit);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    DestroyDesignerWindow();
    fs::remove_all(dir_);
    QuilmarkTest::TearDown();
  }
  fs::path Form() const { return dir_ / "Layout.frm"; }
  // Makes the form count as changed by running a script against it; the file on disk stays as it
  // was. Layout.frm must be open, with its Command1.
  void Change() {
    ScriptRun r = RunScript("Layout!Command1.Caption = \"Go\"");
    ASSERT_EQ(designer::ChangedForms().size(), 1u);
    (void)r;
  }
  // The state of a command after its popup was opened.
  UINT StateAfterOpening(int position, UINT id) {
    const HMENU popup = GetSubMenu(GetMenu(window_), position);
    // Sends what opening the popup would send, with the menu's position in the low word. The
    // window sets the item states in answer to this, so without it the state read next could be
    // out of date.
    SendMessage(window_, WM_INITMENUPOPUP, popup, MAKELPARAM(position, 0));
    // Zero means the command is enabled, anything else that it is greyed.
    return GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED;
  }

  fs::path dir_;
  std::string original_;
  HWND window_ = 0;
};

TEST_F(DesignerWindowTest, LeavingAsksAboutEachChangedFormAndDoesWhatTheAnswerSays) {
  struct Case {
    const char* what;
    int answer;
    bool mayLeave;
    bool saved;
  };
  const Case cases[] = {
      {"Yes saves", IDYES, true, true},
      {"No leaves the file", IDNO, true, false},
      {"Cancel stays", IDCANCEL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the form is reopened. Without this the Yes case would leave its saved caption to the
    // cases after it.
    std::ofstream(Form(), std::ios::binary) << original_;
    // Drops the forms of the previous case, which may still be changed after No or Cancel.
    designer::ResetDesigner();
    ASSERT_TRUE(designer::OpenFiles({Form().string()}).ok);
    Change();
    ResponderPushAnswer(c.answer);
    EXPECT_EQ(ConfirmLeavingForms(window_), c.mayLeave);
    const std::string bytes = Slurp(Form());
    // Only Yes may alter the file; No and Cancel must leave it byte for byte the same.
    EXPECT_EQ(bytes != original_, c.saved);
    if (c.saved) {
      EXPECT_NE(bytes.find("Caption         =   \"Go\""), std::string::npos);
      EXPECT_TRUE(designer::ChangedForms().empty());
    }
  }
}

TEST_F(DesignerWindowTest, NothingChangedMeansNothingAsked) {
  ResponderPushAnswer(IDCANCEL);  // would keep us here if anything were asked
  EXPECT_TRUE(ConfirmLeavingForms(window_));
}

constexpr int kRunMenu = 2;  // File, Edit, Run

TEST_F(DesignerWindowTest, MenuStatesFollowTheFormsAndTheMode) {
  EXPECT_NE(StateAfterOpening(0, DesignerCmdSaveAll), 0u) << "nothing to save yet";
  EXPECT_EQ(StateAfterOpening(0, DesignerCmdSave), 0u);
  EXPECT_EQ(StateAfterOpening(kRunMenu, DesignerCmdStart), 0u);
  EXPECT_NE(StateAfterOpening(kRunMenu, DesignerCmdEnd), 0u);
  Change();
  EXPECT_EQ(StateAfterOpening(0, DesignerCmdSaveAll), 0u);

  // Starting swaps the two Run commands: Start turns grey and End becomes available, until End
  // brings design mode back.
  SendMessage(window_, WM_COMMAND, DesignerCmdStart, 0);
  EXPECT_EQ(GetWindowTextString(window_), "Quilmark Designer [run]");
  EXPECT_NE(StateAfterOpening(kRunMenu, DesignerCmdStart), 0u);
  EXPECT_EQ(StateAfterOpening(kRunMenu, DesignerCmdEnd), 0u);
  EXPECT_NE(StateAfterOpening(0, DesignerCmdOpen), 0u) << "no project is opened while it runs";
  SendMessage(window_, WM_COMMAND, DesignerCmdEnd, 0);
  EXPECT_EQ(GetWindowTextString(window_), "Quilmark Designer [design]");
}

TEST_F(DesignerWindowTest, SaveAllWritesEveryChangedFormAndExitAndTheCloseBoxLeave) {
  Change();
  SendMessage(window_, WM_COMMAND, DesignerCmdSaveAll, 0);
  EXPECT_NE(Slurp(Form()).find("\"Go\""), std::string::npos);
  EXPECT_TRUE(designer::ChangedForms().empty());

  SendMessage(window_, WM_COMMAND, DesignerCmdExit, 0);
  SendMessage(window_, WM_CLOSE, 0, 0);
  // One exit from the menu command and one from the close box. Both only notify the callback, so
  // the window is still there afterwards.
  EXPECT_EQ(gExits, 2);
  EXPECT_TRUE(IsWindow(window_)) << "the session decides, after its prompts";
}

TEST_F(DesignerWindowTest, CloseProjectAsksFirstAndCancelKeepsTheForms) {
  Change();
  // Cancel leaves the form open and still changed, which is why the second close asks again and
  // needs an answer of its own.
  ResponderPushAnswer(IDCANCEL);
  SendMessage(window_, WM_COMMAND, DesignerCmdClose, 0);
  EXPECT_EQ(designer::FormCount(), 1u);
  ResponderPushAnswer(IDNO);
  SendMessage(window_, WM_COMMAND, DesignerCmdClose, 0);
  EXPECT_EQ(designer::FormCount(), 0u);
  // No closes the project without writing the change.
  EXPECT_EQ(Slurp(Form()), original_);
}

// The desktop's colour: read from quilmark.ini once, where anything that is
// no colour means the classic teal; a choice is kept there for the next start.
TEST_F(DesignerWindowTest, TheDesktopColourIsKeptInTheProfileAndABadOneIsTheDefault) {
  const fs::path config = dir_ / "config";
  fs::create_directories(config);
  SetProfileDirectory(config.string());
  struct Case {
    const char* ini;  // the file's text; nullptr: no file
    const char* shown;
  };
  // Six hex digits are taken with or without the leading # and shown in lower case with it, so
  // 000080 becomes #000080. Five or seven digits, other letters, a colour name and a key in
  // another section all give the default.
  const Case cases[] = {
      {nullptr, "#008080"},
      {"[Quilmark]\r\nDesktop=#C0C0C0\r\n", "#c0c0c0"},
      {"[Quilmark]\r\nDesktop=000080\r\n", "#000080"},
      {"[Quilmark]\r\nDesktop=#12345\r\n", "#008080"},
      {"[Quilmark]\r\nDesktop=#1234567\r\n", "#008080"},
      {"[Quilmark]\r\nDesktop=#GGGGGG\r\n", "#008080"},
      {"[Quilmark]\r\nDesktop=red\r\n", "#008080"},
      {"[Quilmark]\r\nDesktop=\r\n", "#008080"},
      {"[Other]\r\nDesktop=#000000\r\n", "#008080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "(no file)");
    // The colour is read once and then remembered, so the window has to go before each new file is
    // put in place.
    DestroyDesignerWindow();  // forgets what it read
    // Removed every time, so that the case without a file doesn't find one left by an earlier run
    // of the loop.
    fs::remove(config / "quilmark.ini");
    if (c.ini) std::ofstream(config / "quilmark.ini", std::ios::binary) << c.ini;
    window_ = CreateDesignerWindow(&CountExit);
    EXPECT_EQ(DesktopColor(), c.shown);
  }
  // A choice is kept, and read back by the next start; no colour changes nothing.
  EXPECT_TRUE(SetDesktopColor("#800000"));
  // Five digits are refused, and the colour chosen just before stays in force.
  EXPECT_FALSE(SetDesktopColor("#80000"));
  EXPECT_FALSE(SetDesktopColor(""));
  EXPECT_EQ(DesktopColor(), "#800000");
  DestroyDesignerWindow();
  window_ = CreateDesignerWindow(&CountExit);
  EXPECT_EQ(DesktopColor(), "#800000");
  // The file itself is checked too, as the colour read back doesn't show where it was kept.
  EXPECT_NE(Slurp(config / "quilmark.ini").find("Desktop=#800000"), std::string::npos);
  SetProfileDirectory("");
}

}  // namespace
