#include "script/eval/compare.h"

#include <array>

#include "common/text.h"

namespace {

using SortTable = std::array<unsigned char, 256>;

// Every byte as it sorts under Text: a letter as its lower-case form. Built from
// the code page's upper-case table, so both fold exactly the same letters.
SortTable MakeSortTable(int codePage) {
  SortTable lower{};
  for (int c = 0; c < 256; ++c) lower[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
  // The first lower-case letter of each upper-case one stands for all its forms
  // (the Turkish dotless i shares I with i).
  std::array<bool, 256> taken{};
  for (int c = 0; c < 256; ++c) {
    const unsigned char upper = common::CodePageUpper(static_cast<unsigned char>(c), codePage);
    if (upper != c && !taken[upper]) {
      lower[upper] = static_cast<unsigned char>(c);
      taken[upper] = true;
    }
  }
  SortTable sort{};
  for (int c = 0; c < 256; ++c)
    sort[static_cast<std::size_t>(c)] = lower[common::CodePageUpper(static_cast<unsigned char>(c), codePage)];
  return sort;
}

struct TextCompareSetting {
  int codePage = common::kDefaultCodePage;
  SortTable sort = MakeSortTable(common::kDefaultCodePage);
};

TextCompareSetting& Setting() {
  static TextCompareSetting setting;
  return setting;
}

}  // namespace

int TextCodePage() { return Setting().codePage; }

void SetTextCodePage(int codePage) {
  TextCompareSetting& s = Setting();
  if (s.codePage == codePage) return;
  s.codePage = codePage;
  s.sort = MakeSortTable(codePage);
}

int CompareTextNoCase(std::string_view left, std::string_view right) {
  const TextCompareSetting& s = Setting();
  const std::size_t n = left.size() < right.size() ? left.size() : right.size();
  bool trail = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(left[i]);
    const auto b = static_cast<unsigned char>(right[i]);
    const unsigned char fa = trail ? a : s.sort[a];
    const unsigned char fb = trail ? b : s.sort[b];
    if (fa != fb) return fa < fb ? -1 : 1;
    trail = !trail && common::IsLeadByte(a, s.codePage);
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}
