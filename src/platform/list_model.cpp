// The rows of a list box or a combo box's list, and the selection among them.
#include <algorithm>
#include <climits>
#include <cstring>

#include "common/text.h"
#include "platform/internal/list_model.h"

namespace qm_platform {
namespace {

// Keeps the rows, the selected row and the first shown row in step as rows come and go. Insertions
// and deletions shift the selection so that it stays on the same text, and both searches start
// just after a given row and wrap round. Raw message words are turned into row numbers before they
// reach the list.
bool LessNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = common::AsciiLower(a[i]), y = common::AsciiLower(b[i]);
    // The bytes are compared as unsigned, so those above 127 sort after the ASCII ones even where
    // char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && common::EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

int IndexFromWParam(unsigned long long wParam) {
  // 0xFFFF becomes -1 only with no higher bits set: 0x1FFFF stays 131071. A full-width -1 is
  // caught by the next test.
  if ((wParam & 0xFFFFu) == 0xFFFFu && (wParam >> 16) == 0) return -1;
  if (wParam > static_cast<unsigned long long>(INT_MAX)) return -1;
  return static_cast<int>(wParam);
}

int ListModel::Add(std::string_view text, bool sorted) {
  auto at = items.end();
  // The upper bound puts a text after its equals: "PEAR" added to "Apple", "pear" gets index 2.
  // The rows must already be in order for this.
  if (sorted)
    at = std::upper_bound(items.begin(), items.end(), text,
                          [](std::string_view t, const std::string& item) { return LessNoCase(t, item); });
  const int index = static_cast<int>(at - items.begin());
  items.insert(at, std::string(text));
  if (current >= index) ++current;
  return index;
}

int ListModel::Insert(int index, std::string_view text) {
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return -1;
  items.insert(items.begin() + index, std::string(text));
  if (current >= index) ++current;
  return index;
}

bool ListModel::Delete(int index) {
  if (!Valid(index)) return false;
  items.erase(items.begin() + index);
  if (current == index) {
    current = -1;
  } else if (current > index) {
    --current;
  }
  // With 5 rows and top 4, deleting one leaves 4 rows and moves top to 3.
  if (top >= Count()) top = std::max(0, Count() - 1);
  return true;
}

void ListModel::Reset() {
  items.clear();
  current = -1;
  top = 0;
}

int ListModel::Find(int after, std::string_view prefix) const {
  const int n = Count();
  if (n == 0) return -1;
  const int start = Valid(after) ? after + 1 : 0;
  for (int step = 0; step < n; ++step) {
    // With 5 rows and `after` 3 the order is 4, 0, 1, 2, 3, so `after` itself is tried last.
    const int i = (start + step) % n;
    if (StartsNoCase(items[static_cast<std::size_t>(i)], prefix)) return i;
  }
  return -1;
}

int ListModel::FindByLetter(char c) const {
  const int n = Count();
  const char want = common::AsciiLower(c);
  for (int step = 1; step <= n; ++step) {
    // With no selection the first step gives (-1 + 1 + n) % n = 0, the first row.
    const int i = ((current < 0 ? -1 : current) + step + n) % n;
    const std::string& t = items[static_cast<std::size_t>(i)];
    const std::size_t first = t.find_first_not_of(' ');
    if (first != std::string::npos && common::AsciiLower(t[first]) == want) return i;
  }
  return -1;
}

void ListModel::ScrollToCurrent(int rows) {
  rows = std::max(1, rows);
  if (current >= 0) {
    if (current < top) top = current;
    // Row 9 with 4 rows shown gives top 6, so rows 6 to 9 are in view.
    if (current >= top + rows) top = current - rows + 1;
  }
  ClampTop(rows);
}

void ListModel::ClampTop(int rows) {
  rows = std::max(1, rows);
  top = std::clamp(top, 0, std::max(0, Count() - rows));
}

int ListModel::CopyItem(int index, char* out) const {
  if (!Valid(index) || out == nullptr) return -1;
  const std::string& t = items[static_cast<std::size_t>(index)];
  std::memcpy(out, t.data(), t.size());
  out[t.size()] = '\0';
  return static_cast<int>(t.size());
}

long long CopyItemAnswer(const ListModel& list, unsigned long long wParam, long long lParam,
                         long long error) {
  const int copied = list.CopyItem(IndexFromWParam(wParam), reinterpret_cast<char*>(lParam));
  return copied < 0 ? error : static_cast<long long>(copied);
}

}  // namespace qm_platform
