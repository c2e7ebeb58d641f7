// The page's protocol: window-tree snapshots go out as JSON, input events come
// back as JSON. Texts are Windows-1252 inside the program and UTF-8 on the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

// {"type":"snapshot","serial":N,"windows":[...]} with every text as UTF-8.
std::string SnapshotToJson(const DisplaySnapshot& snapshot);
// The tree as the page is sent it: the snapshot's JSON from ,"windows": on,
// in ASCII (as AsciiJson writes it). Each top-level window's text is kept,
// and a window alike in every field to the one in the last tree is not
// written again: a typed key rewrites the editor's window only.
class TreeWriter {
 public:
  const std::string& Write(const std::shared_ptr<const DisplaySnapshot>& snapshot);
  // How many top-level windows the last Write wrote afresh.
  std::size_t WindowsWritten() const { return written_; }

 private:
  std::shared_ptr<const DisplaySnapshot> last_;
  std::vector<std::string> windowText_;  // of last_'s top-level windows, in order
  std::string text_;
  std::size_t written_ = 0;
};
// The library's icons the page draws (the About box's), by number:
// {"101":{"rows":[...],"palette":{"k":"#000000",...}}}.
std::string IconsJson();

// {"type":"clipboard","text":...}: the clipboard's text, for the browser's own.
std::string ClipboardToJson(const std::string& text);

// The same JSON with every character beyond ASCII written as \uXXXX, so that
// its byte offsets are the page's string offsets too.
std::string AsciiJson(std::string_view utf8Json);

// One step that turns the text the page holds into the next: at `at` (in the
// old text), `remove` characters give way to `insert`. Steps are ordered by
// `at` and do not overlap.
struct PatchOp {
  std::size_t at = 0, remove = 0;
  std::string insert;
};
// Steps from `from` to `to`: a few for an edit in one or two places (a typed
// key changes the text and the caret's numbers), at worst one that replaces
// all that differs.
std::vector<PatchOp> DiffText(std::string_view from, std::string_view to);
std::string ApplyPatch(std::string_view from, const std::vector<PatchOp>& ops);
// {"type":"patch","serial":N,"base":B,"ops":[[at,remove,"insert"],...]} for
// ASCII texts: the steps from the tree of serial B to the tree of serial N. A
// page that has another tree asks for the whole one ({"type":"resync"}).
std::string PatchToJson(std::uint64_t serial, std::uint64_t base, const std::vector<PatchOp>& ops);

// UTF-8 from the page to Windows-1252 bytes; characters the code page cannot
// hold, and malformed sequences, are left out.
std::string Utf8ToWindows1252(std::string_view utf8);

// What one message from the page asks for.
struct PageMessage {
  enum class Kind { Invalid, Input, Quit, Resync };
  Kind kind = Kind::Invalid;
  std::vector<InputEvent> events;  // Input: in order (a typed text gives one Char each)
};

// Reads one message of the page; anything malformed or out of range is Invalid.
PageMessage ParsePageMessage(std::string_view json);
