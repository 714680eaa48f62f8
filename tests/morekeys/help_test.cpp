// The screen of keys, and the editor without the added keys.
#include <gtest/gtest.h>

#include "console/consolekeys.h"
#include "console/keys.h"
#include "morekeys.h"

namespace qm::test {
namespace {

TEST(Help, QuestionMarkListsTheKeysOfBothAndAnyKeyGoesBack) {
  MoreSession m;
  m.play(namedUnits(12), std::vector{key::Down} + keysOf("?q"));
  // waits[k] is the screen after k of the scripted keys: 1 follows Down, and 2 shows the list.
  const Snap& help = m.waits[2];
  EXPECT_EQ(help.text(3, 1, 18), " The editor's keys");
  EXPECT_EQ(help.text(10, 1, 26), " The keys --more-keys adds");
  const std::string find =
      "   /                       find a unit: a text its name holds, or x,y";
  EXPECT_EQ(help.text(11, 1, static_cast<int>(find.size())), find);
  EXPECT_EQ(help.text(24, 1, 26), " Press any key to go back.");
  // Blank cells must be blue too. ASSERT ends the test at the first wrong cell instead of
  // reporting each one.
  for (int y = 3; y <= 24; ++y)
    for (int x = 1; x <= kColumns; ++x)
      ASSERT_EQ(help.at(x, y).bg, colour::Blue) << x << "," << y;
  EXPECT_EQ(help.at(2, 3).fg, colour::Yellow);
  EXPECT_EQ(help.at(2, 24).fg, colour::White);
  // q takes the screen away and does nothing more.
  EXPECT_EQ(m.last().screen, m.waits[1].screen);
  // Unit 2 on row 7 is where Down had put the cursor, so the list gives back the place as well as
  // the picture.
  EXPECT_EQ(m.last().spot, (Spot{1, 2, 28, 7}));
  EXPECT_FALSE(m.s.exited());
  EXPECT_EQ(m.s.console.wherex(), 28);
  EXPECT_EQ(m.s.console.wherey(), 7);
}

// Without them, each added key is one the editor ignores: nothing moves,
// nothing is drawn, nothing sounds; Escape in a value is ignored too.
TEST(WithoutMoreKeys, TheAddedKeysAreIgnoredAsEver) {
  MoreSession m(false);
  // Ten ignored keys come first, then Right to the strength column and an entry of 2, Escape
  // (written ~) and 5. Escape neither closes the field nor types anything, so the digits join to
  // 25.
  m.play(namedUnits(30),
         keysOf("/nNg:uc?~^") + std::vector{key::Right} + keysOf("\n2~5\n"));
  // waits[0] is the roster before any of the ten keys, and each later screen is compared with it,
  // so even a change that a following key undid would show.
  for (size_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(m.waits[k].screen, m.waits[0].screen);
    EXPECT_EQ(m.waits[k].spot, m.waits[0].spot);
  }
  EXPECT_EQ(m.last().text(6, 28, 34), "     25");
  EXPECT_EQ(m.last().chirps, 0);
  EXPECT_EQ(m.last().changes, 1);
}

// g and : are two codes for the same go-to prompt, while n and N must stay apart because they
// search in opposite directions.
TEST(AddedKeys, AreTheCodesAUsKeyboardGivesAndNoneTheEditorKnows) {
  EXPECT_EQ(morekey::Find, key::fromAscii('/'));
  EXPECT_EQ(morekey::Help, key::fromAscii('?'));
  EXPECT_EQ(morekey::GoTo, key::fromAscii('g'));
  EXPECT_EQ(morekey::GoToColon, key::fromAscii(':'));
  EXPECT_EQ(morekey::Undo, key::fromAscii('u'));
  EXPECT_EQ(morekey::Changes, key::fromAscii('c'));
  EXPECT_EQ(morekey::FindNext, key::fromAscii('n'));
  EXPECT_EQ(morekey::FindPrevious, key::fromAscii('N'));
}

// The terminal's decoder and the Windows console's give Escape and Ctrl-R
// codes of their own only when more keys are asked for.
TEST(AddedKeys, TheDecodersGiveEscapeAndCtrlROnlyWhenAskedFor) {
  // An Escape byte followed by q counts as one key, Other in both modes, while an Escape followed
  // by another Escape stands alone. So the fourth case gives two codes, not three.
  struct Case {
    const char* bytes;
    std::vector<uint16_t> plain, more;
  } const cases[] = {
      {"\x1b", {key::Other}, {key::Escape}},
      {"\x1b\x1b", {key::Other, key::Other}, {key::Escape, key::Escape}},
      {"\x12", {key::Other}, {key::CtrlR}},
      {"\x1b\x1bq", {key::Other, key::Other}, {key::Escape, key::Other}},
      {"\x1b[A\x1bq\x1b[1;5D",
       {key::Up, key::Other, key::Other},
       {key::Up, key::Other, key::Other}},
  };
  for (const Case& c : cases)
    for (const bool more : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + (more ? " more" : ""));
      KeyDecoder d;
      d.moreKeys = more;
      const std::string bytes = c.bytes;
      d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      // A lone Escape byte may be the start of a longer sequence, so it can be settled only once
      // the decoder is told that nothing more is coming.
      d.timeout();
      std::vector<uint16_t> got;
      for (uint16_t code; d.next(code);) got.push_back(code);
      EXPECT_EQ(got, more ? c.more : c.plain);
    }

  const ConsoleKeyEvent escape{true, 1, winkey::Escape, 0x1B, 0};
  const ConsoleKeyEvent ctrlR{true, 1, 0x52, 0x12, winkey::LeftCtrl};
  // Escape with Alt held stays Other even with more keys on, so the modifiers matter as well as
  // the key.
  const ConsoleKeyEvent altEscape{true, 1, winkey::Escape, 0x1B,
                                  winkey::LeftAlt};
  for (const bool more : {false, true}) {
    ConsoleKeys keys;
    keys.moreKeys = more;
    std::vector<uint16_t> got;
    // Each call appends to `got`, so the codes stand in the order of the events.
    for (const ConsoleKeyEvent& e : {escape, ctrlR, altEscape})
      keys.take(e, got);
    EXPECT_EQ(got, (more ? std::vector{key::Escape, key::CtrlR, key::Other}
                         : std::vector{key::Other, key::Other, key::Other}));
  }
}

}  // namespace
}  // namespace qm::test
