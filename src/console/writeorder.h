// The order the screen writer visits the stretches of a frame in: a path
// from where the cursor is through every stretch once, then on to where the
// cursor ends, of the fewest bytes the steps between them cost.
#pragma once

#include <functional>
#include <vector>

namespace qm {

// The cost of one step of a path over `stops` stops: cost(from, to), where
// from is a stop or kPathStart and to a stop or kPathEnd.
constexpr int kPathStart = -1, kPathEnd = -2;
using StepCost = std::function<int(int from, int to)>;
// Per stop, the stops worth trying next to it (the rest are reached as
// cheaply from anywhere); empty: all of them.
using Near = std::vector<std::vector<int>>;

// The cost of visiting the stops in `order` (each once), start to end.
int pathCost(const std::vector<int>& order, const StepCost& cost);

// The cheapest order found of visiting all `stops`: the cheapest of the
// orders given (`seeds`, each every stop once) and one built by going on
// each time to the cheapest stop to reach, improved by moving short pieces
// of it next to stops near their ends while that makes it cheaper. Never
// dearer than a seed.
std::vector<int> cheapestOrder(int stops, const StepCost& cost,
                               const std::vector<std::vector<int>>& seeds,
                               const Near& nearby = {});

}  // namespace qm
