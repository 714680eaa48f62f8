#include "console/writeorder.h"

#include <cstddef>

namespace qm {

namespace {

// The step costs, each asked of `cost` once: stops 0..n-1, then the start
// (n) as a from and the end (n) as a to.
class Steps {
 public:
  Steps(int stops, const StepCost& cost)
      : n_(stops), cost_(cost),
        table_(static_cast<size_t>(stops + 1) * static_cast<size_t>(stops + 1),
               -1) {}
  int operator()(int from, int to) {
    const int f = from == kPathStart ? n_ : from;
    const int t = to == kPathEnd ? n_ : to;
    int& c = table_[static_cast<size_t>(f) * static_cast<size_t>(n_ + 1) +
                    static_cast<size_t>(t)];
    if (c < 0) c = cost_(from, to);
    return c;
  }

 private:
  int n_;
  const StepCost& cost_;
  std::vector<int> table_;
};

int costOf(const std::vector<int>& order, Steps& steps) {
  int total = 0, at = kPathStart;
  for (const int stop : order) {
    total += steps(at, stop);
    at = stop;
  }
  return total + steps(at, kPathEnd);
}

// Each next stop the cheapest to reach from the last (the first of them on
// a tie).
std::vector<int> nearestFirst(int stops, Steps& steps) {
  std::vector<int> order;
  std::vector<bool> done(static_cast<size_t>(stops), false);
  int at = kPathStart;
  for (int k = 0; k < stops; ++k) {
    int best = -1, least = 0;
    for (int s = 0; s < stops; ++s) {
      if (done[static_cast<size_t>(s)]) continue;
      const int c = steps(at, s);
      if (best < 0 || c < least) {
        best = s;
        least = c;
      }
    }
    done[static_cast<size_t>(best)] = true;
    order.push_back(best);
    at = best;
  }
  return order;
}

// The stop before position i of `order` (the start before the first), and
// the one at position i (the end after the last).
int before(const std::vector<int>& order, size_t i) {
  return i == 0 ? kPathStart : order[i - 1];
}
int at(const std::vector<int>& order, size_t i) {
  return i < order.size() ? order[i] : kPathEnd;
}

// Moves one piece of `order` (`length` stops from position i) to where it
// saves the most, if anywhere; whether it moved.
bool movePiece(std::vector<int>& order, size_t i, size_t length,
               Steps& steps) {
  const size_t n = order.size();
  const int first = order[i], last = order[i + length - 1];
  const int prev = before(order, i), next = at(order, i + length);
  const int saved = steps(prev, first) + steps(last, next) - steps(prev, next);
  int bestGain = 0;
  size_t bestAt = 0;
  // Between positions j-1 and j of the order without the piece.
  std::vector<int> rest(order.begin(), order.begin() + static_cast<long>(i));
  rest.insert(rest.end(), order.begin() + static_cast<long>(i + length),
              order.end());
  for (size_t j = 0; j <= n - length; ++j) {
    if (j == i) continue;  // where it is
    const int a = before(rest, j), b = at(rest, j);
    const int gain =
        saved - (steps(a, first) + steps(last, b) - steps(a, b));
    if (gain > bestGain) {
      bestGain = gain;
      bestAt = j;
    }
  }
  if (bestGain <= 0) return false;
  std::vector<int> piece(order.begin() + static_cast<long>(i),
                         order.begin() + static_cast<long>(i + length));
  rest.insert(rest.begin() + static_cast<long>(bestAt), piece.begin(),
              piece.end());
  order.swap(rest);
  return true;
}

// Pieces of one to three stops moved while that saves anything, a few
// rounds at most.
void improve(std::vector<int>& order, Steps& steps) {
  constexpr int kRounds = 4;
  constexpr size_t kLongest = 3;
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (size_t length = 1; length <= kLongest; ++length)
      for (size_t i = 0; i + length <= order.size(); ++i)
        moved = movePiece(order, i, length, steps) || moved;
    if (!moved) return;
  }
}

}  // namespace

int pathCost(const std::vector<int>& order, const StepCost& cost) {
  Steps steps(static_cast<int>(order.size()), cost);
  return costOf(order, steps);
}

std::vector<int> cheapestOrder(int stops, const StepCost& cost,
                               const std::vector<std::vector<int>>& seeds) {
  Steps steps(stops, cost);
  std::vector<int> best = nearestFirst(stops, steps);
  int least = costOf(best, steps);
  for (const std::vector<int>& seed : seeds)
    if (const int c = costOf(seed, steps); c < least) {
      least = c;
      best = seed;
    }
  improve(best, steps);
  return best;
}

}  // namespace qm
