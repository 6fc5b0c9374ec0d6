#include "mesh/position_tree.h"

#include <cmath>

namespace outline_extrude {

namespace {

// The tree's leaves hold at most this many positions; up to SmallOutline positions
// make no tree at all, and are searched straight through.
constexpr int LeafSize = 16;
constexpr std::size_t SmallOutline = 32;

}  // namespace

void PositionTree::Build(const std::vector<Plan>& plan, const std::vector<int>& positions) {
  unbounded_.clear();
  order_.clear();
  order_.reserve(positions.size());
  nodes_.clear();
  for (const int k : positions) (IsFinite(plan[k]) ? order_ : unbounded_).push_back(k);
  indexedCount_ = positions.size();
  scale_ = 0;
  for (const int k : order_) {
    scale_ = std::max({scale_, std::fabs(plan[k].x), std::fabs(plan[k].y)});
  }
  if (order_.size() <= SmallOutline) return;  // searched straight through
  nodes_.resize(1);
  BuildNode(plan, 0, 0, static_cast<int>(order_.size()));
}

// Fills node `slot` with order_[begin, end) and, past a leaf's size, reserves its
// two children side by side and fills them.
void PositionTree::BuildNode(const std::vector<Plan>& plan, int slot, int begin, int end) {
  const auto first = order_.begin() + begin;
  const auto last = order_.begin() + end;
  Box box{plan[*first].x, plan[*first].y, plan[*first].x, plan[*first].y};
  for (auto it = first; it != last; ++it) {
    box.minX = std::min(box.minX, plan[*it].x);
    box.maxX = std::max(box.maxX, plan[*it].x);
    box.minY = std::min(box.minY, plan[*it].y);
    box.maxY = std::max(box.maxY, plan[*it].y);
  }
  nodes_[static_cast<std::size_t>(slot)] = {box, begin, end, -1};
  if (end - begin <= LeafSize) return;
  // Split the wider side at its median.
  const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
  const int middle = begin + (end - begin) / 2;
  std::nth_element(first, order_.begin() + middle, last, [&](int p, int q) {
    return alongX ? plan[p].x < plan[q].x : plan[p].y < plan[q].y;
  });
  const int left = static_cast<int>(nodes_.size());
  nodes_.resize(nodes_.size() + 2);
  nodes_[static_cast<std::size_t>(slot)].left = left;
  BuildNode(plan, left, begin, middle);
  BuildNode(plan, left + 1, middle, end);
}

}  // namespace outline_extrude
