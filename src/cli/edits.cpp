// The edits of --set and --apply, and the change list.
#include "cli/edits.h"

#include <algorithm>
#include <map>
#include <utility>

#include "cli/values.h"

namespace qm::cli {
namespace {

constexpr uint64_t kCap = uint64_t{1} << 40;  // a number is held up to here

bool digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

uint64_t number(const std::string& text) {
  uint64_t n = 0;
  for (char c : text) {
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > kCap) return kCap;
  }
  return n;
}

std::string range(Bounds b) {
  return std::to_string(b.min) + " to " + std::to_string(b.max);
}

// x and y: their bounds are the map's, which differ from layout to layout.
bool onTheMap(const RecordField& f) {
  return f.minimum.map != Bound::Map::None || f.maximum.map != Bound::Map::None;
}

// The bounds a field has in every save, for a message that has no save yet.
std::string boundsInWords(const Edit& e) {
  if (e.target != Edit::Target::Units) return range(prestigeBounds());
  const RecordField& f = *findField(e.field);
  if (onTheMap(f)) return "the map's bounds";
  return range(boundsOf(f, SlotReport{}));
}

}  // namespace

bool parseEdit(const std::string& text, Edit& edit, std::string& error) {
  edit = Edit{};
  edit.where = "edit '" + text + "'";
  const size_t equals = text.find('=');
  const std::string left = text.substr(0, equals);
  edit.valueText = text.substr(equals + 1);
  auto wrong = [&](const std::string& what) {
    error = edit.where + ": " + what;
    return false;
  };
  if (left == "axis" || left == "allied") {
    edit.target = left == "axis" ? Edit::Target::Axis : Edit::Target::Allied;
  } else {
    const size_t dot = left.rfind('.');
    if (dot == std::string::npos)
      return wrong("'" + left +
                   "' is not UNITS.FIELD, axis or allied (UNITS is a unit "
                   "number, a range such as 3-7, or all)");
    const std::string units = left.substr(0, dot);
    edit.field = left.substr(dot + 1);
    if (findField(edit.field) == nullptr)
      return wrong("unknown field '" + edit.field + "'; the fields are " +
                   fieldKeys());
    const size_t dash = units.find('-');
    if (units == "all") {
      edit.allUnits = true;
    } else if (dash == std::string::npos && digits(units)) {
      edit.first = edit.last =
          static_cast<int>(std::min<uint64_t>(number(units), 1u << 30));
    } else if (dash != std::string::npos && digits(units.substr(0, dash)) &&
               digits(units.substr(dash + 1))) {
      const uint64_t first = number(units.substr(0, dash));
      const uint64_t last = number(units.substr(dash + 1));
      if (first > last) return wrong("the range " + units + " runs backwards");
      edit.first = static_cast<int>(std::min<uint64_t>(first, 1u << 30));
      edit.last = static_cast<int>(std::min<uint64_t>(last, 1u << 30));
    } else {
      return wrong("units '" + units +
                   "' are not a unit number, a range such as 3-7, or all");
    }
  }
  if (edit.valueText == "min") {
    edit.value = Edit::Value::Min;
  } else if (edit.valueText == "max") {
    edit.value = Edit::Value::Max;
  } else if (digits(edit.valueText)) {
    edit.number = number(edit.valueText);
  } else {
    return wrong(
        "'" + edit.valueText + "' is not a decimal number, min or max (" +
        (edit.target == Edit::Target::Units ? edit.field : left + " prestige") +
        ": " + boundsInWords(edit) + ")");
  }
  return true;
}

bool applyEdits(const SlotReport& save, const std::vector<Edit>& edits,
                std::vector<uint8_t>& bytes, std::string& error) {
  // What each value is to be, by unit and field (its index in
  // kRecordFields), and the prestige by side.
  std::map<std::pair<int, size_t>, unsigned> unitValues;
  std::map<Side, unsigned> prestige;
  for (const Edit& e : edits) {
    const bool unitEdit = e.target == Edit::Target::Units;
    const RecordField* f = unitEdit ? findField(e.field) : nullptr;
    const Bounds b = unitEdit ? boundsOf(*f, save) : prestigeBounds();
    const uint64_t v = e.value == Edit::Value::Min   ? b.min
                       : e.value == Edit::Value::Max ? b.max
                                                     : e.number;
    if (v < b.min || v > b.max) {
      const bool map = unitEdit && onTheMap(*f);
      error =
          e.where + ": " +
          (unitEdit ? e.field
                    : std::string(e.target == Edit::Target::Axis ? "axis"
                                                                 : "allied") +
                          " prestige") +
          " " + e.valueText + " is outside " + range(b) +
          (map ? " (the map of layout " + std::to_string(save.scenario) + ")"
               : "");
      return false;
    }
    if (!unitEdit) {
      prestige[e.target == Edit::Target::Axis ? Side::Axis : Side::Allied] =
          static_cast<unsigned>(v);
      continue;
    }
    int first = e.first, last = e.last;
    if (e.allUnits) {
      first = 1;
      last = save.units;
    } else if (first < 1 || last > save.units) {
      error = e.where + ": no such unit; the save's units are 1 to " +
              std::to_string(save.units);
      return false;
    }
    const auto index = static_cast<size_t>(f - kRecordFields);
    for (int n = first; n <= last; ++n)
      unitValues[{n, index}] = static_cast<unsigned>(v);
  }

  // A value that stays as it is is not written: its bytes stay as they are
  // even where the save holds it in a form the editor would not write.
  for (const auto& [where, value] : unitValues) {
    const RecordField& f = kRecordFields[where.second];
    const uint16_t record =
        save.rows[static_cast<size_t>(where.first - 1)].record;
    if (readValue(f, bytes, record) != value)
      writeValue(f, bytes, record, value);
  }
  for (const auto& [side, value] : prestige)
    if (readPrestige(side, bytes, save) != value)
      writePrestige(side, bytes, save, value);
  return true;
}

std::string Change::line() const {
  const std::string values = std::to_string(from) + " -> " + std::to_string(to);
  if (unit == 0) return field + " prestige " + values;
  std::string text =
      "unit " + std::to_string(unit) + " " + name + ": " + field + " " + values;
  // Strength 0 is an inactive unit, as the roster shows it.
  if (field == "strength" && to == 0) text += " (inactive)";
  if (field == "strength" && from == 0 && to != 0) text += " (active)";
  return text;
}

std::vector<Change> changesBetween(const SlotReport& save,
                                   const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after) {
  std::vector<Change> changes;
  for (const UnitRow& u : save.rows)
    for (const RecordField& f : kRecordFields) {
      const unsigned from = readValue(f, before, u.record);
      const unsigned to = readValue(f, after, u.record);
      if (from != to) changes.push_back({u.number, u.name, f.key, from, to});
    }
  for (Side side : {Side::Axis, Side::Allied}) {
    const unsigned from = readPrestige(side, before, save);
    const unsigned to = readPrestige(side, after, save);
    if (from != to) changes.push_back({0, "", sideName(side), from, to});
  }
  return changes;
}

long otherBytes(const SlotReport& save, const std::vector<uint8_t>& before,
                const std::vector<uint8_t>& after) {
  std::vector<bool> known(before.size(), false);
  for (const UnitRow& u : save.rows)
    for (const RecordField& f : kRecordFields) {
      for (int i = 0; i < f.width(); ++i)
        known[size_t{u.record} + static_cast<size_t>(f.offset + i)] = true;
    }
  for (size_t i = 0; i < 4; ++i) known[save.prestigeOffset + i] = true;
  long count = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (!known[i] && before[i] != after[i]) ++count;
  return count;
}

std::string otherBytesWords(long count, bool changing) {
  const bool one = count == 1;
  return std::to_string(count) + (one ? " other byte " : " other bytes ") +
         (changing ? (one ? "changes" : "change")
                   : (one ? "differs" : "differ"));
}

}  // namespace qm::cli
