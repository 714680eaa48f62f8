// The edits of --set and --apply, and the change list.
#include "cli/edits.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "layout/values.h"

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

// The keys of kRecordFields, "experience, strength, ..." for messages.
std::string fieldKeys() {
  std::string keys;
  for (const RecordField& f : kRecordFields)
    keys += (keys.empty() ? "" : ", ") + std::string(f.key);
  return keys;
}

std::string range(Bounds b) {
  return std::to_string(b.min) + " to " + std::to_string(b.max);
}

// x and y: their bounds are the map's, which differ from layout to layout.
bool onTheMap(const RecordField& f) {
  return f.minimum.onTheMap() || f.maximum.onTheMap();
}

// The bounds a field has in every save, for a message that has no save yet.
std::string boundsInWords(const Edit& e) {
  if (e.target != Edit::Target::Units) return range(kPrestigeBounds);
  const RecordField& f = *findField(e.field);
  if (onTheMap(f)) return "the map's bounds";
  return range(boundsIn(f, KnownLayout{}));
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

namespace {

// What each value is to be once the edits are made, a later edit winning:
// by unit and field (its index in kRecordFields), and the prestige by side.
struct Planned {
  std::map<std::pair<int, size_t>, unsigned> unitValues;
  std::map<Side, unsigned> prestige;
};

// The words for a value outside its bounds `b`.
std::string outside(const Edit& e, const RecordField* f, Bounds b,
                    const SlotReport& save) {
  const std::string what =
      f != nullptr
          ? e.field
          : std::string(e.target == Edit::Target::Axis ? "axis" : "allied") +
                " prestige";
  return e.where + ": " + what + " " + e.valueText + " is outside " + range(b) +
         (f != nullptr && onTheMap(*f)
              ? " (the map of layout " + std::to_string(save.scenario()) + ")"
              : "");
}

// Edit `e` checked against the save and added to the plan; false, with what
// does not fit in `error`, for a value out of bounds or a unit it lacks.
bool plan(const Edit& e, const SlotReport& save, Planned& planned,
          std::string& error) {
  const bool unitEdit = e.target == Edit::Target::Units;
  const RecordField* f = unitEdit ? findField(e.field) : nullptr;
  const Bounds b = unitEdit ? boundsIn(*f, save.layout()) : kPrestigeBounds;
  const uint64_t v = e.value == Edit::Value::Min   ? b.min
                     : e.value == Edit::Value::Max ? b.max
                                                   : e.number;
  if (!b.holds(v)) {
    error = outside(e, f, b, save);
    return false;
  }
  if (!unitEdit) {
    planned
        .prestige[e.target == Edit::Target::Axis ? Side::Axis : Side::Allied] =
        static_cast<unsigned>(v);
    return true;
  }
  int first = e.first, last = e.last;
  if (e.allUnits) {
    first = 1;
    last = save.units();
  } else if (first < 1 || last > save.units()) {
    error = e.where + ": no such unit; the save's units are 1 to " +
            std::to_string(save.units());
    return false;
  }
  const auto index = static_cast<size_t>(f - kRecordFields);
  for (int n = first; n <= last; ++n)
    planned.unitValues[{n, index}] = static_cast<unsigned>(v);
  return true;
}

}  // namespace

bool applyEdits(const SlotReport& save, const std::vector<Edit>& edits,
                std::vector<uint8_t>& bytes, std::string& error) {
  Planned planned;
  for (const Edit& e : edits)
    if (!plan(e, save, planned, error)) return false;

  // Every edit fits the save: each value is written as the editors write
  // it, and one that stays as it is not written at all.
  auto fits = [](bool written) {
    if (!written)
      throw std::logic_error("an edit checked against the save did not fit");
  };
  for (const auto& [where, value] : planned.unitValues)
    fits(setValue(save.facts, bytes, where.first, kRecordFields[where.second],
                  value));
  for (const auto& [side, value] : planned.prestige)
    fits(setPrestige(save.facts, bytes, side, value));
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
  for (const UnitRow& u : save.rows())
    for (const RecordField& f : kRecordFields) {
      const unsigned from = readValue(f, before, u.record);
      const unsigned to = readValue(f, after, u.record);
      if (from != to) changes.push_back({u.number, u.name, f.key, from, to});
    }
  for (Side side : {Side::Axis, Side::Allied}) {
    const unsigned from = readPrestige(side, before, save.layout());
    const unsigned to = readPrestige(side, after, save.layout());
    if (from != to) changes.push_back({0, "", sideName(side), from, to});
  }
  return changes;
}

long otherBytes(const SlotReport& save, const std::vector<uint8_t>& before,
                const std::vector<uint8_t>& after) {
  std::vector<bool> known(before.size(), false);
  for (const UnitRow& u : save.rows())
    for (const RecordField& f : kRecordFields) {
      for (int i = 0; i < f.width(); ++i)
        known[size_t{u.record} + static_cast<size_t>(f.offset + i)] = true;
    }
  for (size_t i = 0; i < 4; ++i) known[save.layout().prestigeOffset + i] = true;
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
