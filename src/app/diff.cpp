/*
 * Compares two texts line by line and prints the difference as hunks. UnifiedDiff cuts both texts
 * into lines, Diff turns the two lists into one ordered run of keep, remove and add edits, and the
 * hunk loop groups changes that lie close together with their context. The lines are views into
 * the caller's texts, and the edits hold only indexes into the line lists, so texts and lists must
 * outlive the printing.
 */
#include "app/diff.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Each line keeps its '\n', so "a\nb" gives "a\n" and "b", and a last line differs from the same
// line with a line end. An empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

enum class Op { Keep, Remove, Add };
struct Edit {
  Op op;
  std::size_t oldLine, newLine;  // indexes into the two line lists
};

// Edits between a and b: common prefix and suffix first (a form change touches
// few lines), then a longest-common-subsequence table over what is left.
std::vector<Edit> Diff(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  std::size_t suf = 0;
  // The bound leaves out what the prefix took, so no line is counted twice: for one line x against
  // x, x the prefix is 1 and the suffix stays 0.
  while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
    ++suf;
  const std::size_t n = a.size() - pre - suf, m = b.size() - pre - suf;
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < pre; ++i) edits.push_back({Op::Keep, i, i});
  // lcs[i][j]: length of the LCS of a[pre+i..] and b[pre+j..] within the middle part.
  std::vector<std::vector<std::uint32_t>> lcs(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  // Filled from the end backwards, because each cell needs its right, lower and diagonal
  // neighbours; the extra row and column of zeros stand for an exhausted side.
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = a[pre + i] == b[pre + j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    // The walk goes forwards through the table. On a tie the removal wins, so a replaced line
    // prints its '-' before its '+'.
    if (i < n && j < m && a[pre + i] == b[pre + j]) {
      edits.push_back({Op::Keep, pre + i, pre + j});
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      edits.push_back({Op::Remove, pre + i, pre + j});
      ++i;
    } else {
      edits.push_back({Op::Add, pre + i, pre + j});
      ++j;
    }
  }
  for (std::size_t k = 0; k < suf; ++k) edits.push_back({Op::Keep, pre + n + k, pre + m + k});
  return edits;
}

void AppendLine(std::string& out, char mark, std::string_view line, ShowLine show) {
  out.push_back(mark);
  out.append(show ? show(line) : std::string(line));
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view oldText, std::string_view newText, std::string_view oldLabel,
                        std::string_view newLabel, int context, ShowLine show) {
  if (oldText == newText) return {};
  const auto a = SplitLines(oldText), b = SplitLines(newText);
  const auto edits = Diff(a, b);
  const std::size_t ctx = static_cast<std::size_t>(std::max(context, 0));
  std::string out;
  out += "--- ";
  out.append(oldLabel);
  out += "\n+++ ";
  out.append(newLabel);
  out += "\n";
  std::size_t k = 0;
  while (k < edits.size()) {
    // Find the next change, then grow a hunk around it while changes are close.
    while (k < edits.size() && edits[k].op == Op::Keep) ++k;
    if (k == edits.size()) break;
    std::size_t begin = k >= ctx ? k - ctx : 0;
    std::size_t end = k;
    while (end < edits.size()) {
      if (edits[end].op != Op::Keep) {
        ++end;
        continue;
      }
      std::size_t run = end;
      while (run < edits.size() && edits[run].op == Op::Keep) ++run;
      // With a context of 3, six kept lines between two changes join them in one hunk, while seven
      // end the hunk.
      if (run == edits.size() || run - end > 2 * ctx) {
        end = std::min(run, end + ctx);
        break;
      }
      end = run;
    }
    std::size_t oldStart = edits[begin].oldLine, newStart = edits[begin].newLine;
    std::size_t oldCount = 0, newCount = 0;
    for (std::size_t e = begin; e < end; ++e) {
      if (edits[e].op != Op::Add) ++oldCount;
      if (edits[e].op != Op::Remove) ++newCount;
    }
    // With a start index of 4, a count of 2 gives "5,2", a count of 1 gives "5" and a count of 0
    // gives "4,0".
    auto range = [](std::size_t start, std::size_t count) {
      // diff -u writes an empty range as the line before it.
      std::size_t first = count == 0 ? start : start + 1;
      return std::to_string(first) + (count == 1 ? "" : "," + std::to_string(count));
    };
    out += "@@ -" + range(oldStart, oldCount) + " +" + range(newStart, newCount) + " @@\n";
    for (std::size_t e = begin; e < end; ++e) {
      switch (edits[e].op) {
        case Op::Keep: AppendLine(out, ' ', a[edits[e].oldLine], show); break;
        case Op::Remove: AppendLine(out, '-', a[edits[e].oldLine], show); break;
        case Op::Add: AppendLine(out, '+', b[edits[e].newLine], show); break;
      }
    }
    k = end;
  }
  return out;
}
