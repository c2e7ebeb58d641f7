// A clean windowing layer for each test, and a window class that logs what it hears.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

// Resets the platform before and after each test, so windows and settings do not pass from one to
// the next. Tests call RegisterLogger first, make windows of that class, and read back what
// LoggerProc stored in the one log they share.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatformReset(); }
  void TearDown() override { PlatformReset(); }
};

struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message a "logger" window receives, in order.
inline std::vector<LoggedMessage>& MessageLog() {
  static std::vector<LoggedMessage> log;
  return log;
}

inline LRESULT LoggerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back(LoggedMessage{hwnd, message, wParam, lParam});
  // Default handling still runs, so logging a message does not change what the window does with
  // it.
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline void RegisterLogger(const char* name = "logger") {
  // The log is static and would otherwise still hold an earlier test's messages.
  MessageLog().clear();
  WNDCLASS wc;
  wc.lpfnWndProc = LoggerProc;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

inline std::vector<UINT> LoggedFor(HWND hwnd, std::vector<UINT> only = {}) {
  std::vector<UINT> out;
  for (const LoggedMessage& m : MessageLog()) {
    if (m.hwnd != hwnd) continue;
    // An empty filter keeps every message of the window.
    if (!only.empty()) {
      bool keep = false;
      for (UINT u : only) keep = keep || u == m.message;
      if (!keep) continue;
    }
    out.push_back(m.message);
  }
  return out;
}

inline HWND MakeTopLevel(const char* text = "top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  return CreateWindow("logger", text, style, 10, 20, 300, 200, 0, 0, 0, nullptr);
}
