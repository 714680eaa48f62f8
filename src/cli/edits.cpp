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

Outcome<Edit> parseEdit(const std::string& text) {
  Edit edit;
  edit.where = "edit '" + text + "'";
  const size_t equals = text.find('=');
  const std::string left = text.substr(0, equals);
  edit.valueText = text.substr(equals + 1);
  auto wrong = [&](const std::string& what) {
    return Outcome<Edit>::failure(edit.where + ": " + what);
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
    Outcome<UnitSelector> units = parseSelector(left.substr(0, dot));
    if (!units) return wrong(units.error);
    edit.units = std::move(units.value);
  }
  if (!parseValue(edit))
    return wrong(
        "'" + edit.valueText +
        "' is not a decimal number, +N, -N, min or max (" +
        (edit.target == Edit::Target::Units ? edit.field : left + " prestige") +
        ": " + boundsInWords(edit) + ")");
  return Outcome<Edit>::success(std::move(edit));
}

namespace {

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

// A value as an edit finds it: its bounds, what it is now, and its name in
// messages ("unit 3 StuG IIIG: fuel", "axis prestige").
struct Held {
  Bounds bounds;
  unsigned now = 0;
  std::string whose;
};

// The value edit `e` gives the value `held`, or the words of a step that
// leaves its bounds.
Outcome<uint64_t> newValue(const Edit& e, const Held& held) {
  using Value = Outcome<uint64_t>;
  const Bounds b = held.bounds;
  switch (e.value) {
    case Edit::Value::Min:
      return Value::success(b.min);
    case Edit::Value::Max:
      return Value::success(b.max);
    case Edit::Value::Number:
      return Value::success(e.number);
    case Edit::Value::Up:
    case Edit::Value::Down:
      break;
  }
  // A step is refused, not cut to the bound, where it leaves the bounds.
  const bool up = e.value == Edit::Value::Up;
  const int64_t would = static_cast<int64_t>(held.now) +
                        (up ? 1 : -1) * static_cast<int64_t>(e.number);
  if (would >= 0 && b.holds(static_cast<uint64_t>(would)))
    return Value::success(static_cast<uint64_t>(would));
  return Value::failure(e.where + ": " + held.whose + " " +
                        std::to_string(held.now) + (up ? " + " : " - ") +
                        std::to_string(e.number) + " would be " +
                        std::to_string(would) + ", outside " + range(b));
}

// What each value of a save (`save`, read from `bytes`) is to be once the
// edits are made, a later edit winning: by unit and field (its index in
// kRecordFields), and the prestige by side.
class Plan {
 public:
  Plan(const SlotReport& save, const std::vector<uint8_t>& bytes)
      : save_(save), bytes_(bytes) {}

  // Edit `e` checked against the save and added to the plan, a step taken
  // from the value planned so far; what does not fit, for a value out of
  // bounds or units the save lacks.
  Outcome<void> add(const Edit& e);

  std::map<std::pair<int, size_t>, unsigned> unitValues;
  std::map<Side, unsigned> prestige;

 private:
  Outcome<void> addPrestige(const Edit& e);

  const SlotReport& save_;
  const std::vector<uint8_t>& bytes_;
};

Outcome<void> Plan::addPrestige(const Edit& e) {
  const Side side = e.target == Edit::Target::Axis ? Side::Axis : Side::Allied;
  const auto held = prestige.find(side);
  const unsigned now = held != prestige.end()
                           ? held->second
                           : readPrestige(side, bytes_, save_.layout());
  const Outcome<uint64_t> v = newValue(
      e, {kPrestigeBounds, now, std::string(sideName(side)) + " prestige"});
  if (!v) return Outcome<void>::failure(v.error);
  if (!kPrestigeBounds.holds(v.value))
    return Outcome<void>::failure(outside(e, nullptr, kPrestigeBounds, save_));
  prestige[side] = static_cast<unsigned>(v.value);
  return Outcome<void>::success();
}

Outcome<void> Plan::add(const Edit& e) {
  if (e.target != Edit::Target::Units) return addPrestige(e);
  const RecordField& f = *findField(e.field);
  const Bounds b = boundsIn(f, save_.layout());
  if (e.value == Edit::Value::Number && !b.holds(e.number))
    return Outcome<void>::failure(outside(e, &f, b, save_));
  const std::vector<UnitRow> rows = save_.rows();
  const Outcome<std::vector<int>> numbers = selectUnits(e.units, rows);
  if (!numbers) return Outcome<void>::failure(e.where + ": " + numbers.error);
  const auto index = static_cast<size_t>(&f - kRecordFields);
  for (int n : numbers.value) {
    const UnitRow& u = rows[static_cast<size_t>(n - 1)];
    const auto held = unitValues.find({n, index});
    const unsigned now = held != unitValues.end()
                             ? held->second
                             : readValue(f, bytes_, u.record);
    const Outcome<uint64_t> v = newValue(
        e, {b, now, "unit " + std::to_string(n) + " " + u.name + ": " + f.key});
    if (!v) return Outcome<void>::failure(v.error);
    unitValues[{n, index}] = static_cast<unsigned>(v.value);
  }
  return Outcome<void>::success();
}

}  // namespace

Outcome<std::vector<uint8_t>> applyEdits(const SlotReport& save,
                                         const std::vector<Edit>& edits,
                                         const std::vector<uint8_t>& bytes) {
  Plan plan(save, bytes);
  for (const Edit& e : edits)
    if (Outcome<void> added = plan.add(e); !added)
      return Outcome<std::vector<uint8_t>>::failure(added.error);

  // Every edit fits the save: each value is written as the editors write
  // it, and one that stays as it is not written at all.
  auto fits = [](bool written) {
    if (!written)
      throw std::logic_error("an edit checked against the save did not fit");
  };
  std::vector<uint8_t> edited = bytes;
  for (const auto& [where, value] : plan.unitValues)
    fits(setValue(save.facts, edited,
                  {where.first, kRecordFields[where.second], value}));
  for (const auto& [side, value] : plan.prestige)
    fits(setPrestige(save.facts, edited, side, value));
  return Outcome<std::vector<uint8_t>>::success(std::move(edited));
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
