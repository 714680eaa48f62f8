#include "console/writeorder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qm {

namespace {

// The step costs, each asked of `cost` once: stops 0..n-1, then the start
// (n) as a from and the end (n) as a to.
class Steps {
 public:
  Steps(int stops, const StepCost& cost)
      : n_(stops),
        cost_(cost),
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
  int at = kPathStart, firstLeft = 0;
  for (int k = 0; k < stops; ++k) {
    while (done[static_cast<size_t>(firstLeft)]) ++firstLeft;
    int best = firstLeft, least = steps(at, firstLeft);
    auto consider = [&](int s) {
      if (done[static_cast<size_t>(s)]) return;
      const int c = steps(at, s);
      if (c < least || (c == least && s < best)) {
        best = s;
        least = c;
      }
    };
    for (int s = firstLeft + 1; s < stops; ++s) consider(s);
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

// An order of the stops, and where each stop is in it (kept so).
struct Path {
  std::vector<int> order;
  std::vector<size_t> position;
};

// A piece of a path: `length` stops from position `at`.
struct Piece {
  size_t at = 0, length = 0;
};

// Where a piece of `path` from stop `first` to stop `last` may go: the gap
// before position k, for each k given (all of them without `nearby`: next to
// a stop near its ends, at the start or at the end).
std::vector<size_t> gapsFor(const Path& path, int first, int last,
                            const Near& nearby) {
  const std::vector<size_t>& position = path.position;
  std::vector<size_t> gaps;
  const size_t n = path.order.size();
  if (nearby.empty()) {
    for (size_t k = 0; k <= n; ++k) gaps.push_back(k);
    return gaps;
  }
  gaps.push_back(0);
  gaps.push_back(n);
  for (const int a : nearby[static_cast<size_t>(first)])
    gaps.push_back(position[static_cast<size_t>(a)] + 1);
  for (const int b : nearby[static_cast<size_t>(last)])
    gaps.push_back(position[static_cast<size_t>(b)]);
  return gaps;
}

// Moves `piece` of `path` to where it saves the most, if anywhere; whether
// it moved.
bool movePiece(Path& path, const Piece& piece, Steps& steps,
               const Near& nearby) {
  std::vector<int>& order = path.order;
  std::vector<size_t>& position = path.position;
  const size_t i = piece.at, end = piece.at + piece.length;
  const int first = order[i], last = order[end - 1];
  const int prev = before(order, i), next = at(order, end);
  const int saved = steps(prev, first) + steps(last, next) - steps(prev, next);
  int bestGain = 0;
  size_t bestAt = 0;
  // Of the gaps the piece does not touch.
  for (const size_t k : gapsFor(path, first, last, nearby)) {
    if (k >= i && k <= end) continue;
    const int a = before(order, k), b = at(order, k);
    const int gain = saved - (steps(a, first) + steps(last, b) - steps(a, b));
    if (gain > bestGain) {
      bestGain = gain;
      bestAt = k;
    }
  }
  if (bestGain <= 0) return false;
  const auto from = order.begin() + static_cast<long>(i),
             to = order.begin() + static_cast<long>(end),
             gap = order.begin() + static_cast<long>(bestAt);
  if (bestAt < i)
    std::rotate(gap, from, to);
  else
    std::rotate(from, to, gap);
  for (size_t k = std::min(i, bestAt); k < std::max(end, bestAt); ++k)
    position[static_cast<size_t>(order[k])] = k;
  return true;
}

// Pieces of one to three stops moved while that saves anything, a few
// rounds at most.
void improve(std::vector<int>& order, Steps& steps, const Near& nearby) {
  constexpr int kRounds = 4;
  constexpr size_t kLongest = 3;
  Path path;
  path.position.resize(order.size());
  for (size_t k = 0; k < order.size(); ++k)
    path.position[static_cast<size_t>(order[k])] = k;
  path.order = std::move(order);
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (size_t length = 1; length <= kLongest; ++length)
      for (size_t i = 0; i + length <= path.order.size(); ++i)
        moved = movePiece(path, Piece{i, length}, steps, nearby) || moved;
    if (!moved) break;
  }
  order = std::move(path.order);
}

}  // namespace

int pathCost(const std::vector<int>& order, const StepCost& cost) {
  Steps steps(static_cast<int>(order.size()), cost);
  return costOf(order, steps);
}

std::vector<int> cheapestOrder(int stops, const StepCost& cost,
                               const std::vector<std::vector<int>>& seeds,
                               const Near& nearby) {
  Steps steps(stops, cost);
  std::vector<int> best = nearestFirst(stops, steps);
  int least = costOf(best, steps);
  for (const std::vector<int>& seed : seeds)
    if (const int c = costOf(seed, steps); c < least) {
      least = c;
      best = seed;
    }
  improve(best, steps, nearby);
  return best;
}

}  // namespace qm
