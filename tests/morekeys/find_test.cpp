// Finding a unit by name or place, and going to one by its number.
#include <gtest/gtest.h>

#include "morekeys.h"

namespace qm::test {
namespace {

// The cursor's first column, experience.
constexpr int kExp = 28;

TEST(Find, TypingNarrowsAndEnterAndNAndNGoToTheNextMatchWrappingRound) {
  MoreSession m;
  m.play(namedUnits(30), "/tig\nnnNNNN");
  ASSERT_EQ(m.waits.size(), 12u);
  // The prompt on the blank row between the label line and the legend:
  // its label, the field in the edit window's colours, how many match.
  EXPECT_EQ(m.waits[1].line(), findLine("", "a text a name holds, or x,y"));
  EXPECT_EQ(m.waits[2].line(), findLine("t", "30 units match"));
  const Snap& typed = m.waits[4];
  EXPECT_EQ(typed.line(), findLine("tig", "6 units match"));
  for (int x = 1; x <= kColumns; ++x) {
    const bool field = x >= 8 && x <= 27;
    EXPECT_EQ(typed.at(x, kPromptRow).fg,
              field ? colour::Yellow : colour::LightGreen)
        << x;
    EXPECT_EQ(typed.at(x, kPromptRow).bg, field ? colour::Red : colour::Black)
        << x;
  }
  // The cursor moves only on Enter, then on each n (forwards) and N
  // (backwards): the page stays while it shows the match, else the match
  // comes to the top row (on the last page, the page is the last).
  struct Step {
    Spot spot;
    const char* said;
  } const steps[] = {
      {{1, 5, kExp, 10}, "unit 5, 1 of 6"},
      {{1, 10, kExp, 15}, "unit 10, 2 of 6"},
      {{15, 15, kExp, 6}, "unit 15, 3 of 6"},
      {{10, 10, kExp, 6}, "unit 10, 2 of 6"},
      {{5, 5, kExp, 6}, "unit 5, 1 of 6"},
      {{21, 30, kExp, 15}, "unit 30, 6 of 6"},
      {{21, 25, kExp, 10}, "unit 25, 5 of 6"},
  };
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.waits[k].spot, (Spot{1, 1, kExp, 6}));
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(k);
    const Snap& w = m.waits[5 + k];
    EXPECT_EQ(w.spot, steps[k].spot);
    EXPECT_EQ(w.line(), std::string(" \"tig\": ") + steps[k].said);
    EXPECT_EQ(w.chirps, 0);
    for (int x = 1; x <= kColumns; ++x)
      EXPECT_EQ(w.at(x, kPromptRow).bg, colour::Black);
  }
  EXPECT_TRUE(markerAt(m.s.console, kExp, 10));
  EXPECT_EQ(m.s.console.text(10, 1, 7), "Tiger I");
}

// The prompt's row and the message's are put back exactly as they were:
// the prompt's when it closes, the message's with the next key, whatever
// it is (here Right, which then moves the cursor as ever).
TEST(Find, ThePromptAndTheMessageLeaveTheirRowAsItWas) {
  MoreSession m;
  m.play(namedUnits(30), keysOf("/ti~/tig\n") + std::vector{key::Right});
  const std::vector<Cell> before(m.waits[0].screen);
  auto row = [](const Snap& w) {
    return std::vector<Cell>(w.screen.begin() + (kPromptRow - 1) * kColumns,
                             w.screen.begin() + kPromptRow * kColumns);
  };
  // Escape: the whole screen as it was, the cursor where it was.
  EXPECT_EQ(m.waits[4].screen, before);
  EXPECT_EQ(m.waits[4].spot, m.waits[0].spot);
  EXPECT_NE(row(m.waits[9]), row(m.waits[0]));  // the message
  EXPECT_EQ(row(m.waits[10]), row(m.waits[0]));
  EXPECT_EQ(m.waits[10].spot, (Spot{1, 5, 35, 10}));
  EXPECT_EQ(m.last().chirps, 0);
}

TEST(Find, AFindThatMatchesNothingSaysSoAndMovesNothing) {
  MoreSession m;
  m.play(namedUnits(30),
         keysOf("") + std::vector{key::Down, key::Down} + keysOf("/zz\nn"));
  const Snap& typed = m.waits[5];
  EXPECT_EQ(typed.line(), findLine("zz", "no unit matches"));
  const Snap& found = m.waits[6];
  EXPECT_EQ(found.spot, (Spot{1, 3, kExp, 8}));
  EXPECT_EQ(found.line(), " No unit matches \"zz\".");
  EXPECT_EQ(found.chirps, 1);
  EXPECT_EQ(m.last().spot, (Spot{1, 3, kExp, 8}));
  EXPECT_EQ(m.last().chirps, 2);
}

TEST(Find, OnASaveOfOneUnitTheUnitFindsItselfAndNothingElse) {
  MoreSession m;
  m.play(namedUnits(1), "/unit 0\nnN/tiger\nN");
  const Spot one{1, 1, kExp, 6};
  for (const Snap& w : m.waits) EXPECT_EQ(w.spot, one);
  EXPECT_EQ(m.waits[8].line(), " \"unit 0\": unit 1, 1 of 1");
  EXPECT_EQ(m.waits[9].line(), " \"unit 0\": unit 1, 1 of 1");
  EXPECT_EQ(m.waits[10].line(), " \"unit 0\": unit 1, 1 of 1");
  EXPECT_EQ(m.waits[10].chirps, 0);
  EXPECT_EQ(m.waits[18].line(), " No unit matches \"tiger\".");
  EXPECT_EQ(m.last().chirps, 2);
}

TEST(Find, APlaceFindsTheUnitStandingThere) {
  // Unit 15 stands at (15, 14), unit 22 at (22, 1).
  MoreSession m;
  m.play(namedUnits(30), "/15,14\n/(22, 1)\n");
  EXPECT_EQ(m.waits[7].spot, (Spot{15, 15, kExp, 6}));
  EXPECT_EQ(m.waits[7].line(), " \"15,14\": unit 15, 1 of 1");
  EXPECT_EQ(m.last().spot, (Spot{15, 22, kExp, 13}));
}

TEST(Find, BackspaceWidensEnterOnNothingAndEscapeCloseAndNFindsNothingYet) {
  MoreSession m;
  m.play(namedUnits(30), "/tix<\n/\n/ab~n");
  EXPECT_EQ(m.waits[4].line(), findLine("tix", "no unit matches"));
  EXPECT_EQ(m.waits[5].line(), findLine("ti", "6 units match"));
  EXPECT_EQ(m.waits[6].spot, (Spot{1, 5, kExp, 10}));
  // Enter on an empty field, and Escape: the prompt goes, nothing moves.
  EXPECT_EQ(m.waits[8].spot, (Spot{1, 5, kExp, 10}));
  EXPECT_EQ(m.waits[12].spot, (Spot{1, 5, kExp, 10}));
  EXPECT_EQ(m.waits[12].chirps, 0);
  // The last find stays the one Enter made: n finds it again.
  EXPECT_EQ(m.last().spot, (Spot{1, 10, kExp, 15}));

  MoreSession fresh;
  fresh.play(namedUnits(30), "nN");
  EXPECT_EQ(fresh.waits[1].line(), " Nothing to find again: / finds a unit.");
  EXPECT_EQ(fresh.last().chirps, 2);
  EXPECT_EQ(fresh.last().spot, (Spot{1, 1, kExp, 6}));
}

TEST(GoTo, TheUnitOfThatNumberUnderTheCursorInItsColumn) {
  MoreSession m;
  m.play(namedUnits(30),
         keysOf("") + std::vector{key::Right} + keysOf("g28\n:3\ng15\ng9~"));
  EXPECT_EQ(m.waits[2].line(), " Go to unit (1 to 30):");
  EXPECT_EQ(m.waits[4].line(), " Go to unit (1 to 30): 28");
  EXPECT_EQ(m.waits[5].spot, (Spot{21, 28, 35, 13}));
  EXPECT_EQ(m.waits[8].spot, (Spot{3, 3, 35, 6}));
  EXPECT_EQ(m.waits[12].spot, (Spot{15, 15, 35, 6}));
  EXPECT_EQ(m.last().spot, (Spot{15, 15, 35, 6}));
  EXPECT_EQ(m.last().chirps, 0);
}

TEST(GoTo, ANumberOutOfRangeChirpsAndStaysToBeCorrected) {
  MoreSession m;
  m.play(namedUnits(12), "g0\n<99\n<<7a\n");
  // Two digits at most for 12 units; letters type nothing.
  EXPECT_EQ(m.waits[3].line(), " Go to unit (1 to 12): 0");
  EXPECT_EQ(m.waits[3].chirps, 1);
  EXPECT_EQ(m.waits[7].line(), " Go to unit (1 to 12): 99");
  EXPECT_EQ(m.waits[7].chirps, 2);
  EXPECT_EQ(m.waits[11].line(), " Go to unit (1 to 12): 7");
  EXPECT_EQ(m.last().spot, (Spot{1, 7, kExp, 12}));
  EXPECT_EQ(m.last().chirps, 2);
  EXPECT_TRUE(blank(m.s.console, kPromptRow));
}

}  // namespace
}  // namespace qm::test
