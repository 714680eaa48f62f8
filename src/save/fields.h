// The value fields of a unit record: one row for each value the roster shows
// and the editors change. Everything that knows a value field takes it from
// kRecordFields: the record reader, the roster's columns and headings, the
// key legend, the editors' writes, the command line's text, JSON and CSV,
// and the fuzz target's check of what a save-back may change.
//
// A row holds where the value is stored in the record and how, its bounds
// (fixed, or the layout's map bounds), the most digits the entry field
// takes, its key in JSON and CSV and its heading and legend words on the
// roster. It knows no Editor: the Editor variable each field is read into
// is layout/editorfields.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "save/layout.h"

namespace qm {

// How a value is stored: one byte, or (experience) two bytes, its remainder
// by 100 then its hundreds.
enum class Storage { Byte, Hundreds };

// One end of a field's range: a fixed number, or one of the map bounds of
// the save's layout.
struct Bound {
  enum class Map { None, MinX, MaxX, MinY, MaxY };
  uint16_t fixed = 0;
  Map map = Map::None;

  constexpr uint16_t of(const KnownLayout& l) const {
    switch (map) {
      case Map::MinX:
        return static_cast<uint16_t>(l.minHexX);
      case Map::MaxX:
        return static_cast<uint16_t>(l.maxHexX);
      case Map::MinY:
        return static_cast<uint16_t>(l.minHexY);
      case Map::MaxY:
        return static_cast<uint16_t>(l.maxHexY);
      case Map::None:
        break;
    }
    return fixed;
  }
  // One of the map bounds, not a fixed number.
  constexpr bool onTheMap() const { return map != Map::None; }
};

struct RecordField {
  const char* key;  // in JSON and CSV, and the name the edits take
  // On the roster's heading line, and in the legend; the edits and --apply's
  // CSV header take it as another name of the field (fieldNamed).
  const char* heading;
  const char* legend;  // the words the key legend gives the heading
  int offset;          // where it is stored, from the record's first byte
  Storage storage;
  Bound minimum;
  Bound maximum;
  int16_t digits;  // the most digits the entry field takes

  // Bytes it takes in the record: 1, or 2 for experience.
  constexpr int width() const { return storage == Storage::Hundreds ? 2 : 1; }
  // Bytes offset .. offset + width() - 1 of the record hold it.
  constexpr bool covers(int at) const {
    return at >= offset && at < offset + width();
  }
};

// Left to right as the roster shows them. The fixed bounds and the digits
// are the editors' limits, which the Editor names (MaximumAllowedFuel,
// MaxDigitsFuel, ...; layout/editorfields.h checks that they agree).
// clang-format off
inline constexpr RecordField kRecordFields[] = {
    // key           heading legend         offset storage
    //   minimum                 maximum                 digits
    {"experience",   "exp", "experience",   39, Storage::Hundreds,
       {},                     {999},                  3},
    {"strength",     "str", "strength",     31, Storage::Byte,
       {},                     {255},                  3},
    {"fuel",         "fl",  "fuel",         35, Storage::Byte,
       {},                     {255},                  3},
    {"ammunition",   "am",  "ammo",         36, Storage::Byte,
       {},                     {255},                  3},
    {"entrenchment", "ent", "entrenchment", 37, Storage::Byte,
       {},                     {255},                  3},
    {"moves",        "mv",  "moves",        41, Storage::Byte,
       {},                     {255},                  3},
    {"x",            "x",   "x-coordinate", 27, Storage::Byte,
       {0, Bound::Map::MinX},  {0, Bound::Map::MaxX},  2},
    {"y",            "y",   "y-coordinate", 29, Storage::Byte,
       {0, Bound::Map::MinY},  {0, Bound::Map::MaxY},  2},
};
// clang-format on
inline constexpr int kRecordFieldCount =
    static_cast<int>(std::size(kRecordFields));

// The field with this key, or nullptr.
constexpr const RecordField* findField(std::string_view key) {
  for (const RecordField& f : kRecordFields)
    if (key == f.key) return &f;
  return nullptr;
}

// The field a user names: by its key, or by its heading on the roster
// (str, fl, am, ent, mv, exp, x, y), which the command line's edits and
// --apply's CSV header take as another name of it; nullptr for neither.
constexpr const RecordField* fieldNamed(std::string_view name) {
  for (const RecordField& f : kRecordFields)
    if (name == f.key || name == f.heading) return &f;
  return nullptr;
}

// The field with this key, which must be one (for use in constants).
constexpr const RecordField& recordField(std::string_view key) {
  return *findField(key);
}

// The field that holds byte `at` of a record, or nullptr.
constexpr const RecordField* fieldCovering(int at) {
  for (const RecordField& f : kRecordFields)
    if (f.covers(at)) return &f;
  return nullptr;
}

// A field's value, from the record's bytes (`record` is its first byte).
constexpr uint16_t readField(const RecordField& f, const uint8_t* record) {
  const uint8_t* at = record + f.offset;
  if (f.storage == Storage::Hundreds)
    return static_cast<uint16_t>(at[1] * 100 + at[0]);
  return at[0];
}

// A value into the record's bytes, as the field stores it. The value is
// within the field's bounds; only a byte's low eight bits are kept.
constexpr void writeField(const RecordField& f, uint8_t* record,
                          uint16_t value) {
  uint8_t* at = record + f.offset;
  if (f.storage == Storage::Hundreds) {
    at[0] = static_cast<uint8_t>(value % 100);
    at[1] = static_cast<uint8_t>(value / 100);
  } else {
    at[0] = static_cast<uint8_t>(value);
  }
}

// The record's bytes hold a value of the field that the editors could have
// written in a save of this layout: within its bounds, and for experience
// a remainder below 100.
constexpr bool holdsValidValue(const RecordField& f, const uint8_t* record,
                               const KnownLayout& layout) {
  if (f.storage == Storage::Hundreds && record[f.offset] > 99) return false;
  const uint16_t value = readField(f, record);
  return value >= f.minimum.of(layout) && value <= f.maximum.of(layout);
}

// The offsets of the value fields, for code that addresses one byte.
namespace field {
inline constexpr int Experience = recordField("experience").offset;
inline constexpr int ExperienceLow = Experience;       // remainder by 100
inline constexpr int ExperienceHigh = Experience + 1;  // hundreds
inline constexpr int Strength = recordField("strength").offset;
inline constexpr int Fuel = recordField("fuel").offset;
inline constexpr int Ammo = recordField("ammunition").offset;
inline constexpr int Entrenchment = recordField("entrenchment").offset;
inline constexpr int Moves = recordField("moves").offset;
inline constexpr int X = recordField("x").offset;
inline constexpr int Y = recordField("y").offset;
}  // namespace field

// Every value field lies inside the part of the record the record reader
// reads, and no two share a byte.
constexpr bool fieldsFitTheRecord() {
  for (const RecordField& f : kRecordFields) {
    if (f.offset < field::NameLength || f.offset + f.width() > kRecordRead)
      return false;
    for (const RecordField& g : kRecordFields)
      if (&f != &g &&
          (g.covers(f.offset) || g.covers(f.offset + f.width() - 1)))
        return false;
  }
  return true;
}
static_assert(fieldsFitTheRecord());

}  // namespace qm
