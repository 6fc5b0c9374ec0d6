// Position tree: a k-d tree over the plan positions of one outline, for the cap
// clipper's search of the positions near an ear. Holds position numbers (indices into
// the caller's plan), never the plan itself; knows nothing of ears or passes.
#pragma once

#include "mesh/plan_vectors.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace outline_extrude {

// An axis-aligned box of plan positions.
struct Box {
  double minX, minY, maxX, maxY;

  // The largest turn(u, p - origin) over the box's points p.
  double MaxTurn(const double u[3], Plan origin) const {
    return u[0] * ((u[0] >= 0 ? maxY : minY) - origin.y) -
           u[1] * ((u[1] <= 0 ? maxX : minX) - origin.x);
  }

  double SquaredDistanceTo(Plan p) const {
    const double dx = std::max(std::max(minX - p.x, p.x - maxX), 0.0);
    const double dy = std::max(std::max(minY - p.y, p.y - maxY), 0.0);
    return dx * dx + dy * dy;
  }
};

// A k-d tree over plan positions with finite coordinates; positions with a
// non-finite coordinate are kept aside, for the caller to test in every search.
class PositionTree {
 public:
  // Indexes the given positions of `plan`, replacing what was indexed before.
  void Build(const std::vector<Plan>& plan, const std::vector<int>& positions);

  // How many positions the last Build was given, the unbounded ones included.
  std::size_t IndexedCount() const { return indexedCount_; }
  // The largest coordinate magnitude indexed.
  double Scale() const { return scale_; }
  // The positions with a non-finite coordinate, which Search never visits.
  const std::vector<int>& Unbounded() const { return unbounded_; }

  // Hands every indexed position in a box that mayHold(box) accepts to visit(k), until
  // visit returns true; returns whether it did. A small tree hands out all positions.
  template <typename BoxTest, typename Visit>
  bool Search(const BoxTest& mayHold, const Visit& visit) {
    if (nodes_.empty()) return std::any_of(order_.begin(), order_.end(), visit);
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
      const Node& node = nodes_[static_cast<std::size_t>(stack_.back())];
      stack_.pop_back();
      if (!mayHold(node.box)) continue;
      if (node.left < 0) {
        for (int i = node.begin; i < node.end; ++i) {
          if (visit(order_[static_cast<std::size_t>(i)])) return true;
        }
      } else {
        stack_.push_back(node.left + 1);
        stack_.push_back(node.left);
      }
    }
    return false;
  }

 private:
  // A leaf when left < 0; otherwise its children are nodes left and left + 1.
  struct Node {
    Box box;
    int begin, end;
    int left;
  };

  void BuildNode(const std::vector<Plan>& plan, int slot, int begin, int end);

  std::vector<int> order_;
  std::vector<Node> nodes_;
  std::vector<int> unbounded_;
  std::vector<int> stack_;
  std::size_t indexedCount_ = 0;
  double scale_ = 0;
};

}  // namespace outline_extrude
