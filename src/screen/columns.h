// Where the roster's values stand: the eight value columns, and the two rows
// of the prestige summary. Everything that knows a value column takes it from
// kValueColumns: the key dispatch (Enter, Left, Right), the roster rows, the
// heading line, the editors and their tests. A new value column is one more
// row of that table.
//
// The table lives with the screen because a value column is a place on the
// roster: its cursor column, its heading, its seven cells. What it refers to
// elsewhere (the record offsets of layout/layout.h, the limit variables of
// the Editor) it names, so each of those facts stays in its one place.
#pragma once

#include <cstdint>
#include <iterator>

#include "driver/editor.h"
#include "layout/layout.h"

namespace qm {

// A program-wide variable read as a number (a limit, a digit count, a record
// value), or no variable at all, which reads as 0. The constructors are
// implicit so that a row of the table names the variable itself.
class Number {
 public:
  constexpr Number() = default;
  constexpr Number(uint8_t Editor::*v) : u8_(v) {}
  constexpr Number(int16_t Editor::*v) : s16_(v) {}
  constexpr Number(uint16_t Editor::*v) : u16_(v) {}
  // A fixed setting (a static constexpr member of the Editor).
  constexpr Number(const int16_t* v) : fixed_(static_cast<uint16_t>(*v)) {}
  constexpr Number(const uint16_t* v) : fixed_(*v) {}
  constexpr uint16_t of(const Editor& e) const {
    if (u8_ != nullptr) return e.*u8_;
    if (s16_ != nullptr) return static_cast<uint16_t>(e.*s16_);
    if (u16_ != nullptr) return e.*u16_;
    return fixed_;
  }

 private:
  uint8_t Editor::*u8_ = nullptr;
  int16_t Editor::*s16_ = nullptr;
  uint16_t Editor::*u16_ = nullptr;
  uint16_t fixed_ = 0;
};

struct ValueColumn {
  int16_t x;               // cursor column: the cell just right of the value
  const char* heading;     // on the heading line, right-aligned over the value
  int offset;              // record offset an accepted value is written at
  Number shown;            // the record variable the roster shows
  Number minimum;          // the smallest value the editor accepts
  Number maximum;          // the largest
  int16_t digits;          // the most digits the edit window takes
  void (Editor::*edit)();  // the editor Enter opens
};

// Left to right; the index is EditAttribute. Experience is stored as its
// remainder by 100 at `offset` and its hundreds in the byte after it.
// clang-format off
inline constexpr ValueColumn kValueColumns[] = {
    // x  heading  record offset        shown                  minimum
    //   maximum                               digits                           editor
    {28, "exp", field::ExperienceLow,  &Editor::Experience,   {},
         &Editor::MaximumAllowedExperience,    Editor::MaxDigitsExperience,      &Editor::ExperienceEdit},
    {35, "str", field::Strength,       &Editor::strength,     {},
         &Editor::MaximumAllowedStrength,      Editor::MaxDigitsStrength,        &Editor::UnitEdit},
    {42, "fl",  field::Fuel,           &Editor::fuel,         {},
         &Editor::MaximumAllowedFuel,          Editor::MaxDigitsFuel,            &Editor::UnitEdit},
    {49, "am",  field::Ammo,           &Editor::ammo,         {},
         &Editor::MaximumAllowedAmmo,          Editor::MaxDigitsAmmo,            &Editor::UnitEdit},
    {56, "ent", field::Entrenchment,   &Editor::entrenchment, {},
         &Editor::MaximumAllowedEntrenchment,  Editor::MaxDigitsEntrenchment,    &Editor::UnitEdit},
    {63, "mv",  field::Moves,          &Editor::movement,     {},
         &Editor::MaximumAllowedMoves,         Editor::MaxDigitsMoves,           &Editor::UnitEdit},
    {70, "x",   field::X,              &Editor::xpos,         &Editor::MinHexX,
         &Editor::MaxHexX,                     Editor::MaxDigitsHexX,            &Editor::UnitEdit},
    {77, "y",   field::Y,              &Editor::ypos,         &Editor::MinHexY,
         &Editor::MaxHexY,                     Editor::MaxDigitsHexY,            &Editor::UnitEdit},
};
// clang-format on
inline constexpr int kValueColumnCount =
    static_cast<int>(std::size(kValueColumns));

// A roster row is the unit's name in kNameCells cells, then each value
// right-aligned in kValueCells cells; a column's cursor stands just right of
// its value, and the marker on that cell and the next. The row and the
// marker of the last column fit on the screen.
inline constexpr int kNameCells = 20;
inline constexpr int kValueCells = 7;
constexpr bool columnsFollowTheRow() {
  for (int i = 0; i < kValueColumnCount; ++i)
    if (kValueColumns[i].x != kNameCells + 1 + kValueCells * (i + 1))
      return false;
  return true;
}
static_assert(columnsFollowTheRow());
static_assert(kNameCells + kValueCells * kValueColumnCount + 2 <= kColumns);

// The prestige summary, right of the dialog rows: Allied on one row, Axis on
// the next, the values ending in column 76; the prestige panel's marker
// stands in columns 77 and 78 of the marked row (PrestigeCursor).
inline constexpr int kPrestigeColumn = 53;
inline constexpr int16_t kAlliedRow = 17;
inline constexpr int16_t kAxisRow = 18;
inline constexpr int kPrestigeMarkerColumn = 77;

}  // namespace qm
