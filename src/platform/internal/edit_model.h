// The multi-line edit control's model: its text, selection, one level of undo,
// the typed-text limit and the scroll position, apart from any window. The
// window procedure (edit.cpp) is a thin switch over this class, and tests
// drive it directly.
//
// Lines are separated by CR LF; a CR LF pair is one step for the caret and is
// never split. Positions are character offsets into the text. Lines never wrap:
// every control scrolls sideways, as with ES_AUTOHSCROLL.
//
// Layout: a fixed-pitch font of CharWidth by CharHeight pixels; tab stops are
// given in dialog units, where one horizontal dialog unit is a quarter of the
// average character width (so 16 units are 4 characters). With no tab stops set
// a stop falls every 32 units (8 characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm_platform {

enum class EditResult {
  Unchanged,  // nothing to do (no selection to delete, nothing to undo, ...)
  Changed,
  Truncated,  // changed, but the limit cut the inserted text
  Refused,    // nothing inserted: the limit is reached
  Locked,     // the buffer is locked for direct access
};

enum class EditKey { Left, Right, Up, Down, Home, End, PageUp, PageDown, Delete };

class EditModel {
 public:
  static constexpr std::size_t DefaultLimit = 30000;

  const std::string& Text() const { return text_; }
  std::size_t Length() const { return text_.size(); }
  std::size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  std::size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }
  std::string SelectedText() const { return text_.substr(SelStart(), SelEnd() - SelStart()); }

  // Whole text, as WM_SETTEXT: not limited, clears the modify flag and undo, caret at 0.
  EditResult SetText(std::string_view text);
  // Anchor and caret; both clamp to the text and never split a CR LF.
  void SetSel(std::size_t anchor, std::size_t caret);

  // Replaces the selection. Limited text is cut to what fits (never half a CR LF).
  EditResult ReplaceSel(std::string_view text, bool limited = true);
  // A typed character (CR gives CR LF); refused, not cut, when it does not fit.
  EditResult TypeChar(unsigned char c);
  EditResult Backspace();
  EditResult DeleteForward();
  EditResult DeleteSelection();
  // Moves the caret; extend keeps the anchor. word: Ctrl (by words, or to the text's ends).
  // pageLines: the visible lines for Page Up and Page Down.
  void MoveCaret(EditKey key, bool extend, bool word, int pageLines);

  bool CanUndo() const { return undo_.valid; }
  // One level: undoing again redoes.
  EditResult Undo();
  void EmptyUndo() { undo_ = UndoRecord{}; }

  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  std::size_t Limit() const { return limit_; }
  void SetLimit(std::size_t limit) { limit_ = limit == 0 ? 65535 : limit; }

  // Locked: no change of the text at all (selection still moves).
  void Lock() { ++locks_; }
  void Unlock() {
    if (locks_ > 0) --locks_;
  }
  bool IsLocked() const { return locks_ > 0; }

  // Line queries.
  std::size_t LineCount() const;
  std::size_t LineFromChar(std::size_t pos) const;
  // The start of a line, or npos past the last line.
  std::size_t LineIndex(std::size_t line) const;
  std::size_t LineLengthAt(std::size_t line) const;
  std::size_t LineEnd(std::size_t line) const { return LineIndex(line) + LineLengthAt(line); }
  // The classic length query: the line holding pos; npos: the unselected characters on the selection's lines.
  std::size_t LineLength(std::size_t pos) const;

  // Layout: tab stops in dialog units (empty: every 32).
  void SetTabStops(std::vector<int> stops);
  // Pixel x of a position within its line (from the line's start, before scrolling).
  int XOfPosition(std::size_t pos) const;
  // The first tab stop right of x, in pixels (what a tab at x advances to).
  int TabStopAfter(int x) const { return NextTabStop(x); }
  // The position on a line nearest to pixel x.
  std::size_t PositionAtX(std::size_t line, int x) const;
  // Hit test in client pixels, scrolling applied.
  std::size_t PositionAtPoint(int x, int y) const;
  // Double-click: the word (or run of blanks) at pos.
  void SelectWordAt(std::size_t pos);

  // Scrolling: the first visible line and the horizontal offset in pixels.
  std::size_t FirstVisibleLine() const { return firstLine_; }
  int ScrollX() const { return scrollX_; }
  void SetFirstVisibleLine(std::size_t line);
  // Scrolls the least that brings the caret into a view of this many pixels.
  void ScrollCaretIntoView(int viewWidth, int viewHeight);

 private:
  struct UndoRecord {
    bool valid = false;
    std::size_t pos = 0;
    std::string removed;   // what the change took out
    std::string inserted;  // what it put in
  };
  enum class Merge { None, Typing, Backspace, Delete };

  void Replace(std::size_t pos, std::size_t count, std::string_view with, Merge merge);
  void ReplaceText(std::size_t pos, std::size_t count, std::string_view with);
  std::size_t Snap(std::size_t pos) const;
  std::size_t PrevPos(std::size_t pos) const;
  std::size_t NextPos(std::size_t pos) const;
  std::size_t WordLeft(std::size_t pos) const;
  std::size_t WordRight(std::size_t pos) const;
  int NextTabStop(int x) const;
  void BuildLines() const;

  std::string text_;
  std::size_t anchor_ = 0, caret_ = 0;
  std::size_t limit_ = DefaultLimit;
  bool modified_ = false;
  int locks_ = 0;
  UndoRecord undo_;
  Merge lastMerge_ = Merge::None;
  std::vector<int> tabStops_;  // pixels
  int goalX_ = -1;             // kept across Up/Down/Page moves
  std::size_t firstLine_ = 0;
  int scrollX_ = 0;
  mutable std::vector<std::size_t> lineStarts_;
  mutable bool linesValid_ = false;
};

}  // namespace qm_platform
