// The terminal has no speaker, only a bell: tones become bells. A tone that
// starts while another sounds, or after a silence shorter than kGap, belongs
// to the bell already rung; one that starts after a longer silence rings
// again. So one chirp (twelve 5 ms tones, one after the other) is one bell,
// and the unit scan's three chirps, 50 ms apart, are three.
#pragma once

#include <chrono>

namespace qm {

class ToneBells {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kGap{25};

  explicit ToneBells(std::chrono::milliseconds gap = kGap) : gap_(gap) {}

  // A tone starts at `now`; true when it rings the bell.
  bool toneOn(TimePoint now) {
    const TimePoint::duration silence =
        sounding_ ? TimePoint::duration::zero() : now - silentSince_;
    const bool ring = !heard_ || silence >= gap_;
    heard_ = sounding_ = true;
    return ring;
  }
  // The speaker goes off at `now`.
  void toneOff(TimePoint now) {
    if (!sounding_) return;
    sounding_ = false;
    silentSince_ = now;
  }

 private:
  std::chrono::milliseconds gap_;
  bool heard_ = false, sounding_ = false;
  TimePoint silentSince_{};
};

}  // namespace qm
