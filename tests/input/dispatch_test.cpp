#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "checks.h"
#include "screen/columns.h"

namespace qm::test {
namespace {

// The roster state the program waits in.
struct State {
  int L, U, X, Y;
  int chirps;
  bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os) {
  *os << "{L " << s.L << ", U " << s.U << ", X " << s.X << ", Y " << s.Y
      << ", chirps " << s.chirps << "}";
}

std::string nameOf(int unit) {
  char name[16];
  std::snprintf(name, sizeof name, "Unit %03d", unit);
  return name;
}

// A roster of `n` units named "Unit 001", "Unit 002", ...; runs `keys` and
// records the state at every key wait on the roster, checking on each that
// the screen shows what the state says.
struct Roster {
  Session s;
  std::vector<State> waits;

  Roster(int n, const std::vector<uint16_t>& keys) {
    build::SaveSpec recipe;
    recipe.units = build::sampleUnits(n, recipe.layout);
    for (int i = 0; i < n; ++i) recipe.units[i].name = nameOf(i + 1);
    s.putSlot(1, recipe);
    s.backend.keys({key::Digit[1]});
    s.backend.keys(keys);
    s.backend.onWait = [this](const Console& con) { onWait(con); };
    s.run();
  }

  void onWait(const Console& con) {
    const Editor& e = s.editor;
    if (e.NumberOfUnits == 0) return;  // still in the slot menu
    const State st{e.listposition, e.CursorListPosition, e.CursorX, e.CursorY,
                   s.backend.chirps()};
    waits.push_back(st);
    SCOPED_TRACE(testing::PrintToString(st));
    const int N = e.NumberOfUnits, P = e.UnitsPerPage;
    EXPECT_EQ(e.quit, 0);
    EXPECT_GE(st.U, 1);
    EXPECT_LE(st.U, N);
    EXPECT_EQ(st.U, st.L + st.Y - 6);
    EXPECT_GE(st.L, 1);
    EXPECT_LE(st.L, N <= P ? 1 : N - P + 1);
    EXPECT_EQ(con.wherex(), st.X);
    EXPECT_EQ(con.wherey(), st.Y);
    EXPECT_TRUE(markerAt(con, st.X, st.Y));
    EXPECT_EQ(con.text(6, 1, 8), nameOf(st.L));
    EXPECT_EQ(con.text(st.Y, 1, 8), nameOf(st.U));
    char counter[24];
    std::snprintf(counter, sizeof counter, "Unit %3i of %3i ", st.U, N);
    EXPECT_EQ(con.text(17, 1, 16), counter);
  }

  State last() const { return waits.empty() ? State{} : waits.back(); }
};

std::vector<uint16_t> repeat(uint16_t code, int times) {
  return std::vector<uint16_t>(static_cast<size_t>(times), code);
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a,
                                const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Slot 1 holds a save of `n` sample units, the second with experience 555;
// returns the save's bytes. The script opens it.
std::vector<uint8_t> openUnits(Session& s, int n) {
  build::SaveSpec recipe;
  recipe.units = build::sampleUnits(n, recipe.layout);
  recipe.units[1].experience = 555;
  s.putSlot(1, recipe);
  s.backend.keys({key::Digit[1]});
  return s.folder.get("game.sv0");
}

// The record of unit `unit` (from 1) in the save openUnits writes.
int recordOf(int unit) { return build::recordOffset(0, unit - 1); }

TEST(Movement, KeysMoveTheCursorAndChirpWhenTheyCannot) {
  using K = std::vector<uint16_t>;
  const K up{key::Up}, down{key::Down}, pgup{key::PageUp}, pgdn{key::PageDown},
      home{key::Home}, end{key::End}, left{key::Left}, right{key::Right};
  struct Case {
    const char* name;
    int units;
    K keys;
    State expected;
  };
  const std::vector<Case> cases = {
      {"one unit: every vertical key chirps",
       1,
       up + down + pgup + pgdn + home + end,
       {1, 1, 28, 6, 6}},
      {"one unit: Right moves", 1, right, {1, 1, 35, 6, 0}},
      {"one unit: Left wraps", 1, left, {1, 1, 77, 6, 0}},
      {"ten units: End goes to row 15", 10, end, {1, 10, 28, 15, 0}},
      {"ten units: Down on unit 10 chirps", 10, end + down, {1, 10, 28, 15, 1}},
      {"ten units: Page Down chirps", 10, pgdn, {1, 1, 28, 6, 1}},
      {"ten units: Page Up chirps", 10, pgup, {1, 1, 28, 6, 1}},
      {"seven units: End stays on the page", 7, end, {1, 7, 28, 12, 0}},
      {"fifteen units: Page Down keeps row 13",
       15,
       repeat(key::Down, 7) + pgdn,
       {6, 13, 28, 13, 0}},
      {"fifteen units: a second Page Down chirps",
       15,
       repeat(key::Down, 7) + pgdn + pgdn,
       {6, 13, 28, 13, 1}},
      {"fifteen units: Page Up from the last page keeps the row",
       15,
       repeat(key::Down, 7) + pgdn + pgup,
       {1, 8, 28, 13, 0}},
      {"25 units: Page Up near the top goes to unit Y-5",
       25,
       repeat(key::Down, 3) + pgdn + pgdn + pgup + pgup,
       {1, 4, 28, 9, 0}},
      {"Down on the bottom row scrolls by one",
       25,
       repeat(key::Down, 10),
       {2, 11, 28, 15, 0}},
      {"Down stops scrolling at the last page top",
       12,
       repeat(key::Down, 12),
       {3, 12, 28, 15, 1}},
      {"Up on the top row scrolls back",
       25,
       repeat(key::Down, 10) + repeat(key::Up, 9),
       {2, 2, 28, 6, 0}},
      {"Up scrolls back to the first unit",
       25,
       repeat(key::Down, 10) + repeat(key::Up, 10),
       {1, 1, 28, 6, 0}},
      {"Up on unit 1 chirps",
       25,
       repeat(key::Down, 10) + repeat(key::Up, 11),
       {1, 1, 28, 6, 1}},
      {"Right on 77 wraps to 28", 3, repeat(key::Right, 8), {1, 1, 28, 6, 0}},
      {"Right reaches 77", 3, repeat(key::Right, 7), {1, 1, 77, 6, 0}},
      {"Left on 28 wraps to 77, then steps back",
       3,
       left + left,
       {1, 1, 70, 6, 0}},
      {"End then Home keep the column",
       25,
       right + end + home,
       {1, 1, 35, 6, 0}},
      {"End on the last unit chirps", 25, end + end, {16, 25, 28, 15, 1}},
      {"Home on the first unit chirps", 25, home, {1, 1, 28, 6, 1}},
      {"Home from the middle of a later page",
       25,
       pgdn + repeat(key::Down, 4) + home,
       {1, 1, 28, 6, 0}},
      {"arrows leave the page alone",
       25,
       pgdn + right + down + left,
       {11, 12, 28, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Roster r(c.units, c.keys);
    EXPECT_EQ(r.s.status, -1);
    EXPECT_EQ(r.waits.size(), c.keys.size() + 1);
    EXPECT_EQ(r.last(), c.expected);
  }
}

TEST(Movement, PagingThroughTwentyFiveUnits) {
  Roster r(25, {key::PageDown, key::PageDown, key::PageDown, key::PageUp,
                key::PageUp, key::PageUp});
  const std::vector<State> expected = {{1, 1, 28, 6, 0},   {11, 11, 28, 6, 0},
                                       {16, 16, 28, 6, 0}, {16, 16, 28, 6, 1},
                                       {6, 6, 28, 6, 1},   {1, 1, 28, 6, 1},
                                       {1, 1, 28, 6, 2}};
  EXPECT_EQ(r.waits, expected);
}

TEST(Movement, PageDownFromRow13ShowsTheLastTenUnits) {
  Roster r(15, repeat(key::Down, 7) + std::vector<uint16_t>{key::PageDown});
  for (int y = 6; y <= 15; ++y)
    EXPECT_EQ(r.s.row(y, 1, 8), nameOf(y)) << "row " << y;  // units 6 to 15
  EXPECT_EQ(r.s.row(17, 1, 23), "Unit  13 of  15  [ 87%]");
}

TEST(Dispatch, UnknownKeysAreIgnoredWithoutARedraw) {
  // A mark left on the screen at each wait survives only while nothing is
  // drawn.
  Session s;
  openUnits(s, 12);
  const std::vector<uint16_t> ignored = {
      key::Escape,        0x1E61 /* a */, 0x3B00 /* F1 */, 0x1011 /* Ctrl-Q */,
      0x1000 /* Alt-Q */, 0x1E41 /* A */, key::Digit[3],   key::Backspace};
  s.backend.keys(ignored);
  s.backend.keys({key::Right});
  std::vector<bool> markKept;
  std::vector<int> columns;
  bool marked = false;
  s.backend.onWait = [&](const Console& con) {
    if (s.editor.NumberOfUnits == 0) return;
    if (marked) markKept.push_back(con.cell(1, 6).ch == 0xFE);
    columns.push_back(s.editor.CursorX);
    const int x = con.wherex(), y = con.wherey();
    s.console.gotoxy(1, 6);
    s.console.putglyph(0xFE);
    s.console.gotoxy(x, y);
    marked = true;
  };
  s.run();
  EXPECT_EQ(s.status, -1);
  std::vector<bool> expected(ignored.size(), true);
  expected.push_back(false);  // Right is acted on and the page drawn again
  EXPECT_EQ(markKept, expected);
  EXPECT_EQ(columns.back(), 35);
  columns.pop_back();
  EXPECT_EQ(columns, std::vector<int>(ignored.size() + 1, 28));
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.editor.CursorListPosition, 1);
  EXPECT_EQ(s.editor.listposition, 1);
}

// Enter opens the editor of the column the cursor stands on, and only that
// one: typing 1 and Enter writes unit 2's value of that column and nothing
// else, and no key is left over for a second editor. After an edit the
// cursor is still on its column, so Right then edits the next one.
TEST(Dispatch, EnterEditsTheValueUnderTheCursor) {
  using K = std::vector<uint16_t>;
  const K one = {key::Digit[1], key::Enter};
  struct Case {
    const char* name;
    K keys;                   // from unit 2, column 28
    std::vector<int> fields;  // record offsets that become 1
  };
  const K enter{key::Enter}, right{key::Right}, left{key::Left};
  const std::vector<Case> cases = {
      {"experience", enter + one, {field::ExperienceLow}},
      {"strength", right + enter + one, {field::Strength}},
      {"fuel", repeat(key::Right, 2) + enter + one, {field::Fuel}},
      {"ammunition", repeat(key::Right, 3) + enter + one, {field::Ammo}},
      {"entrenchment",
       repeat(key::Right, 4) + enter + one,
       {field::Entrenchment}},
      {"moves", repeat(key::Right, 5) + enter + one, {field::Moves}},
      {"x", repeat(key::Right, 6) + enter + one, {field::X}},
      {"y", repeat(key::Right, 7) + enter + one, {field::Y}},
      {"Left wraps to y", left + enter + one, {field::Y}},
      {"Right wraps to experience",
       repeat(key::Right, 8) + enter + one,
       {field::ExperienceLow}},
      {"an edit, then Right and the next column",
       enter + one + right + enter + one,
       {field::ExperienceLow, field::Strength}},
      {"moves, then Left and entrenchment",
       repeat(key::Right, 5) + enter + one + left + enter + one,
       {field::Moves, field::Entrenchment}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    std::vector<uint8_t> expected = openUnits(s, 3);
    const int record = recordOf(2);
    for (int f : c.fields) {
      expected[static_cast<size_t>(record + f)] = 1;
      if (f == field::ExperienceLow)  // and the hundreds after it
        expected[static_cast<size_t>(record + field::ExperienceHigh)] = 0;
    }
    s.backend.keys({key::Down});
    s.backend.keys(c.keys);
    s.backend.keys({key::Q, key::y, key::y});
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.backend.queue.empty());
    EXPECT_EQ(s.backend.chirps(), 0);
    EXPECT_EQ(s.folder.get("game.sv0"), expected);
  }
}

// What Enter edits comes from the program's cursor, not from wherever the
// console cursor was last left: with the console cursor moved away at every
// wait, the edit still lands on unit 2's fuel and is drawn where it was.
TEST(Dispatch, AConsoleCursorLeftElsewhereChangesNothing) {
  Session s;
  std::vector<uint8_t> expected = openUnits(s, 3);
  expected[static_cast<size_t>(recordOf(2) + field::Fuel)] = 47;
  s.backend.keys({key::Down, key::Right, key::Right, key::Enter, key::Digit[4],
                  key::Digit[7]});
  std::string field;  // the edit window while the second digit is awaited
  s.backend.onWait = [&](const Console&) {
    if (s.editor.NumberOfUnits == 0) return;
    if (s.backend.queue.size() == 5) field = s.row(7, 36, 41);
    s.console.gotoxy(5, 22);
  };
  s.backend.keys({key::Enter, key::Q, key::y, key::y});
  s.run();
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(s.backend.queue.empty());
  EXPECT_EQ(field, "     4");
  EXPECT_EQ(s.backend.chirps(), 0);
  EXPECT_EQ(s.folder.get("game.sv0"), expected);
}

// The heading line stands over the value columns the cursor visits: each
// label ends just left of its column's cursor cell.
TEST(Dispatch, RightVisitsTheColumnsUnderTheirHeadings) {
  Session s;
  openUnits(s, 3);
  s.backend.keys(repeat(key::Right, 7));
  std::vector<std::string> above;  // the heading cells left of the marker
  s.backend.onWait = [&](const Console& con) {
    if (s.editor.NumberOfUnits == 0) return;
    const int x = con.wherex();
    EXPECT_TRUE(markerAt(con, x, 6));
    above.push_back(con.text(4, x - 3, x - 1));
  };
  s.run();
  const std::vector<std::string> expected = {"exp", "str", " fl", " am",
                                             "ent", " mv", "  x", "  y"};
  EXPECT_EQ(above, expected);
}

}  // namespace
}  // namespace qm::test
