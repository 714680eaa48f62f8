// How the program's tones become bells on a terminal (console/speaker.h),
// on the scripted back end's clock: the real chirp and the real warning of
// the unit scan.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/speaker.h"
#include "harness.h"

namespace qm {
namespace {

using std::chrono::milliseconds;

struct Rung {
  int toneBells;  // bells the tones rang
  int bells;      // the console's own bells ("\a")
};

// One refused key (Up on the first unit): one chirp.
Rung oneChirp(milliseconds gap) {
  test::Session s;
  s.backend.speaker = ToneBells(gap);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(12, recipe.layout);
  s.putSlot(1, recipe);
  s.backend.type("1");
  s.backend.keys({key::Up});
  s.run();
  EXPECT_EQ(s.backend.chirps(), 1);
  return {s.backend.toneBells, s.backend.bells};
}

// A save with a faulty record: the scan's three chirps, 50 ms apart.
Rung faultyRecord(milliseconds gap) {
  test::Session s;
  s.backend.speaker = ToneBells(gap);
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(12, recipe.layout);
  recipe.flaws = {{5, build::Flaw::XTooLarge}};
  s.putSlot(1, recipe);
  s.backend.type("1");
  s.run();
  EXPECT_EQ(s.backend.chirps(), 3);
  return {s.backend.toneBells, s.backend.bells};
}

TEST(Bells, OneChirpRingsOnceAndTheFaultyRecordWarningThrice) {
  Rung r = oneChirp(ToneBells::kGap);
  EXPECT_EQ(r.toneBells, 1);
  EXPECT_EQ(r.bells, 0);
  r = faultyRecord(ToneBells::kGap);
  EXPECT_EQ(r.toneBells, 3);
  EXPECT_EQ(r.bells, 0);

  // The no-saves message rings the console's bell once, with no tone.
  test::Session s;
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.backend.bells, 1);
  EXPECT_EQ(s.backend.toneBells, 0);
}

// What the test above catches: a gap no longer than the silence within a
// chirp rings every tone; one longer than the scan's 50 ms pauses merges
// the three chirps into one bell.
TEST(Bells, AGapTooSmallOrTooLargeRingsTheWrongNumber) {
  struct Case {
    milliseconds gap;
    int chirp, warning;
  };
  const std::vector<Case> cases = {
      {milliseconds(0), 12, 36},
      {milliseconds(60), 1, 1},
      {ToneBells::kGap, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gap.count()) + " ms");
    EXPECT_EQ(oneChirp(c.gap).toneBells, c.chirp);
    EXPECT_EQ(faultyRecord(c.gap).toneBells, c.warning);
  }
}

TEST(Bells, ToneAfterSilenceRingsAgainOnlyWhenTheSilenceIsLongEnough) {
  const ToneBells::TimePoint t0{std::chrono::seconds(10)};
  ToneBells bells;
  EXPECT_TRUE(bells.toneOn(t0));                     // the first tone rings
  EXPECT_FALSE(bells.toneOn(t0 + milliseconds(5)));  // a new pitch
  bells.toneOff(t0 + milliseconds(10));
  EXPECT_FALSE(
      bells.toneOn(t0 + milliseconds(10) + ToneBells::kGap - milliseconds(1)));
  bells.toneOff(t0 + milliseconds(100));
  EXPECT_TRUE(bells.toneOn(t0 + milliseconds(100) + ToneBells::kGap));
  // The speaker switched off twice is one silence.
  bells.toneOff(t0 + milliseconds(200));
  bells.toneOff(t0 + milliseconds(220));
  EXPECT_TRUE(bells.toneOn(t0 + milliseconds(200) + ToneBells::kGap));
}

}  // namespace
}  // namespace qm
