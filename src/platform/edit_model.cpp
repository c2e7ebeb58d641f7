// The edit control's model (see internal/edit_model.h).
#include "platform/internal/edit_model.h"

#include <algorithm>
#include <utility>

#include "platform/internal/core.h"

namespace qm_platform {
namespace {

// Holds the text as one string, with the selection as an anchor and a caret, a table of line
// starts and a single undo record. Editing calls first check the lock; most then pass through
// Replace, which records the undo step and calls ReplaceText, while Undo calls ReplaceText itself
// and SetText starts afresh. Line queries build the table when it is stale. Pixel positions are
// measured from a line's start with a fixed character width and the tab stops, and serve vertical
// caret moves, mouse hits and scrolling.
constexpr std::size_t npos = std::string::npos;
// Tab stops with none set: every 32 dialog units.
constexpr int DefaultTabUnits = 32;
// Pixels of a horizontal dialog unit count: a quarter of the character width.
int UnitsToPixels(int units) { return units * CharWidth / 4; }

// Pixel positions saturate here, so a line of any length cannot overflow them.
constexpr int MaxX = 1 << 28;

// A lone CR or LF stops word moves, although only a CR LF pair starts a new line in the line
// table.
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
int ClassOf(char c) { return IsBreak(c) ? 0 : IsBlank(c) ? 1 : 2; }

}  // namespace

// The table begins with 0 even for an empty text, so there is at least one line and LineCount() -
// 1 cannot wrap. "a\r\nb" gives the starts 0 and 3.
void EditModel::BuildLines() const {
  if (linesValid_) return;
  lineStarts_.clear();
  lineStarts_.push_back(0);
  const std::size_t n = text_.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (text_[i] == '\r' && text_[i + 1] == '\n') lineStarts_.push_back(i + 2);
  }
  linesValid_ = true;
}

// Keeps the line starts up to date across a change instead of scanning the
// whole text again: starts before the change stay, starts after it shift, and
// only the changed stretch (with one character on either side, where a CR LF
// pair may be made or broken) is scanned.
void EditModel::ReplaceText(std::size_t pos, std::size_t count, std::string_view with) {
  text_.replace(pos, count, with);
  // A stale table needs no repair; the next query scans the new text.
  if (!linesValid_) return;
  const std::size_t n = text_.size();
  auto firstAffected = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
  // A start below pos + count + 2 belongs to a pair that touches the replaced stretch or the
  // character before it, so it is dropped and looked for again. Later starts keep their pairs and
  // only move.
  auto firstShifted = std::lower_bound(firstAffected, lineStarts_.end(), pos + count + 2);
  // Copied out first, because the erase below removes them from the table.
  std::vector<std::size_t> shifted(firstShifted, lineStarts_.end());
  lineStarts_.erase(firstAffected, lineStarts_.end());
  const std::size_t from = pos > 0 ? pos - 1 : 0;
  const std::size_t to = pos + with.size();  // pairs starting before this are rescanned
  for (std::size_t i = from; i < to && i + 1 < n; ++i) {
    if (text_[i] == '\r' && text_[i + 1] == '\n') lineStarts_.push_back(i + 2);
  }
  // With the starts 0, 4 and 8, replacing one character at 5 by three moves the 8 to 8 - 1 + 3 =
  // 10. Appending these after the rescanned ones keeps the table sorted, which the binary searches
  // rely on.
  for (std::size_t start : shifted) lineStarts_.push_back(start - count + with.size());
}

std::size_t EditModel::LineCount() const {
  BuildLines();
  return lineStarts_.size();
}

std::size_t EditModel::LineFromChar(std::size_t pos) const {
  BuildLines();
  pos = std::min(pos, text_.size());
  // Finds the first start beyond pos; the line is the one before it. As the first start is 0,
  // there is one to step back to.
  auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
  return static_cast<std::size_t>(it - lineStarts_.begin()) - 1;
}

std::size_t EditModel::LineIndex(std::size_t line) const {
  BuildLines();
  return line < lineStarts_.size() ? lineStarts_[line] : npos;
}

std::size_t EditModel::LineLengthAt(std::size_t line) const {
  BuildLines();
  if (line >= lineStarts_.size()) return 0;
  // The 2 takes off the CR LF that ends each line but the last.
  const std::size_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 2 : text_.size();
  return end - lineStarts_[line];
}

std::size_t EditModel::LineLength(std::size_t pos) const {
  if (pos != npos) return LineLengthAt(LineFromChar(pos));
  const std::size_t s = SelStart(), e = SelEnd();
  const std::size_t first = LineFromChar(s), last = LineFromChar(e);
  // For npos: what stands before the selection on its first line plus what stands after it on its
  // last. In "hello\r\nworld" with 2 to 9 selected that is 2 + 3 = 5.
  return (s - LineIndex(first)) + (LineEnd(last) - std::min(e, LineEnd(last)));
}

// Cuts a position back to the text's end and moves one between CR and LF to before the CR, so that
// no edit or caret splits a pair.
std::size_t EditModel::Snap(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  if (pos > 0 && pos < text_.size() && text_[pos - 1] == '\r' && text_[pos] == '\n') --pos;
  return pos;
}

std::size_t EditModel::PrevPos(std::size_t pos) const {
  if (pos == 0) return 0;
  if (pos >= 2 && text_[pos - 2] == '\r' && text_[pos - 1] == '\n') return pos - 2;
  return pos - 1;
}

std::size_t EditModel::NextPos(std::size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  if (text_.compare(pos, 2, "\r\n") == 0) return pos + 2;
  return pos + 1;
}

// Skips the rest of the word and the blanks after it: in "foo  bar" 0 leads to 5. It stops at a
// line's end, and a further step crosses the break.
std::size_t EditModel::WordRight(std::size_t pos) const {
  const std::size_t n = text_.size();
  if (pos >= n) return n;
  if (IsBreak(text_[pos])) return NextPos(pos);
  std::size_t p = pos;
  if (!IsBlank(text_[p])) {
    while (p < n && ClassOf(text_[p]) == 2) ++p;
  }
  while (p < n && IsBlank(text_[p])) ++p;
  return p;
}

std::size_t EditModel::WordLeft(std::size_t pos) const {
  std::size_t p = std::min(pos, text_.size());
  if (p == 0) return 0;
  if (IsBreak(text_[p - 1])) return PrevPos(p);
  while (p > 0 && IsBlank(text_[p - 1])) --p;
  // Only blanks stood between the caret and the line's start, so stop there and do not run into
  // the line above.
  if (p > 0 && IsBreak(text_[p - 1])) return p;
  while (p > 0 && ClassOf(text_[p - 1]) == 2) --p;
  return p;
}

void EditModel::Replace(std::size_t pos, std::size_t count, std::string_view with, Merge merge) {
  // Must be taken before ReplaceText, which overwrites these characters.
  std::string removed = text_.substr(pos, count);
  ReplaceText(pos, count, with);
  modified_ = true;
  bool merged = false;
  if (undo_.valid && merge == lastMerge_) {
    // Typing merges only where the last typed text ends: after "a" at 4 a "b" at 5 makes one
    // record "ab", so a single undo removes both.
    if (merge == Merge::Typing && count == 0 && pos == undo_.pos + undo_.inserted.size()) {
      undo_.inserted.append(with);
      merged = true;
    } else if (merge == Merge::Backspace && with.empty() && undo_.inserted.empty() &&
               pos + count == undo_.pos) {
      // Backspace runs leftwards, so the newly removed text goes in front and the record's
      // position follows. Deleting forward, below, stays in place and appends.
      undo_.removed = removed + undo_.removed;
      undo_.pos = pos;
      merged = true;
    } else if (merge == Merge::Delete && with.empty() && undo_.inserted.empty() && pos == undo_.pos) {
      undo_.removed += removed;
      merged = true;
    }
  } else if (undo_.valid && merge == Merge::Backspace && lastMerge_ == Merge::Typing && with.empty() &&
             count <= undo_.inserted.size() && pos + count == undo_.pos + undo_.inserted.size()) {
    // Backspace over what was just typed shortens the same typing.
    undo_.inserted.erase(undo_.inserted.size() - count);
    // Keeps the run open, so typing, correcting and typing on remain one undo step. Returning here
    // also avoids replacing the record.
    lastMerge_ = Merge::Typing;
    return;
  }
  if (!merged) undo_ = UndoRecord{true, pos, std::move(removed), std::string(with)};
  lastMerge_ = merge;
}

// Starts over: selection, undo, modified flag and scrolling are reset. The length limit is not
// applied, so the text may be longer than the limit.
EditResult EditModel::SetText(std::string_view text) {
  if (IsLocked()) return EditResult::Locked;
  text_.assign(text);
  linesValid_ = false;
  anchor_ = caret_ = 0;
  undo_ = UndoRecord{};
  lastMerge_ = Merge::None;
  modified_ = false;
  firstLine_ = 0;
  scrollX_ = 0;
  goalX_ = -1;
  return EditResult::Changed;
}

void EditModel::SetSel(std::size_t anchor, std::size_t caret) {
  anchor_ = Snap(anchor);
  caret_ = Snap(caret);
  goalX_ = -1;
  // Ends the current run, so typing after the caret was set makes its own undo record.
  lastMerge_ = Merge::None;
}

EditResult EditModel::ReplaceSel(std::string_view text, bool limited) {
  if (IsLocked()) return EditResult::Locked;
  const std::size_t s = SelStart(), e = SelEnd();
  std::string ins(text);
  bool cut = false;
  if (limited) {
    const std::size_t kept = text_.size() - (e - s);
    // Compared before subtracting, since a text set by SetText may already exceed the limit.
    const std::size_t room = kept >= limit_ ? 0 : limit_ - kept;
    if (ins.size() > room) {
      ins.resize(room);
      // Avoids leaving half a pair: with room for 3, "ab\r\ncd" is cut to "ab\r" and then to "ab".
      if (!ins.empty() && ins.back() == '\r' && text.size() > room && text[room] == '\n') ins.pop_back();
      cut = true;
    }
  }
  // An empty insertion over a selection still goes on and deletes it; only with nothing to remove
  // is the text left alone.
  if (ins.empty() && s == e) return cut ? EditResult::Refused : EditResult::Unchanged;
  Replace(s, e - s, ins, Merge::None);
  anchor_ = caret_ = s + ins.size();
  goalX_ = -1;
  return cut ? EditResult::Truncated : EditResult::Changed;
}

EditResult EditModel::TypeChar(unsigned char c) {
  if (IsLocked()) return EditResult::Locked;
  const std::string ins = c == '\r' ? std::string("\r\n") : std::string(1, static_cast<char>(c));
  const std::size_t s = SelStart(), e = SelEnd();
  const std::size_t kept = text_.size() - (e - s);
  // Enter needs room for both CR and LF. Unlike ReplaceSel, this refuses the whole input, and the
  // selection stays.
  if (kept >= limit_ || limit_ - kept < ins.size()) return EditResult::Refused;
  Replace(s, e - s, ins, Merge::Typing);
  anchor_ = caret_ = s + ins.size();
  goalX_ = -1;
  return EditResult::Changed;
}

EditResult EditModel::DeleteSelection() {
  if (IsLocked()) return EditResult::Locked;
  if (!HasSelection()) return EditResult::Unchanged;
  const std::size_t s = SelStart(), e = SelEnd();
  Replace(s, e - s, {}, Merge::None);
  anchor_ = caret_ = s;
  goalX_ = -1;
  return EditResult::Changed;
}

EditResult EditModel::Backspace() {
  if (IsLocked()) return EditResult::Locked;
  if (HasSelection()) return DeleteSelection();
  if (caret_ == 0) return EditResult::Unchanged;
  const std::size_t p = PrevPos(caret_);
  Replace(p, caret_ - p, {}, Merge::Backspace);
  anchor_ = caret_ = p;
  goalX_ = -1;
  return EditResult::Changed;
}

EditResult EditModel::DeleteForward() {
  if (IsLocked()) return EditResult::Locked;
  if (HasSelection()) return DeleteSelection();
  if (caret_ >= text_.size()) return EditResult::Unchanged;
  const std::size_t n = NextPos(caret_);
  Replace(caret_, n - caret_, {}, Merge::Delete);
  goalX_ = -1;
  return EditResult::Changed;
}

EditResult EditModel::Undo() {
  if (IsLocked()) return EditResult::Locked;
  if (!undo_.valid) return EditResult::Unchanged;
  ReplaceText(undo_.pos, undo_.inserted.size(), undo_.removed);
  // Swapping turns the record into its own reverse, so a second Undo brings the edit back. Since
  // inserted now holds the text just restored, the lines below select exactly that.
  std::swap(undo_.removed, undo_.inserted);
  anchor_ = undo_.pos;
  caret_ = undo_.pos + undo_.inserted.size();
  modified_ = true;
  lastMerge_ = Merge::None;
  goalX_ = -1;
  return EditResult::Changed;
}

void EditModel::MoveCaret(EditKey key, bool extend, bool word, int pageLines) {
  const std::size_t line = LineFromChar(caret_);
  const std::size_t lines = LineCount();
  bool vertical = false;
  switch (key) {
    case EditKey::Left:
      // Without extending, an arrow key first collapses a selection to its near end instead of
      // moving on from the caret.
      caret_ = !extend && HasSelection() ? SelStart() : word ? WordLeft(caret_) : PrevPos(caret_);
      break;
    case EditKey::Right:
      caret_ = !extend && HasSelection() ? SelEnd() : word ? WordRight(caret_) : NextPos(caret_);
      break;
    case EditKey::Home: caret_ = word ? 0 : LineIndex(line); break;
    case EditKey::End: caret_ = word ? text_.size() : LineEnd(line); break;
    case EditKey::Up:
    case EditKey::Down:
    case EditKey::PageUp:
    case EditKey::PageDown: {
      vertical = true;
      // The column is taken at the first vertical move and kept until another action resets it, so
      // passing a short line does not lose it.
      if (goalX_ < 0) goalX_ = XOfPosition(caret_);
      const std::size_t step =
          key == EditKey::Up || key == EditKey::Down ? 1 : static_cast<std::size_t>(std::max(1, pageLines));
      std::size_t target = line;
      if (key == EditKey::Up || key == EditKey::PageUp) {
        target = line >= step ? line - step : 0;
        // Paging moves the view by the same step as the caret, which keeps the caret's row on
        // screen until an end of the text is reached.
        if (key == EditKey::PageUp) firstLine_ = firstLine_ >= step ? firstLine_ - step : 0;
      } else {
        target = std::min(line + step, lines - 1);
        if (key == EditKey::PageDown) firstLine_ = std::min(firstLine_ + step, lines - 1);
      }
      caret_ = PositionAtX(target, goalX_);
      break;
    }
    case EditKey::Delete: break;
  }
  if (!extend) anchor_ = caret_;
  if (!vertical) goalX_ = -1;
  lastMerge_ = Merge::None;
}

void EditModel::SetTabStops(std::vector<int> stops) {
  tabStops_.clear();
  int last = 0;
  for (int units : stops) {
    const int clamped = std::clamp(units, 1, 4096);
    const int px = UnitsToPixels(clamped);
    // Keeps only rising stops: of 32, 16 and 64 the 16 is dropped. NextTabStop depends on this for
    // an interval above zero.
    if (px > last) {
      tabStops_.push_back(px);
      last = px;
    }
  }
}

int EditModel::NextTabStop(int x) const {
  if (tabStops_.empty()) {
    const int interval = UnitsToPixels(DefaultTabUnits);
    return (x / interval + 1) * interval;
  }
  for (int stop : tabStops_) {
    if (stop > x) return stop;
  }
  // No stop lies beyond x here, so the last interval repeats: with stops at 40 and 100, x = 170
  // gives 100 + 2 * 60 = 220. A single stop repeats its own distance from 0.
  const int last = tabStops_.back();
  const int interval = tabStops_.size() >= 2 ? last - tabStops_[tabStops_.size() - 2] : last;
  return last + ((x - last) / interval + 1) * interval;
}

int EditModel::XOfPosition(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  const std::size_t start = LineIndex(LineFromChar(pos));
  int x = 0;
  for (std::size_t i = start; i < pos && x < MaxX; ++i) x = text_[i] == '\t' ? NextTabStop(x) : x + CharWidth;
  return std::min(x, MaxX);
}

std::size_t EditModel::PositionAtX(std::size_t line, int x) const {
  const std::size_t lines = LineCount();
  if (line >= lines) line = lines - 1;
  const std::size_t start = LineIndex(line), end = LineEnd(line);
  int cx = 0;
  for (std::size_t i = start; i < end && cx < MaxX; ++i) {
    const int next = text_[i] == '\t' ? NextTabStop(cx) : cx + CharWidth;
    // The nearer edge wins: for a tab reaching from 40 to 100, x = 69 gives the position before it
    // and 70 the one after.
    if (x < cx + (next - cx) / 2) return i;
    cx = next;
  }
  return end;
}

std::size_t EditModel::PositionAtPoint(int x, int y) const {
  std::size_t line = firstLine_;
  if (y < 0) {
    // A point above the view counts as the line before the first visible one, so dragging there
    // scrolls up line by line.
    line = firstLine_ > 0 ? firstLine_ - 1 : 0;
  } else {
    line += static_cast<std::size_t>(y / CharHeight);
  }
  const long long px = static_cast<long long>(x) + scrollX_;
  const int clampedX = static_cast<int>(std::clamp<long long>(px, 0, 1 << 24));
  return PositionAtX(std::min(line, LineCount() - 1), clampedX);
}

void EditModel::SelectWordAt(std::size_t pos) {
  pos = Snap(pos);
  const std::size_t n = text_.size();
  if (pos >= n || IsBreak(text_[pos])) {
    // Past a line's end: the word before it.
    if (pos == 0 || IsBreak(text_[pos - 1])) {
      SetSel(pos, pos);
      return;
    }
    // Steps onto the last character before the break or the text's end, so that its run is
    // selected. On a blank, the run of blanks is what gets selected.
    --pos;
  }
  const int cls = ClassOf(text_[pos]);
  std::size_t s = pos, e = pos;
  while (s > 0 && ClassOf(text_[s - 1]) == cls) --s;
  while (e < n && ClassOf(text_[e]) == cls) ++e;
  anchor_ = s;
  caret_ = e;
  goalX_ = -1;
  lastMerge_ = Merge::None;
}

void EditModel::SetFirstVisibleLine(std::size_t line) { firstLine_ = std::min(line, LineCount() - 1); }

void EditModel::ScrollCaretIntoView(int viewWidth, int viewHeight) {
  const std::size_t visible = static_cast<std::size_t>(std::max(1, viewHeight / CharHeight));
  const std::size_t line = LineFromChar(caret_);
  if (line < firstLine_) {
    firstLine_ = line;
  } else if (line >= firstLine_ + visible) {
    firstLine_ = line - visible + 1;
  }
  // The text may have shrunk since the view was last placed.
  if (firstLine_ >= LineCount()) firstLine_ = LineCount() - 1;
  const int width = std::max(CharWidth, viewWidth);
  const int x = XOfPosition(caret_);
  if (x < scrollX_) {
    scrollX_ = x;
  } else if (x + CharWidth > scrollX_ + width) {
    // Scrolls just far enough to show the whole character cell at the caret, not only its left
    // edge.
    scrollX_ = x + CharWidth - width;
  }
}

}  // namespace qm_platform
