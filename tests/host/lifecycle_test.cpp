// Loading and unloading the add-in: the class, the window where quilmark.ini
// puts it, the hook, the save prompt at unload and the placement written back.
#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "script/state.h"

namespace editortest {
namespace {

// Starts and stops the add-in through its entry points and checks what it leaves behind: the
// window's rectangle, the keys in quilmark.ini, the message boxes shown and the keyboard hook. The
// base fixture's automatic load is switched off, so a test can first write ini keys and then call
// Load or Reload itself. VBTERMCC plays the unload: it writes the placement back, and with a
// modified script it asks about saving, so the answers must be queued in the responder before it
// is called. The ini file outlives Reload, which is how one session's placement reaches the next.
class LifecycleTest : public EditorTest {
 protected:
  bool LoadOnSetUp() const override { return false; }
  RECT WindowRect() const {
    RECT r{};
    GetWindowRect(EditorWindow, &r);
    return r;
  }
  // The default lies far from the values expected here, so a key that was never written fails the
  // comparison instead of passing for a real placement.
  int Ini(const char* key) const {
    return static_cast<int>(GetPrivateProfileInt("Quilmark", key, -12345, "quilmark.ini"));
  }
  // The host unloads the library and loads it again in a new session.
  void Reload() {
    // The old state has to go before Load. LibMain on a loaded library just reports success and
    // keeps its window, and it fails while the window class is still registered.
    ResetLibraryState();
    PlatformReset();
    ResponderClear();
    Load();
  }
};

TEST_F(LifecycleTest, WithoutIniTheWindowOpensAt100By100SizedFourHundred) {
  Load();
  EXPECT_EQ(WindowRect(), (RECT{100, 100, 500, 500}));
  EXPECT_EQ(Caption(), "Quilmark - (Untitled)");
  EXPECT_NE(LibraryInstance, 0u);
}

TEST_F(LifecycleTest, PlacementIsWrittenAtUnloadAndReadAtTheNextStart) {
  Load();
  MoveWindow(EditorWindow, 30, 40, 320, 240, TRUE);
  VBTERMCC();
  EXPECT_EQ(Ini("WindowX"), 30);
  EXPECT_EQ(Ini("WindowY"), 40);
  EXPECT_EQ(Ini("WindowWidth"), 320);
  EXPECT_EQ(Ini("WindowHeight"), 240);
  EXPECT_TRUE(std::filesystem::exists(ProfilePath("quilmark.ini")));
  Reload();
  EXPECT_EQ(WindowRect(), (RECT{30, 40, 350, 280}));
}

TEST_F(LifecycleTest, APlacementOffTheDesktopOrTooSmallFallsBackToTheDefaultAndIsFixedAtUnload) {
  struct Case {
    const char* what;
    int x, y, width, height;
    bool kept;
  };
  // Being partly outside is not enough for a refusal. At x = -250 a 320 wide window still shows 70
  // pixels and is kept; at x = -300 it shows 20 and is refused.
  const Case cases[] = {
      {"on the desktop", 30, 40, 320, 240, true},
      {"partly off to the left, caption reachable", -250, 40, 320, 240, true},
      {"off to the right", 1010, 40, 320, 240, false},
      {"off to the left", -300, 40, 320, 240, false},
      {"above the desktop", 30, -5, 320, 240, false},
      {"below the desktop", 30, 760, 320, 240, false},
      {"the size of an icon", 30, 40, 36, 36, false},
      {"too narrow", 30, 40, 119, 240, false},
      {"too low", 30, 40, 320, 79, false},
      {"larger than four desktops", 0, 0, 5000, 240, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePrivateProfileString("Quilmark", "WindowX", std::to_string(c.x).c_str(), "quilmark.ini");
    WritePrivateProfileString("Quilmark", "WindowY", std::to_string(c.y).c_str(), "quilmark.ini");
    WritePrivateProfileString("Quilmark", "WindowWidth", std::to_string(c.width).c_str(), "quilmark.ini");
    WritePrivateProfileString("Quilmark", "WindowHeight", std::to_string(c.height).c_str(), "quilmark.ini");
    Reload();
    // A refused placement loses its size too, not just its position. Kept values turn into edges:
    // 30, 40, 320, 240 gives 30, 40, 350, 280.
    const RECT want = c.kept ? RECT{c.x, c.y, c.x + c.width, c.y + c.height} : RECT{100, 100, 500, 500};
    EXPECT_EQ(WindowRect(), want);
    VBTERMCC();
    EXPECT_EQ(Ini("WindowX"), want.left);
    EXPECT_EQ(Ini("WindowWidth"), want.right - want.left);
  }
}

TEST_F(LifecycleTest, OtherContentOfTheIniFileIsKept) {
  WritePrivateProfileString("Other", "Key", "value", "quilmark.ini");
  Load();
  VBTERMCC();
  char buffer[32] = {};
  GetPrivateProfileString("Other", "Key", "", buffer, sizeof buffer, "quilmark.ini");
  EXPECT_STREQ(buffer, "value");
}

class StoredStateTest : public LifecycleTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoredStateTest, MinimizedOrMaximizedStoresTheNormalRectangle) {
  Load();
  MoveWindow(EditorWindow, 60, 70, 300, 200, TRUE);
  // The window's current rectangle is now that of the minimized or maximized state. Storing it
  // would lose the user's size, so the values expected below are those set by MoveWindow.
  ShowWindow(EditorWindow, GetParam());
  VBTERMCC();
  EXPECT_EQ(Ini("WindowX"), 60);
  EXPECT_EQ(Ini("WindowY"), 70);
  EXPECT_EQ(Ini("WindowWidth"), 300);
  EXPECT_EQ(Ini("WindowHeight"), 200);
}

INSTANTIATE_TEST_SUITE_P(States, StoredStateTest, ::testing::Values(SW_MINIMIZE, SW_SHOWMAXIMIZED));

TEST_F(LifecycleTest, UnmodifiedScriptIsNotPromptedForAtUnload) {
  Load();
  VBTERMCC();
  EXPECT_TRUE(RecordedEventsNamed("msgbox").empty());
}

TEST_F(LifecycleTest, ModifiedScriptAtUnloadYesSavesWithTheSaveDialog) {
  Load();
  Type("keep me");
  ResponderPushAnswer(IDYES);
  ResponderPushPath(Path("kept.qmk").string());
  VBTERMCC();
  const auto boxes = RecordedEventsNamed("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "Save changes made in (Untitled)?");
  // The mask strips the icon and default button bits. Yes and No without Cancel means the prompt
  // offers no way to stop the unload.
  EXPECT_EQ(static_cast<UINT>(boxes[0].Number("style")) & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(ReadFileBytes(Path("kept.qmk")), "keep me");
  EXPECT_EQ(Ini("WindowWidth"), 400);  // the unload went on
}

TEST_F(LifecycleTest, ModifiedScriptAtUnloadNoSavesNothing) {
  Load();
  Type("drop me");
  ResponderPushAnswer(IDNO);
  VBTERMCC();
  EXPECT_EQ(RecordedEventsNamed("msgbox").size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(Ini("WindowX"), 100);
}

TEST_F(LifecycleTest, UnloadRemovesTheHookAndReleasesTheJournal) {
  Load();
  EXPECT_NE(KeyboardHook, 0u);
  SetText("abc");
  Select(0, 0);
  SetFocus(EditControl);
  Press(VK_DELETE);
  ASSERT_EQ(Text(), "bc");
  // No script has run, so a journal block is planted by hand to give the unload something to
  // release.
  EngineState.JournalHandle = GlobalAlloc(GHND, 2048);
  EngineState.JournalCapacity = 2048;
  VBTERMCC();
  EXPECT_EQ(KeyboardHook, 0u);
  EXPECT_EQ(EngineState.JournalHandle, 0u);
  // Without the hook the Delete key is the edit control's own again.
  Select(0, 0);
  SetFocus(EditControl);
  Press(VK_DELETE);
  EXPECT_EQ(Text(), "c");
  EXPECT_TRUE(IsWindow(EditorWindow));  // the window is left to the host's end
}

TEST_F(LifecycleTest, StartUpRunsOnceAndFailsWithoutItsClass) {
  Load();
  const HWND first = EditorWindow;
  EXPECT_EQ(LibMain(2, 0, 0, ""), 1);
  EXPECT_EQ(EditorWindow, first);
  EXPECT_EQ(LibraryInstance, 1u);

  ResetLibraryState();
  PlatformReset();
  WNDCLASS taken{};
  // The name is taken after the reset, so LibMain's own registration fails. It must then return 0
  // and leave neither an instance nor a window.
  taken.lpfnWndProc = DefWindowProc;
  taken.lpszClassName = "QuilmarkClass";
  ASSERT_NE(RegisterClass(&taken), 0);
  EXPECT_EQ(LibMain(1, 0, 0, ""), 0);
  EXPECT_EQ(LibraryInstance, 0u);
  EXPECT_EQ(EditorWindow, 0u);
}

TEST_F(LifecycleTest, EveryExportIsFoundByNameWithoutRegardToCase) {
  Load();
  EXPECT_EQ(GetProcAddress(LibraryInstance, "editKeyHook"), reinterpret_cast<FARPROC>(&EDITKEYHOOK));
  const char* names[] = {"VBINITCC",        "VBTERMCC",        "QMKWNDPROC", "EDITKEYHOOK", "ABOUTWNDPROC",
                         "GOTOLINEWNDPROC", "INPUTBOXWNDPROC", "WEP",        "qmkwndproc"};
  for (const char* name : names) EXPECT_NE(GetProcAddress(LibraryInstance, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(LibraryInstance, "QMKWNDPROC"), reinterpret_cast<FARPROC>(&QMKWNDPROC));
  EXPECT_EQ(WEP(0), 1);
}

}  // namespace
}  // namespace editortest
