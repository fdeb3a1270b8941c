// Coordinates across the ranks of a layered graph (Brandes–Köpf): one position per vertex along
// the layers, keeping neighbours apart and long edges straight.
#pragma once

#include <functional>
#include <vector>

namespace pw::diagram::layout {

struct PositionInput {
  std::vector<std::vector<int>> layers;  // one per rank, vertices left to right
  std::vector<std::vector<int>> up;      // up[v]: neighbours of v in the rank above
  std::vector<std::vector<int>> down;    // down[v]: neighbours of v in the rank below
  std::vector<double> width;             // size of v across the ranks
  std::vector<bool> dummy;               // v stands for a piece of a long edge
  std::vector<int> border;               // 0, 1 = left cluster border, 2 = right cluster border
  // Least distance between the centres of a and b when a stands directly left of b;
  // unset means (width[a] + width[b]) / 2.
  std::function<double(int a, int b)> sep;
};

// A centre coordinate per vertex, indexed 0..n-1 where n covers every array and every vertex in
// `layers`. Vertices in no layer get 0. Neighbours outside the adjacent layer and repeated
// vertices (after their first place) are ignored, missing array entries count as 0 / false.
std::vector<double> position(const PositionInput& in);

}  // namespace pw::diagram::layout
