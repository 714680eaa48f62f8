// The search for the cheapest order of visiting stops: every stop once,
// never dearer than the orders it is given, and out of the trap of going
// first to the nearest.
#include "console/writeorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace qm {
namespace {

TEST(WritingOrder, EveryStopOnceAndNeverDearerThanTheOrdersGiven) {
  std::mt19937 random(7);
  for (int stops = 0; stops <= 12; ++stops) {
    SCOPED_TRACE(stops);
    // An asymmetric table of costs, the end cheaper from some stops.
    std::vector<int> table(static_cast<size_t>((stops + 2) * (stops + 2)));
    for (int& c : table) c = static_cast<int>(random() % 20);
    const StepCost cost = [&](int from, int to) {
      const int f = from == kPathStart ? stops : from;
      const int t = to == kPathEnd ? stops + 1 : to;
      return table[static_cast<size_t>(f * (stops + 2) + t)];
    };
    std::vector<int> inOrder(static_cast<size_t>(stops));
    std::iota(inOrder.begin(), inOrder.end(), 0);
    std::vector<int> shuffled = inOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const std::vector<int> found =
        cheapestOrder(stops, cost, {inOrder, shuffled});
    std::vector<int> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, inOrder);
    EXPECT_LE(pathCost(found, cost), pathCost(inOrder, cost));
    EXPECT_LE(pathCost(found, cost), pathCost(shuffled, cost));
  }
}

TEST(WritingOrder, TheNearestFirstIsNotAlwaysTaken) {
  // Stops on a line, the cost of a step its length, from 0, ending
  // anywhere: the nearest first (1, 2, 3, then back to -2) costs 8; -2
  // first, then on up, costs 7.
  const std::vector<int> at = {1, 2, 3, -2};
  const StepCost cost = [&](int from, int to) {
    if (to == kPathEnd) return 0;
    const int a = from == kPathStart ? 0 : at[static_cast<size_t>(from)];
    return std::abs(at[static_cast<size_t>(to)] - a);
  };
  const std::vector<int> found = cheapestOrder(4, cost, {{0, 1, 2, 3}});
  EXPECT_EQ(pathCost(found, cost), 7);
  EXPECT_EQ(found, (std::vector<int>{3, 0, 1, 2}));
}

}  // namespace
}  // namespace qm
