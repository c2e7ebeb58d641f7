// The edit control's model driven directly: line queries, editing, undo, the limit.
#include "platform/internal/edit_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal/core.h"

using qm_platform::EditKey;
using qm_platform::EditModel;
using qm_platform::EditResult;

namespace {

constexpr std::size_t npos = std::string::npos;

// Both vectors need one entry per line, because the test indexes them up to lines. Lengths leave
// out the break: "ab\r\ncde" has starts 0 and 4, since the break takes two characters, and lengths
// 2 and 3.
struct LineCase {
  const char* name;
  std::string text;
  std::size_t lines;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> lengths;
};

TEST(EditModelLines, CountsStartsAndLengths) {
  const std::vector<LineCase> cases = {
      {"empty", "", 1, {0}, {0}},
      {"one line", "abc", 1, {0}, {3}},
      {"last line without break", "ab\r\ncde", 2, {0, 4}, {2, 3}},
      {"ends with a break", "ab\r\n", 2, {0, 4}, {2, 0}},
      {"empty lines", "\r\n\r\n", 3, {0, 2, 4}, {0, 0, 0}},
      {"lone CR and LF are characters", "a\rb\nc", 1, {0}, {5}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditModel m;
    m.SetText(c.text);
    // The count is asserted rather than expected, so a wrong one ends the test before the loop
    // asks about lines the model does not have.
    ASSERT_EQ(m.LineCount(), c.lines);
    for (std::size_t i = 0; i < c.lines; ++i) {
      EXPECT_EQ(m.LineIndex(i), c.starts[i]) << "line " << i;
      EXPECT_EQ(m.LineLengthAt(i), c.lengths[i]) << "line " << i;
      EXPECT_EQ(m.LineFromChar(c.starts[i]), i);
    }
    // Line numbers start at 0, so the count itself is the first number without a line, and
    // LineIndex answers it with npos instead of clamping as LineFromChar does.
    EXPECT_EQ(m.LineIndex(c.lines), npos);
    // Beyond the end counts as the last line.
    EXPECT_EQ(m.LineFromChar(c.text.size() + 10), c.lines - 1);
  }
}

TEST(EditModelLines, CharactersOfABreakBelongToTheLineTheyEnd) {
  EditModel m;
  m.SetText("ab\r\ncd");
  EXPECT_EQ(m.LineFromChar(2), 0u);  // the CR
  EXPECT_EQ(m.LineFromChar(3), 0u);  // the LF
  EXPECT_EQ(m.LineFromChar(4), 1u);
  // LineLength takes a character position, unlike LineLengthAt, which takes a line number.
  // Position 3 is the LF of the first line, so the answer is the length of "ab".
  EXPECT_EQ(m.LineLength(3), 2u);
}

TEST(EditModelLines, ALongTextOf32000Characters) {
  std::string text;
  for (int i = 0; i < 3200; ++i) text += "abcdefgh\r\n";
  ASSERT_EQ(text.size(), 32000u);
  EditModel m;
  m.SetText(text);
  EXPECT_EQ(m.LineCount(), 3201u);
  EXPECT_EQ(m.LineIndex(3199), 31990u);
  EXPECT_EQ(m.LineFromChar(31999), 3199u);
  EXPECT_EQ(m.LineFromChar(32000), 3200u);
  EXPECT_EQ(m.LineLengthAt(3200), 0u);
  // The end lies beyond the text and is clamped to its length.
  m.SetSel(0, 32767);
  EXPECT_EQ(m.SelEnd(), 32000u);
}

// The line table is kept up to date across changes: after every step of a
// long mixed sequence it must agree with a fresh model of the same text.
TEST(EditModelLines, LinesStayRightAcrossEveryKindOfChange) {
  EditModel m;
  m.SetText("a\r\nb");
  std::uint32_t seed = 12345;
  // A fixed seed gives the same sequence on every run, so a failing step number can be reproduced.
  // The unsigned arithmetic wraps by definition, and the result comes from the upper 16 bits. The
  // range must not be zero because it is a divisor; the calls below pass len + 1 or a positive
  // constant.
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  // Lone halves and the reversed pair can form or split a break together with the text around
  // them: "\n" inserted right after a lone "\r" makes a line that neither piece has by itself.
  // Each row holds five bytes, just enough for "\r\nyz" and its terminator.
  const char pieces[][5] = {"\r", "\n", "\r\n", "x", "\r\nyz", "\n\r"};
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    ASSERT_GE(m.LineCount(), 1u);  // the table exists before the change
    const std::size_t len = m.Length();
    // The range is len + 1 so that the position after the last character can be drawn too, and an
    // empty text still gives a valid range.
    const std::size_t a = next(static_cast<std::uint32_t>(len + 1));
    const std::size_t b = next(static_cast<std::uint32_t>(len + 1));
    m.SetSel(a, std::min(len, b));
    switch (next(5)) {
      // False marks the text as not typed, which keeps it from being cut to the limit.
      case 0: m.ReplaceSel(pieces[next(6)], false); break;
      // Typing '\r' inserts a whole CR LF pair, while ReplaceSel above can insert half of one.
      case 1: m.TypeChar(next(2) != 0 ? '\r' : 'q'); break;
      case 2: m.Backspace(); break;
      case 3: m.DeleteForward(); break;
      default: m.Undo(); break;
    }
    // The fresh model gets the whole text at once and has no earlier table to carry over, so an
    // entry left stale in m by an incremental update shows up as a different count or start.
    EditModel fresh;
    fresh.SetText(m.Text());
    ASSERT_EQ(m.LineCount(), fresh.LineCount());
    for (std::size_t line = 0; line < fresh.LineCount(); ++line)
      ASSERT_EQ(m.LineIndex(line), fresh.LineIndex(line));
  }
}

TEST(EditModelLines, UnselectedLengthOfTheSelectionsLines) {
  EditModel m;
  m.SetText("abcdef\r\nghij");
  m.SetSel(2, 4);
  // With npos, LineLength counts the characters outside the selection on the lines it touches,
  // without their breaks. Selecting 2 to 4 takes out "cd" and leaves 2 + 2.
  EXPECT_EQ(m.LineLength(npos), 4u);  // "ab" and "ef"
  // The selection runs from "e" over the break to just before "i", which is at position 10. The
  // break is not counted on either side.
  m.SetSel(4, 10);
  EXPECT_EQ(m.LineLength(npos), 4u + 2u);  // "abcd" and "ij"
  // An empty selection takes nothing out, so the whole length of the caret's line remains.
  m.SetSel(3, 3);
  EXPECT_EQ(m.LineLength(npos), 6u);
}

TEST(EditModelSelection, ClampsAndNeverSplitsABreak) {
  EditModel m;
  m.SetText("ab\r\ncd");
  // Position 3 lies between the CR and the LF, so the start moves back to 2, before the break. The
  // end is clamped to the length, 6.
  m.SetSel(3, 32767);
  EXPECT_EQ(m.SelStart(), 2u);
  EXPECT_EQ(m.SelEnd(), 6u);
  m.SetSel(5, 1);  // a backwards selection keeps its caret at the start
  EXPECT_EQ(m.SelStart(), 1u);
  EXPECT_EQ(m.SelEnd(), 5u);
  EXPECT_EQ(m.Caret(), 1u);
}

// A key step: what to do and the text and selection after it.
enum class Op {
  // The only step that needs data: each Type takes the next character of EditCase::typed.
  Type,
  Back,
  Del,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  CtrlHome,
  CtrlEnd,
  CtrlLeft,
  CtrlRight,
  ShiftLeft,
  ShiftRight,
  ShiftEnd,
  PageDown,
  PageUp,
  Undo
};

// The anchor may lie behind the caret, which makes a backwards selection, as in "delete takes the
// selection" with 3 and 1. The wanted start and end are ordered bounds and do not tell at which
// end the caret is.
struct EditCase {
  const char* name;
  std::string text;
  std::size_t anchor, caret;
  std::vector<Op> ops;
  std::string typed;  // the characters the Type steps use, one each
  std::string want;
  std::size_t wantStart, wantEnd;
};

// Runs the steps in order on one model, so undo grouping and the remembered column carry over from
// step to step. A case with more Type steps than typed characters makes at() throw instead of
// reading past the string.
void Apply(EditModel& m, const EditCase& c) {
  std::size_t next = 0;
  for (Op op : c.ops) {
    switch (op) {
      // Without the cast, a character above 127 would be negative where char is signed.
      case Op::Type: m.TypeChar(static_cast<unsigned char>(c.typed.at(next++))); break;
      case Op::Back: m.Backspace(); break;
      case Op::Del: m.DeleteForward(); break;
      // The first flag is Shift, which keeps the anchor and extends the selection; the second is
      // Ctrl. The last argument is the number of visible lines, by which the page keys move.
      case Op::Left: m.MoveCaret(EditKey::Left, false, false, 3); break;
      case Op::Right: m.MoveCaret(EditKey::Right, false, false, 3); break;
      case Op::Up: m.MoveCaret(EditKey::Up, false, false, 3); break;
      case Op::Down: m.MoveCaret(EditKey::Down, false, false, 3); break;
      case Op::Home: m.MoveCaret(EditKey::Home, false, false, 3); break;
      case Op::End: m.MoveCaret(EditKey::End, false, false, 3); break;
      case Op::CtrlHome: m.MoveCaret(EditKey::Home, false, true, 3); break;
      case Op::CtrlEnd: m.MoveCaret(EditKey::End, false, true, 3); break;
      case Op::CtrlLeft: m.MoveCaret(EditKey::Left, false, true, 3); break;
      case Op::CtrlRight: m.MoveCaret(EditKey::Right, false, true, 3); break;
      case Op::ShiftLeft: m.MoveCaret(EditKey::Left, true, false, 3); break;
      case Op::ShiftRight: m.MoveCaret(EditKey::Right, true, false, 3); break;
      case Op::ShiftEnd: m.MoveCaret(EditKey::End, true, false, 3); break;
      case Op::PageDown: m.MoveCaret(EditKey::PageDown, false, false, 3); break;
      case Op::PageUp: m.MoveCaret(EditKey::PageUp, false, false, 3); break;
      case Op::Undo: m.Undo(); break;
    }
  }
}

TEST(EditModelEditing, KeysTable) {
  // Every line but the last takes four characters with its break, so line n starts at 4 * n. With
  // three visible lines, Page Down goes from 0 to 12, then only to 16, the last line, and Page Up
  // from 16 goes to 4.
  const std::string five = "l0\r\nl1\r\nl2\r\nl3\r\nl4";
  // In "down keeps the column" the lines start at 0, 6 and 10. Column 3 does not exist in "xy",
  // yet the second Down returns to it and ends at 10 + 3. In the undo cases, text that is put back
  // ends up selected, and a Backspace over characters just typed belongs to the same step as the
  // typing, so one Undo leads back to "x".
  const std::vector<EditCase> cases = {
      {"type into empty", "", 0, 0, {Op::Type, Op::Type}, "hi", "hi", 2, 2},
      {"enter is CR LF", "ab", 1, 1, {Op::Type}, "\r", "a\r\nb", 3, 3},
      {"tab is a character", "ab", 1, 1, {Op::Type}, "\t", "a\tb", 2, 2},
      {"typing replaces the selection", "abcd", 1, 3, {Op::Type}, "X", "aXd", 2, 2},
      {"backspace removes a whole break", "ab\r\ncd", 4, 4, {Op::Back}, "", "abcd", 2, 2},
      {"backspace at the start does nothing", "ab", 0, 0, {Op::Back}, "", "ab", 0, 0},
      {"delete removes a whole break", "ab\r\ncd", 2, 2, {Op::Del}, "", "abcd", 2, 2},
      {"delete at the end does nothing", "ab", 2, 2, {Op::Del}, "", "ab", 2, 2},
      {"delete takes the selection", "abcd", 3, 1, {Op::Del}, "", "ad", 1, 1},
      {"left over a break", "ab\r\ncd", 4, 4, {Op::Left}, "", "ab\r\ncd", 2, 2},
      {"right over a break", "ab\r\ncd", 2, 2, {Op::Right}, "", "ab\r\ncd", 4, 4},
      {"left collapses a selection to its start", "abcd", 1, 3, {Op::Left}, "", "abcd", 1, 1},
      {"right collapses a selection to its end", "abcd", 3, 1, {Op::Right}, "", "abcd", 3, 3},
      {"down keeps the column",
       "abcd\r\nxy\r\nefgh",
       3,
       3,
       {Op::Down, Op::Down},
       "",
       "abcd\r\nxy\r\nefgh",
       13,
       13},
      {"up from the first line stays", "abc", 2, 2, {Op::Up}, "", "abc", 2, 2},
      {"down on the last line stays on it", "ab\r\ncd", 5, 5, {Op::Down}, "", "ab\r\ncd", 5, 5},
      {"home and end", "ab\r\ncde", 5, 5, {Op::Home}, "", "ab\r\ncde", 4, 4},
      {"end of line", "ab\r\ncde", 4, 4, {Op::End}, "", "ab\r\ncde", 7, 7},
      {"ctrl home", "ab\r\ncd", 5, 5, {Op::CtrlHome}, "", "ab\r\ncd", 0, 0},
      {"ctrl end", "ab\r\ncd", 1, 1, {Op::CtrlEnd}, "", "ab\r\ncd", 6, 6},
      {"ctrl right to the next word", "Dim x = 1", 0, 0, {Op::CtrlRight}, "", "Dim x = 1", 4, 4},
      {"ctrl right twice", "Dim x = 1", 0, 0, {Op::CtrlRight, Op::CtrlRight}, "", "Dim x = 1", 6, 6},
      {"ctrl right stops at the line's end", "ab\r\ncd", 0, 0, {Op::CtrlRight}, "", "ab\r\ncd", 2, 2},
      {"ctrl right crosses the break", "ab\r\ncd", 2, 2, {Op::CtrlRight}, "", "ab\r\ncd", 4, 4},
      {"ctrl left to the word's start", "Dim xyz", 6, 6, {Op::CtrlLeft}, "", "Dim xyz", 4, 4},
      {"ctrl left over blanks", "Dim xyz", 4, 4, {Op::CtrlLeft}, "", "Dim xyz", 0, 0},
      {"ctrl left crosses the break", "ab\r\ncd", 4, 4, {Op::CtrlLeft}, "", "ab\r\ncd", 2, 2},
      {"shift extends", "abcd", 1, 1, {Op::ShiftRight, Op::ShiftRight}, "", "abcd", 1, 3},
      {"shift extends backwards", "abcd", 2, 2, {Op::ShiftLeft, Op::ShiftLeft}, "", "abcd", 0, 2},
      {"shift end", "abcd", 1, 1, {Op::ShiftEnd}, "", "abcd", 1, 4},
      {"page down by the visible lines", five, 0, 0, {Op::PageDown}, "", five, 12, 12},
      {"page down stops at the last line", five, 12, 12, {Op::PageDown}, "", five, 16, 16},
      {"page up", five, 16, 16, {Op::PageUp}, "", five, 4, 4},
      {"undo typing as one step", "", 0, 0, {Op::Type, Op::Type, Op::Type, Op::Undo}, "abc", "", 0, 0},
      {"undo twice redoes", "", 0, 0, {Op::Type, Op::Type, Op::Undo, Op::Undo}, "ab", "ab", 0, 2},
      {"undo backspaces as one step", "abc", 3, 3, {Op::Back, Op::Back, Op::Undo}, "", "abc", 1, 3},
      {"undo deletes as one step", "abc", 0, 0, {Op::Del, Op::Del, Op::Undo}, "", "abc", 0, 2},
      {"backspace over typing then undo",
       "x",
       1,
       1,
       {Op::Type, Op::Type, Op::Back, Op::Undo},
       "ab",
       "x",
       1,
       1},
      {"undo a replaced selection", "abcd", 1, 3, {Op::Type, Op::Undo}, "Z", "abcd", 1, 3},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditModel m;
    m.SetText(c.text);
    // SetSel clamps to the text held at that moment, so the selection has to be set after SetText.
    m.SetSel(c.anchor, c.caret);
    Apply(m, c);
    EXPECT_EQ(m.Text(), c.want);
    EXPECT_EQ(m.SelStart(), c.wantStart);
    EXPECT_EQ(m.SelEnd(), c.wantEnd);
  }
}

TEST(EditModelLimit, TypedTextStopsAtTheLimitButSetTextDoesNot) {
  EditModel m;
  m.SetLimit(4);
  m.SetText("abcdef");  // not limited
  EXPECT_EQ(m.Length(), 6u);
  m.SetText("abc");
  m.SetSel(3, 3);
  EXPECT_EQ(m.TypeChar('d'), EditResult::Changed);
  // The text already has four characters, so the fifth is refused and the text stays as it was.
  EXPECT_EQ(m.TypeChar('e'), EditResult::Refused);
  EXPECT_EQ(m.Text(), "abcd");
  // Enter needs two characters of room.
  m.SetText("abc");
  m.SetSel(3, 3);
  EXPECT_EQ(m.TypeChar('\r'), EditResult::Refused);
  EXPECT_EQ(m.Text(), "abc");
  // Replacing a selection frees its room first.
  m.SetText("abcd");
  m.SetSel(0, 1);
  // The room is counted without the selected character: 4 - 1 + 1 still fits the limit of 4.
  EXPECT_EQ(m.TypeChar('Z'), EditResult::Changed);
  EXPECT_EQ(m.Text(), "Zbcd");
}

TEST(EditModelLimit, PastedTextIsCutToFitWithoutHalfABreak) {
  EditModel m;
  m.SetLimit(4);
  m.SetText("ab");
  m.SetSel(2, 2);
  // There is room for two characters, but "c\r" would end in half a break, so only "c" goes in and
  // one place stays free.
  EXPECT_EQ(m.ReplaceSel("c\r\nd"), EditResult::Truncated);
  EXPECT_EQ(m.Text(), "abc");
  // The caret now stands after "c" with one place left, so "x" goes in. Truncated means that a
  // part was inserted; the next call finds no room at all and gets Refused.
  EXPECT_EQ(m.ReplaceSel("xyz"), EditResult::Truncated);
  EXPECT_EQ(m.Text(), "abcx");
  EXPECT_EQ(m.ReplaceSel("q"), EditResult::Refused);
  EXPECT_EQ(m.Text(), "abcx");
  // Unlimited replacement (not typed) is not cut.
  EXPECT_EQ(m.ReplaceSel("long", false), EditResult::Changed);
  EXPECT_EQ(m.Text(), "abcxlong");
}

TEST(EditModelLimit, ZeroMeansTheLargestLimit) {
  EditModel m;
  m.SetLimit(0);
  EXPECT_EQ(m.Limit(), 65535u);
}

TEST(EditModelFlags, ModifyFlagAndUndoAfterSetText) {
  EditModel m;
  m.SetText("abc");
  EXPECT_FALSE(m.Modified());
  EXPECT_FALSE(m.CanUndo());
  m.SetSel(3, 3);
  m.TypeChar('d');
  EXPECT_TRUE(m.Modified());
  EXPECT_TRUE(m.CanUndo());
  // SetText starts a new document: it clears the modify flag and the undo history together, so the
  // typed 'd' cannot be undone into the new text.
  m.SetText("x");
  EXPECT_FALSE(m.Modified());
  EXPECT_FALSE(m.CanUndo());
  EXPECT_EQ(m.Undo(), EditResult::Unchanged);
}

TEST(EditModelLock, ALockedBufferRefusesEveryChange) {
  EditModel m;
  m.SetText("abc");
  m.SetSel(1, 2);
  m.Lock();
  // The selection is not empty, so each of these calls would have something to change if the
  // buffer were not locked. Locked is a result of its own, apart from Refused, which stands for a
  // lack of room.
  EXPECT_EQ(m.TypeChar('x'), EditResult::Locked);
  EXPECT_EQ(m.Backspace(), EditResult::Locked);
  EXPECT_EQ(m.DeleteForward(), EditResult::Locked);
  EXPECT_EQ(m.ReplaceSel("q"), EditResult::Locked);
  EXPECT_EQ(m.SetText("new"), EditResult::Locked);
  EXPECT_EQ(m.Text(), "abc");
  m.SetSel(0, 0);  // the selection still moves (an error places the caret)
  EXPECT_EQ(m.Caret(), 0u);
  m.Unlock();
  EXPECT_EQ(m.TypeChar('x'), EditResult::Changed);
}

TEST(EditModelLayout, TabStopsInDialogUnits) {
  using qm_platform::CharWidth;
  EditModel m;
  m.SetText("\tab\tc");
  // With none set: every 32 units, 8 characters.
  EXPECT_EQ(m.XOfPosition(1), 8 * CharWidth);
  // Four horizontal dialog units make one character, so a single value of 16 sets a stop at every
  // fourth character. The first tab ends at 4, "ab" at 6, and the second tab runs on to the stop
  // at 8.
  m.SetTabStops({16});  // every 4 characters
  EXPECT_EQ(m.XOfPosition(1), 4 * CharWidth);
  EXPECT_EQ(m.XOfPosition(3), 6 * CharWidth);
  EXPECT_EQ(m.XOfPosition(4), 8 * CharWidth);
  // A click in the first half of a tab lands before it, in the second half after it.
  EXPECT_EQ(m.PositionAtX(0, CharWidth), 0u);
  // The tab covers four character widths, so its middle is at two: a click at one gives position
  // 0, a click at three gives 1.
  EXPECT_EQ(m.PositionAtX(0, 3 * CharWidth), 1u);
}

TEST(EditModelLayout, HitTestAndWordSelection) {
  using qm_platform::CharHeight;
  using qm_platform::CharWidth;
  EditModel m;
  m.SetText("Dim abc\r\nx = 12");
  // The second line starts at 9, after seven characters and a break, so column 2 on it is position
  // 11.
  EXPECT_EQ(m.PositionAtPoint(2 * CharWidth, CharHeight + 1), 11u);
  EXPECT_EQ(m.PositionAtPoint(100 * CharWidth, 0), 7u);  // past the line's end
  EXPECT_EQ(m.PositionAtPoint(0, 50 * CharHeight), 9u);  // below the last line
  m.SelectWordAt(5);
  EXPECT_EQ(m.SelectedText(), "abc");
  m.SelectWordAt(7);  // at the line's end: the word before it
  EXPECT_EQ(m.SelectedText(), "abc");
}

TEST(EditModelScrolling, TheCaretStaysInView) {
  using qm_platform::CharHeight;
  using qm_platform::CharWidth;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "0123456789012345678901234567890123456789\r\n";
  EditModel m;
  m.SetText(text);
  m.SetSel(m.LineIndex(10), m.LineIndex(10));
  m.ScrollCaretIntoView(10 * CharWidth, 4 * CharHeight);
  EXPECT_EQ(m.FirstVisibleLine(), 7u);
  // Going up, the caret's line becomes the first visible one.
  m.SetSel(m.LineIndex(2), m.LineIndex(2));
  m.ScrollCaretIntoView(10 * CharWidth, 4 * CharHeight);
  EXPECT_EQ(m.FirstVisibleLine(), 2u);
  // Column 30 has to be the last of ten visible columns, so the view starts at 30 - 10 + 1 = 21.
  m.SetSel(m.LineIndex(2) + 30, m.LineIndex(2) + 30);
  m.ScrollCaretIntoView(10 * CharWidth, 4 * CharHeight);
  EXPECT_EQ(m.ScrollX(), 21 * CharWidth);
}

}  // namespace
