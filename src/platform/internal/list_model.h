// The items and the selection of a list box or of a combo box's list: a plain
// value that both window procedures hand their messages to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm_platform {

struct ListModel {
  std::vector<std::string> items;
  int current = -1;  // the selected row (-1: none)
  int top = 0;       // the first row shown

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // Adds an item at its sorted place (ignoring case) or at the end; its index.
  int Add(std::string_view text, bool sorted);
  // Inserts before `index`, or at the end for -1; -1 when the index is beyond the end.
  int Insert(int index, std::string_view text);
  bool Delete(int index);
  void Reset();
  // The next row after `after` whose text begins with `prefix` (ignoring case), wrapping; -1: none.
  int Find(int after, std::string_view prefix) const;
  // The next row after the current one whose first non-blank character is `c`, wrapping; -1: none.
  int FindByLetter(char c) const;
  // Moves `top` so that the current row is among the `rows` shown.
  void ScrollToCurrent(int rows);
  // Keeps `top` within the rows that can be shown.
  void ClampTop(int rows);
  // Copies the item's text, ended by a zero, to `out` (which holds it: the
  // caller asked its length first); its length, or -1 for no such item.
  int CopyItem(int index, char* out) const;
};

// A row counted as a 16-bit index is -1 when it is 0xFFFF, as the callers of
// the 16-bit system pass it; larger values stand as they are.
int IndexFromWParam(unsigned long long wParam);
// The answer to a get-text message (LB_GETTEXT, CB_GETLBTEXT): the length
// copied into the buffer lParam points at, or `error` for no such item.
long long CopyItemAnswer(const ListModel& list, unsigned long long wParam, long long lParam, long long error);

}  // namespace qm_platform
