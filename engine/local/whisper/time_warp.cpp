/*
 * Smooths rows of values, aligns rows to columns, and reads a start column for each row from the
 * alignment. TimeWarp fills a table of cheapest totals column by column, remembers the move into
 * each cell, and walks back from the last cell. FirstColumnOfRows depends on the path running
 * forwards, as TimeWarp returns it.
 */
#include "engine/local/whisper/time_warp.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vl {

void MedianFilterRows(std::vector<float>& x, int rows, int cols, int width) {
  const int half = width / 2;
  // Mirroring reaches at most half columns past an edge, so cols > half keeps every mirrored index
  // inside the row.
  if (half <= 0 || cols <= half || rows <= 0) return;
  std::vector<float> padded(static_cast<size_t>(cols + 2 * half)), window(static_cast<size_t>(width));
  for (int r = 0; r < rows; ++r) {
    float* row = x.data() + static_cast<size_t>(r) * static_cast<size_t>(cols);
    // Mirrored without repeating the edge: a b c | b a.
    for (int i = 0; i < cols + 2 * half; ++i) {
      int j = i - half;
      if (j < 0) j = -j;
      // With cols = 5 and half = 2, i = 7 gives j = 5, which folds back to 2 * 4 - 5 = 3.
      if (j >= cols) j = 2 * (cols - 1) - j;
      padded[static_cast<size_t>(i)] = row[j];
    }
    for (int c = 0; c < cols; ++c) {
      // The window is read from padded, not from row, so medians already written do not feed into
      // later ones.
      std::copy(padded.begin() + c, padded.begin() + c + width, window.begin());
      std::nth_element(window.begin(), window.begin() + half, window.end());
      row[c] = window[static_cast<size_t>(half)];
    }
  }
}

WarpPath TimeWarp(const std::vector<float>& cost, int rows, int cols) {
  WarpPath path;
  if (rows <= 0 || cols <= 0) return path;
  const size_t w = static_cast<size_t>(cols) + 1;
  const double inf = std::numeric_limits<double>::infinity();
  // The table has an extra row and column of infinity around the costs. With total[0] the lone
  // finite border cell, a path can begin nowhere but at the first row and column.
  std::vector<double> total((static_cast<size_t>(rows) + 1) * w, inf);
  // 0: diagonal, 1: from the row above, 2: from the column before.
  std::vector<uint8_t> came(total.size(), 2);
  total[0] = 0;
  for (int j = 1; j <= cols; ++j) {
    for (int i = 1; i <= rows; ++i) {
      const size_t at = static_cast<size_t>(i) * w + static_cast<size_t>(j);
      const double diag = total[at - w - 1], up = total[at - w], left = total[at - 1];
      double best = left;
      uint8_t from = 2;
      if (diag < up && diag < left) {
        best = diag;
        from = 0;
      } else if (up < diag && up < left) {
        best = up;
        from = 1;
      }
      // Indices into total are one higher than those into cost, because of the border.
      total[at] = cost[static_cast<size_t>(i - 1) * static_cast<size_t>(cols) + static_cast<size_t>(j - 1)] + best;
      came[at] = from;
    }
  }
  int i = rows, j = cols;
  // The walk collects cells from end to start, hence the reversal below. Cell (1, 1) came
  // diagonally from total[0], which ends the loop.
  while (i > 0 && j > 0) {
    path.row.push_back(i - 1);
    path.col.push_back(j - 1);
    const uint8_t from = came[static_cast<size_t>(i) * w + static_cast<size_t>(j)];
    if (from == 0 || from == 1) --i;
    if (from == 0 || from == 2) --j;
  }
  std::reverse(path.row.begin(), path.row.end());
  std::reverse(path.col.begin(), path.col.end());
  return path;
}

std::vector<int> FirstColumnOfRows(const WarpPath& path, int rows) {
  std::vector<int> first(static_cast<size_t>(std::max(0, rows)), -1);
  for (size_t k = 0; k < path.row.size(); ++k) {
    const int r = path.row[k];
    // The first visit wins: rows 0, 0, 1 at columns 0, 1, 2 give {0, 2}.
    if (r >= 0 && r < rows && first[static_cast<size_t>(r)] < 0) first[static_cast<size_t>(r)] = path.col[k];
  }
  // A row the path never reached (it cannot, but a caller's matrix may be
  // odd) takes its predecessor's time.
  for (size_t r = 0; r < first.size(); ++r) {
    if (first[r] < 0) first[r] = r > 0 ? first[r - 1] : 0;
  }
  return first;
}

}  // namespace vl
