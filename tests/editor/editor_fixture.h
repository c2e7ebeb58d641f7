// A loaded add-in driven as a person would: keys, typed characters and menu
// choices go in as input events and are pumped through the platform.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "editor/editor.h"
#include "host/lifecycle.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/hook.h"
#include "platform/profile.h"
#include "platform/responder.h"
#include "support/fixture.h"

namespace editortest {

// The key data follows the lParam of WM_KEYDOWN and WM_KEYUP: the repeat count sits in the low
// word and the flags in the top bits. KeyWasDown on a key-down event marks an auto-repeat, and on
// release it is set together with KeyReleased.
inline constexpr std::uint32_t KeyRepeatOnce = 1;
inline constexpr std::uint32_t KeyWasDown = 1u << 30;
inline constexpr std::uint32_t KeyAltDown = 1u << 29;
inline constexpr std::uint32_t KeyReleased = 1u << 31;

// A small form with one text box, as the designer loads it from a file.
inline constexpr const char* OneTextBoxForm =
    "VERSION 2.00\r\n"
    "Begin Form Form1\r\n"
    "   Caption         =   \"Form1\"\r\n"
    "   ClientHeight    =   3000\r\n"
    "   ClientLeft      =   1000\r\n"
    "   ClientTop       =   1000\r\n"
    "   ClientWidth     =   4000\r\n"
    "   Height          =   3400\r\n"
    "   Left            =   1000\r\n"
    "   Top             =   1000\r\n"
    "   Width           =   4100\r\n"
    "   Begin TextBox Text1\r\n"
    "      Height          =   495\r\n"
    "      Left            =   120\r\n"
    "      TabIndex        =   0\r\n"
    "      Text            =   \"Text1\"\r\n"
    "      Top             =   120\r\n"
    "      Width           =   1215\r\n"
    "   End\r\n"
    "End\r\n";

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode keeps CR LF pairs as given, and truncation makes the bytes the whole content of an
// existing file.
inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class EditorTest : public QuilmarkTest {
 protected:
  // The order matters: the library state is reset and the profile directory points into this
  // test's own folder before Load runs, so start-up works with the test's settings. The folder
  // name carries suite and test name, which keeps tests apart.
  void SetUp() override {
    QuilmarkTest::SetUp();
    ResetLibraryState();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = MakeTempFolder(std::string("qm-editor-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::create_directories(dir_ / "config");
    SetProfileDirectory((dir_ / "config").string());
    if (LoadOnSetUp()) Load();
  }
  // The library is reset before the base class tears down, and the folder goes last. The
  // error_code overload keeps a failed removal from throwing out of the teardown.
  void TearDown() override {
    ResetLibraryState();
    QuilmarkTest::TearDown();
    SetProfileDirectory("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A derived fixture returns false to prepare files or settings first and then calls Load itself;
  // until then EditorWindow and EditControl are not set up by this fixture.
  virtual bool LoadOnSetUp() const { return true; }

  // Start-up and VBINITCC, as the host loads the library.
  void Load() {
    ASSERT_EQ(LibMain(1, 0, 0, ""), 1);
    ASSERT_NE(EditorWindow, 0u);
    ASSERT_NE(EditControl, 0u);
    ASSERT_EQ(VBINITCC(0, 0), 1);
    // KeyEvent and Type name no window in their events, so tests rely on the edit control having
    // the focus.
    SetFocus(EditControl);
  }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

  void Pump() { PumpPendingMessages(); }

  void KeyEvent(InputKind kind, int vk, std::uint32_t data) {
    InputEvent e;
    e.kind = kind;
    e.virtualKey = vk;
    e.keyData = data;
    PostInputEvent(e);
  }
  // A key pressed and released, with Ctrl or Alt held around it.
  enum class Mod { None, Ctrl, Alt, Shift };
  // Press(VK_F4, Mod::Alt) posts Alt down 0x20000001, F4 down 0x20000001, F4 up 0xE0000001 and Alt
  // up 0xC0000001, then pumps once. The last event lacks the Alt bit because Alt is no longer
  // held.
  void Press(int vk, Mod mod = Mod::None) {
    const int modKey = mod == Mod::Ctrl    ? VK_CONTROL
                       : mod == Mod::Alt   ? VK_MENU
                       : mod == Mod::Shift ? VK_SHIFT
                                           : 0;
    const std::uint32_t alt = mod == Mod::Alt ? KeyAltDown : 0;
    if (modKey != 0) KeyEvent(InputKind::KeyDown, modKey, KeyRepeatOnce | alt);
    KeyEvent(InputKind::KeyDown, vk, KeyRepeatOnce | alt);
    KeyEvent(InputKind::KeyUp, vk, KeyRepeatOnce | alt | KeyWasDown | KeyReleased);
    if (modKey != 0) KeyEvent(InputKind::KeyUp, modKey, KeyRepeatOnce | KeyWasDown | KeyReleased);
    Pump();
  }
  // Typed characters; "\r" is Enter (the control stores CR LF).
  void Type(const std::string& text) {
    for (char c : text) {
      InputEvent e;
      e.kind = InputKind::Char;
      // Without the cast a byte such as 0xE9 would become negative where char is signed, instead
      // of 233.
      e.character = static_cast<unsigned char>(c);
      PostInputEvent(e);
    }
    Pump();
  }
  // Posted without pumping, for a modal loop to take when Pump runs: a dialog
  // or box waits for them as it waits for a person.
  void PostKey(int vk) {
    KeyEvent(InputKind::KeyDown, vk, KeyRepeatOnce);
    KeyEvent(InputKind::KeyUp, vk, KeyRepeatOnce | KeyWasDown | KeyReleased);
  }
  void PostChars(const std::string& text) {
    for (char c : text) {
      InputEvent e;
      e.kind = InputKind::Char;
      e.character = static_cast<unsigned char>(c);
      PostInputEvent(e);
    }
  }
  void PostChoose(UINT command) {
    InputEvent e;
    e.kind = InputKind::MenuChoose;
    e.hwnd = EditorWindow;
    e.commandId = command;
    PostInputEvent(e);
  }
  // Pumps before returning, so answers for a dialog the command opens must be queued beforehand.
  void Choose(UINT command) {
    InputEvent e;
    e.kind = InputKind::MenuChoose;
    e.hwnd = EditorWindow;
    e.commandId = command;
    PostInputEvent(e);
    Pump();
  }
  // The position counts from 0 along the menu bar, so 1 is Edit. Tests call this before Grayed
  // when items are updated as their popup opens.
  void OpenPopup(int position) {
    InputEvent e;
    e.kind = InputKind::MenuOpen;
    e.hwnd = EditorWindow;
    e.menuPosition = position;
    PostInputEvent(e);
    Pump();
  }

  std::string Text() const { return GetWindowTextString(EditControl); }
  // Clearing the flag last makes the text count as unchanged; a test that wants the save prompt
  // sets ScriptModified after this call.
  void SetText(const std::string& text) {
    SetWindowText(EditControl, text.c_str());
    ScriptModified = 0;
  }
  // EM_GETSEL packs both ends into one value: 0x00070003 is returned as {3, 7}. Equal ends mean a
  // caret without a selection.
  std::pair<int, int> Selection() const {
    const auto sel = static_cast<std::uintptr_t>(SendMessage(EditControl, EM_GETSEL, 0, 0));
    return {LOWORD(sel), HIWORD(sel)};
  }
  // Both ends travel in lParam, start in the low word and end in the high word, so positions must
  // fit in 16 bits.
  void Select(int start, int end) {
    SendMessage(EditControl, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
  }
  // Lines count from 0 here: LineStart(1) is the offset of the second line.
  int LineStart(int line) const { return static_cast<int>(SendMessage(EditControl, EM_LINEINDEX, line, 0)); }
  std::string Caption() const { return GetWindowTextString(EditorWindow); }
  bool Grayed(UINT command) const {
    return (GetMenuState(GetMenu(EditorWindow), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const Event& e : RecordedEventsNamed("msgbox")) texts.push_back(e.Text("text"));
    return texts;
  }

  std::filesystem::path dir_;
};

}  // namespace editortest
