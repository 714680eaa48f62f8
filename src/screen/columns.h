// Where the roster's values stand: a value column for each value field of a
// unit record (kRecordFields, save/fields.h), in the table's order, and the
// two rows of the prestige summary. Everything that knows a value column
// takes it from kValueColumns: the key dispatch (Enter, Left, Right), the
// roster rows, the heading line, the editors and their tests. A new value
// field is one more row of kRecordFields; its column follows.
#pragma once

#include <array>
#include <cstdint>

#include "driver/editor.h"
#include "layout/editorfields.h"

namespace qm {

struct ValueColumn {
  int16_t x;                 // cursor column: the cell just right of the value
  const RecordField* field;  // what it shows and what its editor writes
  void (Editor::*edit)();    // the editor Enter opens
};

// A roster row is the unit's name in kNameCells cells, then each value
// right-aligned in kValueCells cells; a column's cursor stands just right of
// its value, and the marker on that cell and the next. The row and the
// marker of the last column fit on the screen.
inline constexpr int kNameCells = 20;
inline constexpr int kValueCells = 7;

// Column i follows the name and the i values before it. Experience, stored
// as its remainder and its hundreds, has an editor of its own.
constexpr std::array<ValueColumn, kRecordFieldCount> valueColumns() {
  std::array<ValueColumn, kRecordFieldCount> columns{};
  for (int i = 0; i < kRecordFieldCount; ++i) {
    const RecordField& f = kRecordFields[i];
    columns[static_cast<size_t>(i)] = {
        static_cast<int16_t>(kNameCells + 1 + kValueCells * (i + 1)), &f,
        f.storage == Storage::Hundreds ? &Editor::ExperienceEdit
                                       : &Editor::UnitEdit};
  }
  return columns;
}

// Left to right; the index is EditAttribute.
inline constexpr std::array<ValueColumn, kRecordFieldCount> kValueColumns =
    valueColumns();
inline constexpr int kValueColumnCount = kRecordFieldCount;
static_assert(kNameCells + kValueCells * kValueColumnCount + 2 <= kColumns);

// The prestige summary, right of the dialog rows: Allied on one row, Axis on
// the next, the values ending in column 76; the prestige panel's marker
// stands in columns 77 and 78 of the marked row (PrestigeCursor).
inline constexpr int kPrestigeColumn = 53;
inline constexpr int16_t kAlliedRow = 17;
inline constexpr int16_t kAxisRow = 18;
inline constexpr int kPrestigeMarkerColumn = 77;

// The dialog rows, left of the prestige summary: rows 17 and 18 from column
// 26, where the quit questions and the editors' help window stand.
inline constexpr int kDialogColumn = 26;
inline constexpr int kDialogRow = kAlliedRow;

// The key legend's first row; the alerts' first row, and the row the normal
// cursor is left on below a refusal's text.
inline constexpr int kLegendRow = 20;
inline constexpr int kAlertRow = 8;
inline constexpr int kBelowAlertRow = 20;

}  // namespace qm
