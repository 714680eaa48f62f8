// The value fields of save/fields.h as the Editor holds them: the variable
// the record reader reads each one into, and the editors' limits under the
// names the Editor gives them, row for row with kRecordFields (checked
// below, so a row added to one table and not the other stops the build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "driver/editor.h"
#include "save/fields.h"
#include "save/layout.h"

namespace qm {

// The Editor variable a field is read into. The constructors are implicit so
// that a row of the table names the variable itself.
class Member {
 public:
  constexpr Member(uint8_t Editor::*v) : u8_(v) {}
  constexpr Member(uint16_t Editor::*v) : u16_(v) {}
  constexpr uint16_t of(const Editor& e) const {
    return u8_ != nullptr ? e.*u8_ : e.*u16_;
  }
  constexpr void set(Editor& e, uint16_t value) const {
    if (u8_ != nullptr)
      e.*u8_ = static_cast<uint8_t>(value);
    else
      e.*u16_ = value;
  }

 private:
  uint8_t Editor::*u8_ = nullptr;
  uint16_t Editor::*u16_ = nullptr;
};

struct EditorField {
  std::string_view key;  // the row of kRecordFields it stands for
  Member member;         // the variable the record reader reads it into
  uint16_t maximum;      // the Editor's upper limit (0 for the map's x, y)
  int16_t digits;        // the Editor's digit count
};

// clang-format off
inline constexpr EditorField kEditorFields[] = {
    {"experience",   &Editor::Experience,
       Editor::MaximumAllowedExperience,   Editor::MaxDigitsExperience},
    {"strength",     &Editor::strength,
       Editor::MaximumAllowedStrength,     Editor::MaxDigitsStrength},
    {"fuel",         &Editor::fuel,
       Editor::MaximumAllowedFuel,         Editor::MaxDigitsFuel},
    {"ammunition",   &Editor::ammo,
       Editor::MaximumAllowedAmmo,         Editor::MaxDigitsAmmo},
    {"entrenchment", &Editor::entrenchment,
       Editor::MaximumAllowedEntrenchment, Editor::MaxDigitsEntrenchment},
    {"moves",        &Editor::movement,
       Editor::MaximumAllowedMoves,        Editor::MaxDigitsMoves},
    {"x",            &Editor::xpos,        0, Editor::MaxDigitsHexX},
    {"y",            &Editor::ypos,        0, Editor::MaxDigitsHexY},
};
// clang-format on

// Row for row the same fields as kRecordFields, with the same limits.
constexpr bool editorFieldsMatch() {
  if (std::size(kEditorFields) != std::size(kRecordFields)) return false;
  for (size_t i = 0; i < std::size(kRecordFields); ++i) {
    const RecordField& f = kRecordFields[i];
    const EditorField& e = kEditorFields[i];
    if (e.key != f.key || e.digits != f.digits) return false;
    if (!f.maximum.onTheMap() && e.maximum != f.maximum.fixed) return false;
  }
  return true;
}
static_assert(editorFieldsMatch(),
              "kEditorFields must follow kRecordFields row for row");

static_assert(Editor::MaximumAllowedPrestige == prestige::Most);

constexpr const EditorField& editorField(const RecordField& f) {
  return kEditorFields[static_cast<size_t>(&f - kRecordFields)];
}

// The field's value as the record reader last read it.
constexpr uint16_t valueIn(const Editor& e, const RecordField& f) {
  return editorField(f).member.of(e);
}
constexpr void setValue(Editor& e, const RecordField& f, uint16_t value) {
  editorField(f).member.set(e, value);
}

// The layout of the save the Editor has open, from the variables
// GetScenario copied its row into (for the scan, and for Bound::of).
constexpr KnownLayout layoutOf(const Editor& e) {
  KnownLayout l{};
  l.fileLength = e.FileLength;
  l.scenario = e.Scenario;
  l.minUnitOffset = e.MinUnitOffset;
  l.maxUnitOffset = e.MaxUnitOffset;
  l.prestigeOffset = e.PrestigeOffset;
  l.passwordOffset = e.PasswordOffset;
  l.maxHexX = e.MaxHexX;
  l.minHexX = e.MinHexX;
  l.maxHexY = e.MaxHexY;
  l.minHexY = e.MinHexY;
  return l;
}

}  // namespace qm
