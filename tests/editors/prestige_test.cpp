#include <gtest/gtest.h>

#include "editing.h"

namespace qm::test {
namespace {

constexpr int kAllied = 17, kAxis = 18;

build::SaveSpec threeUnits() {
  build::SaveSpec game;
  game.units = build::sampleUnits(3, game.layout);
  game.alliedPrestige = 1234;
  game.axisPrestige = 4321;
  return game;
}

// The prestige marker: on columns 77 and 78 of `row`, not on the other row.
::testing::AssertionResult markerOn(const Console& c, int row) {
  const int other = row == kAllied ? kAxis : kAllied;
  const ::testing::AssertionResult here = markerAt(c, 77, row);
  if (!here) return here;
  if (!blank(c, other, 77, 78))
    return ::testing::AssertionFailure() << "marker left on row " << other;
  return ::testing::AssertionSuccess();
}

std::string panelRow(int row, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s  %7u",
                row == kAllied ? "Allied Prestige" : "Axis Prestige  ", value);
  return text;
}

TEST(PrestigePanel, MarkerStartsOnAlliedTogglesAndIsKeptBetweenOpenings) {
  Session s;
  Moments moments(s);
  openSave(s, threeUnits());
  s.backend.keys({key::P});
  moments.mark("opened");
  s.backend.keys({key::Down});
  moments.mark("down");
  s.backend.keys({key::Down});
  moments.mark("down again");
  s.backend.keys({key::Up});
  moments.mark("up");
  s.backend.keys({key::p});
  moments.mark("closed");
  s.backend.keys({key::P});
  moments.mark("opened again");
  s.backend.keys({key::P, key::Q, key::y});
  s.run();
  ASSERT_EQ(s.status, 1);
  const Console& opened = moments["opened"];
  EXPECT_TRUE(markerOn(opened, kAllied));
  EXPECT_EQ(opened.text(6, 28, 30), "   ");  // the roster marker is gone
  EXPECT_EQ(opened.wherex(), 77);
  EXPECT_EQ(opened.text(kAllied, 53, 76), panelRow(kAllied, 1234));
  EXPECT_TRUE(coloured(opened, kAllied, 53, 76, 10, 0));
  EXPECT_EQ(opened.text(kAxis, 53, 76), panelRow(kAxis, 4321));
  EXPECT_TRUE(markerOn(moments["down"], kAxis));
  EXPECT_TRUE(markerOn(moments["down again"], kAllied));
  EXPECT_TRUE(markerOn(moments["up"], kAxis));
  // Closed on the Axis row: the roster marker is back where it was.
  const Console& closed = moments["closed"];
  EXPECT_EQ(closed.text(kAllied, 77, 78), "  ");
  EXPECT_EQ(closed.text(kAxis, 77, 78), "  ");
  EXPECT_TRUE(markerAt(closed, 28, 6));
  EXPECT_EQ(closed.wherex(), 28);
  EXPECT_EQ(closed.wherey(), 6);
  EXPECT_TRUE(markerOn(moments["opened again"], kAxis));
  EXPECT_EQ(s.editor.PrestigeCursor, kAxis);
  EXPECT_EQ(s.editor.changes, 0);
}

// Closing the panel draws the whole roster again before the next key is
// read: what was on the roster rows while the panel was open (here scribbled
// over them under the program) is gone, and the screen is the roster's as it
// was before the panel opened.
TEST(PrestigePanel, ClosingDrawsTheWholeRosterBeforeTheNextKey) {
  Session s;
  Moments moments(s);
  openSave(s, threeUnits());
  s.backend.keys({key::Right});
  moments.mark("roster");
  s.backend.keys({key::P, key::P});
  moments.mark("closed");
  s.backend.keys({key::Q, key::y});
  const auto wait = s.backend.onWait;
  bool scribbled = false;
  s.backend.onWait = [&](const Console& c) {
    wait(c);
    if (s.backend.taken != 3) return;  // in the panel, before it closes
    // Over every cell a roster row draws, and the unit counter's row.
    s.console.textcolor(colour::White);
    for (int y = Editor::RosterTop; y < kAlliedRow; ++y) {
      s.console.gotoxy(1, y);
      s.console.cprintf(
          "%s", std::string(kNameCells + kValueCells * 8 + 2, 'X').c_str());
    }
    s.console.gotoxy(kPrestigeMarkerColumn, s.editor.PrestigeCursor);
    scribbled = true;
  };
  s.run();
  ASSERT_EQ(s.status, 1);
  const Console& before = moments["roster"];
  const Console& closed = moments["closed"];
  EXPECT_TRUE(scribbled);
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x)
      ASSERT_EQ(closed.cell(x, y), before.cell(x, y)) << x << "," << y;
  EXPECT_EQ(closed.wherex(), before.wherex());
  EXPECT_EQ(closed.wherey(), before.wherey());
  EXPECT_EQ(s.editor.ReturnFromPrestigeDisplay, 0);
}

TEST(PrestigeEditor, FieldOpensBesideTheMarkerWithTheFullRange) {
  Session s;
  openSave(s, threeUnits());
  s.backend.keys({key::P, key::Enter});
  s.backend.keys(script("12345"));
  s.run();
  ASSERT_EQ(s.status, -1);
  EXPECT_EQ(s.row(17, 26, 50), "      allowed range:     ");
  EXPECT_EQ(s.row(18, 26, 50), "       0  to  65535      ");
  EXPECT_TRUE(coloured(s.console, 17, 26, 50, 14, 4));
  EXPECT_TRUE(coloured(s.console, 18, 26, 50, 14, 4));
  EXPECT_EQ(s.row(kAllied, 71, 76), " 12345");
  EXPECT_TRUE(coloured(s.console, kAllied, 71, 76, 14, 4));
  EXPECT_EQ(s.row(kAllied, 53, 70), "Allied Prestige   ");
  EXPECT_TRUE(markerOn(s.console, kAllied));
  EXPECT_EQ(s.console.wherex(), 77);
  EXPECT_EQ(s.console.wherey(), kAllied);
}

TEST(PrestigeEditor, WritesTheMarkedSideLowByteFirst) {
  struct Case {
    int row;
    std::string keys;
    int chirps;
    int value;  // -1: nothing written
  };
  const Case cases[] = {
      {kAllied, "65535\n", 0, 65535},
      {kAllied, "65536\n<\n", 1, 6553},  // above 65535, not wrapped to 0
      {kAllied, "655351\n", 0, 65535},   // a sixth digit is ignored
      {kAxis, "300\n", 0, 300},
      {kAxis, "0\n", 0, 0},
      {kAxis, "4<00012\n", 0, 12},
      {kAxis, "99999\n<<<<<\n", 1, -1},
      {kAllied, "\n", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SCOPED_TRACE(c.keys);
    Session s;
    Moments moments(s);
    const auto game = threeUnits();
    const auto before = openSave(s, game);
    s.backend.keys({key::P});
    if (c.row == kAxis) s.backend.keys({key::Down});
    s.backend.keys({key::Enter});
    s.backend.keys(script(c.keys));
    moments.mark("edited");
    s.backend.keys({key::P});
    moments.mark("closed");
    quitAndRun(s, c.value >= 0, c.chirps);
    const unsigned old = c.row == kAllied ? 1234 : 4321;
    const unsigned shown = c.value < 0 ? old : static_cast<unsigned>(c.value);
    // In the panel after the edit, then on the roster once it has closed.
    const Console& panel = moments["edited"];
    EXPECT_EQ(panel.text(c.row, 53, 76), panelRow(c.row, shown));
    EXPECT_TRUE(markerOn(panel, c.row));
    EXPECT_TRUE(coloured(panel, 17, 26, 50, 7, 0));
    EXPECT_TRUE(coloured(panel, 18, 26, 50, 7, 0));
    const Console& closed = moments["closed"];
    EXPECT_EQ(closed.text(c.row, 53, 78), panelRow(c.row, shown) + "  ");
    EXPECT_TRUE(markerAt(closed, 28, 6));
    std::map<int, uint8_t> changed;
    if (c.value >= 0) {
      const int at = kKnownLayouts[game.layout].prestigeOffset +
                     (c.row == kAllied ? 2 : 0);
      changed[at] = static_cast<uint8_t>(c.value & 0xFF);
      changed[at + 1] = static_cast<uint8_t>(c.value >> 8);
    }
    expectOnly(before, s.folder.get("game.sv0"), changed);
  }
}

// The side comes from the marked row, not from wherever the console cursor
// was last left: with the console cursor moved to the Allied row at every
// wait, an edit on the Axis row still writes the Axis prestige.
TEST(PrestigeEditor, AConsoleCursorLeftElsewhereStillWritesTheMarkedSide) {
  Session s;
  const auto game = threeUnits();
  const auto before = openSave(s, game);
  s.backend.onWait = [&](const Console&) {
    if (s.editor.NumberOfUnits != 0) s.console.gotoxy(77, kAllied);
  };
  s.backend.keys({key::P, key::Down, key::Down, key::Down, key::Enter});
  s.backend.keys(script("300\n"));
  s.backend.keys({key::P});
  quitAndRun(s, true, 0);
  const int at = kKnownLayouts[game.layout].prestigeOffset;
  expectOnly(before, s.folder.get("game.sv0"), {{at, 0x2C}, {at + 1, 0x01}});
}

TEST(PrestigePanel, DeclinedQuitAndOtherKeysLeaveThePanelAsItWas) {
  Session s;
  Moments moments(s);
  const auto before = openSave(s, threeUnits());
  s.backend.keys({key::P, key::Down, key::Q});
  moments.mark("asked");
  s.backend.keys({key::n});
  moments.mark("declined");
  s.backend.keys({key::Down});
  moments.mark("down");
  s.backend.keys({key::Left, key::Right, key::PageUp, key::PageDown, key::Home,
                  key::End, key::Escape, key::fromAscii('a')});
  moments.mark("other keys");
  s.backend.keys({key::P, key::Q, key::y});
  s.run();
  ASSERT_EQ(s.status, 1);
  EXPECT_EQ(moments["asked"].text(17, 26, 50), "       Quit? (y/n)       ");
  const Console& declined = moments["declined"];
  EXPECT_EQ(declined.text(17, 26, 50), std::string(25, ' '));
  EXPECT_EQ(declined.text(18, 26, 50), std::string(25, ' '));
  EXPECT_TRUE(markerOn(declined, kAxis));
  EXPECT_EQ(declined.wherex(), 77);
  EXPECT_EQ(declined.wherey(), kAxis);
  // Down still works in the panel; the keys after it change nothing.
  const Console& first = moments["down"];
  const Console& last = moments["other keys"];
  EXPECT_TRUE(markerOn(first, kAllied));
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x)
      ASSERT_EQ(first.cell(x, y), last.cell(x, y)) << x << "," << y;
  EXPECT_EQ(last.wherex(), 77);
  EXPECT_EQ(last.wherey(), kAllied);
  // The roster's cursor never moved.
  EXPECT_EQ(s.editor.CursorListPosition, 1);
  EXPECT_EQ(s.editor.listposition, 1);
  EXPECT_EQ(s.editor.CursorX, 28);
  EXPECT_EQ(s.editor.CursorY, 6);
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.folder.get("game.sv0"), before);
}

TEST(PrestigePanel, QuitFromThePanelSavesTheEdit) {
  Session s;
  const auto game = threeUnits();
  const auto before = openSave(s, game);
  s.backend.keys({key::P, key::Enter});
  s.backend.keys(script("258\n"));
  s.backend.keys({key::q, key::Y, key::y});
  s.run();
  ASSERT_EQ(s.status, 1);
  EXPECT_TRUE(s.backend.queue.empty());
  const int at = kKnownLayouts[game.layout].prestigeOffset + 2;
  expectOnly(before, s.folder.get("game.sv0"), {{at, 0x02}, {at + 1, 0x01}});
}

}  // namespace
}  // namespace qm::test
