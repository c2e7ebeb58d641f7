// The page's protocol: window-tree snapshots go out as JSON, input events come
// back as JSON. Texts are Windows-1252 inside the program and UTF-8 on the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

// {"type":"snapshot","serial":N,"windows":[...]} with every text as UTF-8.
std::string SnapshotToJson(const DisplaySnapshot& snapshot);
// {"type":"clipboard","text":...}: the clipboard's text, for the browser's own.
std::string ClipboardToJson(const std::string& text);

// UTF-8 from the page to Windows-1252 bytes; characters the code page cannot
// hold, and malformed sequences, are left out.
std::string Utf8ToWindows1252(std::string_view utf8);

// What one message from the page asks for.
struct PageMessage {
  enum class Kind { Invalid, Input, Quit };
  Kind kind = Kind::Invalid;
  std::vector<InputEvent> events;  // Input: in order (a typed text gives one Char each)
};

// Reads one message of the page; anything malformed or out of range is Invalid.
PageMessage ParsePageMessage(std::string_view json);
