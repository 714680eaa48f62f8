// The edits of --set and --apply, and the change list.
#include "cli/edits.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "cli/units.h"
#include "save/values.h"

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

// The fields by key, each heading that is another name in brackets:
// "experience (exp), strength (str), ..., x, y", for messages.
std::string fieldKeys() {
  std::string keys;
  for (const RecordField& f : kRecordFields) {
    keys += (keys.empty() ? "" : ", ") + std::string(f.key);
    if (std::string_view(f.heading) != f.key)
      keys += " (" + std::string(f.heading) + ")";
  }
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

namespace {

// VALUE into the edit: a number, min, max, or +N, -N; false when it is
// none of them.
bool parseValue(Edit& edit) {
  const std::string& v = edit.valueText;
  if (v == "min") {
    edit.value = Edit::Value::Min;
  } else if (v == "max") {
    edit.value = Edit::Value::Max;
  } else if (digits(v)) {
    edit.number = number(v);
  } else if ((v[0] == '+' || v[0] == '-') && digits(v.substr(1))) {
    edit.value = v[0] == '+' ? Edit::Value::Up : Edit::Value::Down;
    edit.number = number(v.substr(1));
  } else {
    return false;
  }
  return true;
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
                   "' is not UNITS.FIELD, axis or allied (UNITS is " +
                   kSelectorWords + ")");
    const std::string field = left.substr(dot + 1);
    const RecordField* f = fieldNamed(field);
    if (f == nullptr)
      return wrong("unknown field '" + field + "'; the fields are " +
                   fieldKeys());
    edit.field = f->key;
    std::string why;
    if (!parseSelector(left.substr(0, dot), edit.units, why)) return wrong(why);
  }
  if (!parseValue(edit))
    return wrong(
        "'" + edit.valueText +
        "' is not a decimal number, +N, -N, min or max (" +
        (edit.target == Edit::Target::Units ? edit.field : left + " prestige") +
        ": " + boundsInWords(edit) + ")");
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

// The value edit `e` gives a value that is `now`, or false with the words
// of a value outside `b` in `error`; `whose` names the value ("unit 3
// StuG IIIG: fuel", "axis prestige").
bool newValue(const Edit& e, Bounds b, unsigned now, const std::string& whose,
              uint64_t& value, std::string& error) {
  switch (e.value) {
    case Edit::Value::Min:
      value = b.min;
      return true;
    case Edit::Value::Max:
      value = b.max;
      return true;
    case Edit::Value::Number:
      value = e.number;
      return true;
    case Edit::Value::Up:
    case Edit::Value::Down:
      break;
  }
  // A step is refused, not cut to the bound, where it leaves the bounds.
  const bool up = e.value == Edit::Value::Up;
  const int64_t would = static_cast<int64_t>(now) +
                        (up ? 1 : -1) * static_cast<int64_t>(e.number);
  if (would >= 0 && b.holds(static_cast<uint64_t>(would))) {
    value = static_cast<uint64_t>(would);
    return true;
  }
  error = e.where + ": " + whose + " " + std::to_string(now) +
          (up ? " + " : " - ") + std::to_string(e.number) + " would be " +
          std::to_string(would) + ", outside " + range(b);
  return false;
}

bool planPrestige(const Edit& e, const SlotReport& save,
                  const std::vector<uint8_t>& bytes, Planned& planned,
                  std::string& error) {
  const Side side = e.target == Edit::Target::Axis ? Side::Axis : Side::Allied;
  const auto held = planned.prestige.find(side);
  const unsigned now = held != planned.prestige.end()
                           ? held->second
                           : readPrestige(side, bytes, save.layout());
  uint64_t v = 0;
  if (!newValue(e, kPrestigeBounds, now,
                std::string(sideName(side)) + " prestige", v, error))
    return false;
  if (!kPrestigeBounds.holds(v)) {
    error = outside(e, nullptr, kPrestigeBounds, save);
    return false;
  }
  planned.prestige[side] = static_cast<unsigned>(v);
  return true;
}

// Edit `e` checked against the save (its bytes `bytes`) and added to the
// plan, a step taken from the value planned so far; false, with what does
// not fit in `error`, for a value out of bounds or units it lacks.
bool plan(const Edit& e, const SlotReport& save,
          const std::vector<uint8_t>& bytes, Planned& planned,
          std::string& error) {
  if (e.target != Edit::Target::Units)
    return planPrestige(e, save, bytes, planned, error);
  const RecordField& f = *findField(e.field);
  const Bounds b = boundsIn(f, save.layout());
  if (e.value == Edit::Value::Number && !b.holds(e.number)) {
    error = outside(e, &f, b, save);
    return false;
  }
  const std::vector<UnitRow> rows = save.rows();
  std::vector<int> numbers;
  if (!selectUnits(e.units, rows, numbers, error)) {
    error = e.where + ": " + error;
    return false;
  }
  const auto index = static_cast<size_t>(&f - kRecordFields);
  for (int n : numbers) {
    const UnitRow& u = rows[static_cast<size_t>(n - 1)];
    const auto held = planned.unitValues.find({n, index});
    const unsigned now = held != planned.unitValues.end()
                             ? held->second
                             : readValue(f, bytes, u.record);
    uint64_t v = 0;
    if (!newValue(e, b, now,
                  "unit " + std::to_string(n) + " " + u.name + ": " + f.key, v,
                  error))
      return false;
    planned.unitValues[{n, index}] = static_cast<unsigned>(v);
  }
  return true;
}

}  // namespace

bool applyEdits(const SlotReport& save, const std::vector<Edit>& edits,
                std::vector<uint8_t>& bytes, std::string& error) {
  Planned planned;
  for (const Edit& e : edits)
    if (!plan(e, save, bytes, planned, error)) return false;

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

std::vector<ByteRun> otherByteRuns(const SlotReport& save,
                                   const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after) {
  std::vector<bool> known(before.size(), false);
  for (const UnitRow& u : save.rows())
    for (const RecordField& f : kRecordFields) {
      for (int i = 0; i < f.width(); ++i)
        known[size_t{u.record} + static_cast<size_t>(f.offset + i)] = true;
    }
  for (size_t i = 0; i < 4; ++i) known[save.layout().prestigeOffset + i] = true;
  std::vector<ByteRun> runs;
  for (size_t i = 0; i < before.size(); ++i) {
    if (known[i] || before[i] == after[i]) continue;
    if (!runs.empty() && runs.back().offset + runs.back().length == i)
      ++runs.back().length;
    else
      runs.push_back({i, 1});
  }
  return runs;
}

long otherBytes(const SlotReport& save, const std::vector<uint8_t>& before,
                const std::vector<uint8_t>& after) {
  long count = 0;
  for (const ByteRun& run : otherByteRuns(save, before, after))
    count += static_cast<long>(run.length);
  return count;
}

std::string otherBytesWords(long count, bool changing) {
  const bool one = count == 1;
  return std::to_string(count) + (one ? " other byte " : " other bytes ") +
         (changing ? (one ? "changes" : "change")
                   : (one ? "differs" : "differ"));
}

}  // namespace qm::cli
