#pragma once
// The two numeric steps that turn attention weights into word times: a
// median filter along time, and dynamic time warping of tokens onto audio
// frames.
#include <vector>

namespace vl {

// Each row of x [rows x cols] replaced by its running median over `width`
// columns (odd), the row mirrored at its ends. Rows no longer than half the
// width are left as they are.
void MedianFilterRows(std::vector<float>& x, int rows, int cols, int width);

// The cheapest monotonic path from (0, 0) to (rows-1, cols-1) through
// cost [rows x cols], moving one row, one column or both at each step; ties
// move along time. The i-th step of the path is at (row[i], col[i]).
struct WarpPath {
  std::vector<int> row, col;
};
WarpPath TimeWarp(const std::vector<float>& cost, int rows, int cols);

// For every row, the first column the path reaches it at.
std::vector<int> FirstColumnOfRows(const WarpPath& path, int rows);

}  // namespace vl
