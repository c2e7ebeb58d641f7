// The keyboard hook chain and the exports table.
#include "platform/hook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

// What each hook saw, in order; hooks are plain functions, so they share it.
struct HookLog {
  // Each hook adds its name on entry, before it decides anything, so a hook that swallows the key
  // or unhooks itself still shows up here.
  std::vector<std::string> calls;
  // Filled by InstallThree. A hook procedure is not told its own handle, so it reads it from here
  // to pass the call on.
  HHOOK first = 0, second = 0, third = 0;
  bool secondSwallows = false;
  bool secondUnhooksItself = false;
  bool firstUnhooksThird = false;
  // Only FirstHook writes this and the two fields below, so they show what the head of the chain
  // received.
  int lastCode = -1;
  WPARAM lastKey = 0;
  LPARAM lastData = 0;
};
HookLog g_log;

LRESULT FirstHook(int code, WPARAM key, LPARAM data) {
  g_log.calls.push_back("first");
  g_log.lastCode = code;
  g_log.lastKey = key;
  g_log.lastData = data;
  // Done before passing the call on, while the third hook is still ahead in the chain.
  if (g_log.firstUnhooksThird) UnhookWindowsHookEx(g_log.third);
  return CallNextHookEx(g_log.first, code, key, data);
}

LRESULT SecondHook(int code, WPARAM key, LPARAM data) {
  g_log.calls.push_back("second");
  if (g_log.secondUnhooksItself) {
    UnhookWindowsHookEx(g_log.second);
    // Returning 0 without CallNextHookEx ends the chain here: the third hook is not reached, yet
    // the key is not swallowed.
    return 0;
  }
  if (g_log.secondSwallows) return 1;
  return CallNextHookEx(g_log.second, code, key, data);
}

LRESULT ThirdHook(int code, WPARAM key, LPARAM data) {
  g_log.calls.push_back("third");
  return CallNextHookEx(g_log.third, code, key, data);
}

class HookChainTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    // Hooks stay installed until removed, so one left by an earlier test would join this test's
    // chain.
    ResetKeyboardHooks();
    // Puts the behaviour switches back to false as well as emptying the log; a leftover
    // secondSwallows would stop the next test's chain early.
    g_log = HookLog{};
  }
  void TearDown() override {
    ResetKeyboardHooks();
    QuilmarkTest::TearDown();
  }
  // Installs third, second, first: the chain then runs first, second, third.
  void InstallThree() {
    g_log.third = SetWindowsHookEx(WH_KEYBOARD, ThirdHook, 0, 0);
    g_log.second = SetWindowsHookEx(WH_KEYBOARD, SecondHook, 0, 0);
    g_log.first = SetWindowsHookEx(WH_KEYBOARD, FirstHook, 0, 0);
  }
};

TEST_F(HookChainTest, NoHooksPassEveryKey) { EXPECT_FALSE(RunKeyboardHooks(HC_ACTION, VK_F5, 1)); }

TEST_F(HookChainTest, MostRecentlyInstalledRunsFirstAndPassesTheMessageOnUnchanged) {
  InstallThree();
  // Sets the repeat count and the Alt bit together, so a chain that dropped either part would be
  // noticed.
  LPARAM data = 3 | KF_ALTDOWN_BIT;
  EXPECT_FALSE(RunKeyboardHooks(HC_NOREMOVE, VK_F4, data));
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(g_log.lastCode, HC_NOREMOVE);
  EXPECT_EQ(g_log.lastKey, static_cast<WPARAM>(VK_F4));
  EXPECT_EQ(g_log.lastData, data);
}

TEST_F(HookChainTest, NonZeroResultSwallowsAndStopsTheChain) {
  InstallThree();
  g_log.secondSwallows = true;
  // SecondHook's 1 travels back through FirstHook, which returns whatever CallNextHookEx gave it;
  // that is how the caller learns of it.
  EXPECT_TRUE(RunKeyboardHooks(HC_ACTION, 'S', 1));
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(HookChainTest, UnhookedHookNoLongerRuns) {
  InstallThree();
  EXPECT_TRUE(UnhookWindowsHookEx(g_log.second));
  EXPECT_FALSE(UnhookWindowsHookEx(g_log.second)) << "a second unhook of the same handle fails";
  RunKeyboardHooks(HC_ACTION, 'A', 1);
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(HookChainTest, UnhookingItselfDuringTheCallIsSafe) {
  InstallThree();
  g_log.secondUnhooksItself = true;
  EXPECT_FALSE(RunKeyboardHooks(HC_ACTION, 'A', 1));
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"first", "second"}));
  // The same key is run again because the first pass ended inside SecondHook and cannot show that
  // the chain was relinked from first to third.
  g_log.calls.clear();
  g_log.secondUnhooksItself = false;
  RunKeyboardHooks(HC_ACTION, 'A', 1);
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(HookChainTest, UnhookingALaterHookDuringTheCallSkipsIt) {
  InstallThree();
  g_log.firstUnhooksThird = true;
  RunKeyboardHooks(HC_ACTION, 'A', 1);
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(HookChainTest, OnlyKeyboardHooksWithAProcedureAreInstalled) {
  EXPECT_EQ(SetWindowsHookEx(WH_KEYBOARD, nullptr, 0, 0), 0u);
  // Here the procedure is valid and only the hook type is wrong, so each of the two conditions is
  // tested by itself.
  EXPECT_EQ(SetWindowsHookEx(WH_KEYBOARD + 1, FirstHook, 0, 0), 0u);
  EXPECT_FALSE(RunKeyboardHooks(HC_ACTION, 'A', 1));
  EXPECT_TRUE(g_log.calls.empty());
  EXPECT_EQ(CallNextHookEx(12345, HC_ACTION, 'A', 1), 0) << "an unknown handle ends the chain";
}

TEST_F(HookChainTest, HandlesAreDistinctAndNeverZero) {
  HHOOK a = SetWindowsHookEx(WH_KEYBOARD, FirstHook, 0, 0);
  // The same procedure is installed twice: a handle names an installation, not a function.
  HHOOK b = SetWindowsHookEx(WH_KEYBOARD, FirstHook, 0, 0);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
}

// The bodies are empty because only the two addresses are compared.
void ExportA() {}
void ExportB() {}

TEST(ExportsTable, LooksNamesUpWithoutRegardToCase) {
  // Nothing here takes entries out of the table again, so these names must not clash with ones
  // registered elsewhere.
  RegisterExport("EDITKEYHOOK_TEST", ExportA);
  RegisterExport("OtherExport_Test", ExportB);
  struct Case {
    const char* name;
    FARPROC expected;
  };
  // The names one letter short and one letter long rule out prefix matching in either direction.
  const Case cases[] = {
      {"editKeyHook_test", ExportA}, {"EDITKEYHOOK_TEST", ExportA},  {"otherexport_TEST", ExportB},
      {"EDITKEYHOOK_TES", nullptr},  {"EDITKEYHOOK_TESTX", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(GetProcAddress(0, c.name), c.expected) << c.name;
  EXPECT_EQ(GetProcAddress(0, nullptr), nullptr);
}

TEST(ExportsTable, RegisteringANameAgainReplacesIt) {
  RegisterExport("Replaced_Test", ExportA);
  RegisterExport("REPLACED_TEST", ExportB);
  EXPECT_EQ(GetProcAddress(0, "replaced_test"), ExportB);
}

}  // namespace
