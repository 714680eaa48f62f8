// Runs of the editor with the keys --more-keys adds, on the scripted back
// end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "checks.h"
#include "morekeys/morekeys.h"
#include "screen/columns.h"

namespace qm::test {

// Key codes for a short script: characters as typed, '<' Backspace, '\n'
// Enter, '~' Escape, '^' Ctrl-R.
inline std::vector<uint16_t> keysOf(const std::string& text) {
  std::vector<uint16_t> codes;
  for (const unsigned char c : text)
    codes.push_back(c == '<'    ? key::Backspace
                    : c == '\n' ? key::Enter
                    : c == '~'  ? key::Escape
                    : c == '^'  ? key::CtrlR
                                : key::fromAscii(c));
  return codes;
}

inline std::vector<uint16_t> operator+(std::vector<uint16_t> a,
                                       const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The find prompt's row as it reads with `text` typed and `note` after it.
inline std::string findLine(const std::string& text, const std::string& note) {
  std::string line = " Find: " + text;
  line.resize(27, ' ');
  return line + "  " + note;
}

// `n` units named "Unit 001" ..., every fifth a "Tiger I", unit i at the
// place (i % 30, i % 20) counted from unit 1 at (1, 0), in a layout whose
// map holds them (36 by 50).
inline build::SaveSpec namedUnits(int n) {
  build::SaveSpec recipe;
  recipe.layout = 2;
  recipe.units = build::sampleUnits(n, recipe.layout);
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Unit %03d", i + 1);
    build::UnitSpec& u = recipe.units[static_cast<size_t>(i)];
    u.name = (i + 1) % 5 == 0 ? "Tiger I" : name;
    u.x = static_cast<uint8_t>(i % 30 + 1);
    u.y = static_cast<uint8_t>(i % 20);
    u.strength = 10;
    u.experience = 0;
  }
  return recipe;
}

// Where the roster's cursor stands: top unit, unit, column, row.
struct Spot {
  int L, U, X, Y;
  bool operator==(const Spot&) const = default;
};
inline Spot spotOf(const Editor& e) {
  return {e.listposition, e.CursorListPosition, e.CursorX, e.CursorY};
}
inline void PrintTo(const Spot& s, std::ostream* os) {
  *os << "{L " << s.L << ", U " << s.U << ", X " << s.X << ", Y " << s.Y << "}";
}

// Every cell of rows from..to.
inline std::vector<Cell> cellsOf(const Console& con, int from = 1,
                                 int to = kRows) {
  std::vector<Cell> cells;
  for (int y = from; y <= to; ++y)
    for (int x = 1; x <= kColumns; ++x) cells.push_back(con.cell(x, y));
  return cells;
}

// The screen and the roster state at one wait for a key.
struct Snap {
  Spot spot;
  std::string prompt;  // the prompt row's text
  int chirps = 0;
  int changes = 0;
  std::vector<Cell> screen;
  Cell at(int x, int y) const {
    return screen[static_cast<size_t>((y - 1) * kColumns + x - 1)];
  }
  std::string text(int y, int from = 1, int to = kColumns) const {
    std::string t;
    for (int x = from; x <= to; ++x) t += static_cast<char>(at(x, y).ch);
    return t;
  }
  // The prompt row's text without its trailing blanks.
  std::string line() const {
    return prompt.substr(0, prompt.find_last_not_of(' ') + 1);
  }
};

// A session whose editor has the added keys (none when `withMore` is
// false).
struct MoreSession {
  Session s;
  MoreKeys more;
  explicit MoreSession(bool withMore = true) {
    if (withMore) s.editor.More = &more;
  }
  // The waits on the roster: waits[k] after the k-th key read there.
  std::vector<Snap> waits;

  // Opens a save of `recipe` in slot 1 and plays `script` there, keeping
  // every wait; the run ends where the script does, or with the program.
  void play(const build::SaveSpec& recipe,
            const std::vector<uint16_t>& script) {
    s.putSlot(1, recipe);
    s.backend.type("1");
    s.backend.keys(script);
    s.backend.onWait = [this](const Console& con) {
      if (s.editor.NumberOfUnits == 0) return;  // the slot menu
      waits.push_back({spotOf(s.editor), con.text(kPromptRow),
                       s.backend.chirps(), s.editor.changes, cellsOf(con)});
    };
    s.run();
  }
  void play(const build::SaveSpec& recipe, const std::string& script) {
    play(recipe, keysOf(script));
  }
  const Snap& last() const { return waits.back(); }
  const Editor& e() const { return s.editor; }
};

}  // namespace qm::test
