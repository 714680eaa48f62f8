// --set through the command line's own parse and run, on a save the
// builder makes, with the EDIT arguments the input gives. The model is the
// manual's rules for an EDIT, worked out here on the builder's units and the
// save's bytes, with nothing of the program's own reading of an edit:
// UNITS.FIELD=VALUE (UNITS before the last dot, VALUE after the first =),
// axis=VALUE or allied=VALUE. UNITS is a unit number, a range a-b (a not
// after b; the numbers those of --show, 1 to the save's unit count), all,
// active or inactive (strength above 0 or 0 in the save as read, one that
// picks none refused), name:TEXT (TEXT a name whatever it reads as), or any
// other text a name, exact, in which * stands for any characters and ? for
// any one; a name that picks none, and an empty one, refused. FIELD is one
// of the eight value fields by key or by its heading on the roster. VALUE
// is a decimal number within the field's bounds in that save (the map's for
// x and y, 0 to 65535 for prestige), min or max, or +N or -N from the value
// held (or an earlier edit gave it), refused where it leaves the bounds.
// The edits apply in order, a later edit of a value winning; one that does
// not fit refuses them all. After the run: a refusal (status 2) leaves
// every file in the game folder as it was; an acceptance (status 0) leaves
// the save the model's bytes, byte for byte, with the original kept as the
// backup when it changed, and with --dry-run writes nothing.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzzsave.h"
#include "save/facts.h"
#include "targets.h"

namespace qm::fuzz {

namespace {

// The manual's fields: key, heading on the roster, bounds.
struct FieldRule {
  const char* key;
  const char* heading;
  unsigned least, most;  // x and y: the map's, from the layout
};
constexpr FieldRule kFields[] = {
    {"experience", "exp", 0, 999},
    {"strength", "str", 0, 255},
    {"fuel", "fl", 0, 255},
    {"ammunition", "am", 0, 255},
    {"entrenchment", "ent", 0, 255},
    {"moves", "mv", 0, 255},
    {"x", "x", 0, 0},
    {"y", "y", 0, 0},
};

bool decimal(const std::string& t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

// A decimal number, held up to a cap far past every bound.
uint64_t valueOf(const std::string& t) {
  uint64_t n = 0;
  for (const char c : t) {
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > (uint64_t{1} << 40)) return uint64_t{1} << 40;
  }
  return n;
}

// Whether `name` is `pattern`, * any run of characters and ? any one. The
// builder's names are ASCII, so a byte of a pattern above 0x7F (of a
// character that is not ASCII, or a stray one) matches none of theirs.
bool globMatches(const std::string& pattern, const std::string& name) {
  // can[j]: the pattern so far matches the first j characters of the name.
  std::vector<bool> can(name.size() + 1, false);
  can[0] = true;
  for (const char p : pattern) {
    std::vector<bool> next(name.size() + 1, false);
    for (size_t j = 0; j <= name.size(); ++j) {
      if (p == '*')
        next[j] = can[j] || (j > 0 && next[j - 1]);
      else if (j > 0 && static_cast<unsigned char>(p) < 0x80)
        next[j] = can[j - 1] && (p == '?' || p == name[j - 1]);
    }
    can = next;
  }
  return can[name.size()];
}

// The save as the model knows it: its bytes, its layout, and each unit of
// the builder's, in --show's order, with its record.
struct Board {
  const std::vector<uint8_t>& save;
  const KnownLayout& layout;
  std::vector<build::UnitSpec> units;
  std::vector<uint16_t> records;
};

// The unit numbers UNITS picks; none where it is refused.
std::optional<std::vector<int>> pick(const std::string& units, const Board& b) {
  const int n = static_cast<int>(b.units.size());
  std::vector<int> picked;
  auto all = [&](auto&& keep) {
    for (int u = 1; u <= n; ++u)
      if (keep(b.units[static_cast<size_t>(u - 1)])) picked.push_back(u);
  };
  const size_t dash = units.find('-');
  int first = 0, last = 0;
  if (units == "all") {
    all([](const build::UnitSpec&) { return true; });
  } else if (units == "active" || units == "inactive") {
    const bool active = units == "active";
    all([&](const build::UnitSpec& u) { return (u.strength > 0) == active; });
  } else if (decimal(units) ||
             (dash != std::string::npos && decimal(units.substr(0, dash)) &&
              decimal(units.substr(dash + 1)))) {
    const bool range = !decimal(units);
    const uint64_t a = valueOf(range ? units.substr(0, dash) : units);
    const uint64_t z = range ? valueOf(units.substr(dash + 1)) : a;
    if (a > z || a < 1 || z > static_cast<uint64_t>(n)) return std::nullopt;
    first = static_cast<int>(a);
    last = static_cast<int>(z);
    for (int u = first; u <= last; ++u) picked.push_back(u);
  } else {
    const std::string name =
        units.rfind("name:", 0) == 0 ? units.substr(5) : units;
    all([&](const build::UnitSpec& u) { return globMatches(name, u.name); });
  }
  if (picked.empty()) return std::nullopt;
  return picked;
}

// The values the edits give so far: by unit number (0 for prestige, the
// field "axis" or "allied") and field key.
using Plan = std::map<std::pair<int, std::string>, unsigned>;

unsigned held(const Plan& plan, const Board& b, int unit,
              const std::string& field) {
  if (const auto it = plan.find({unit, field}); it != plan.end())
    return it->second;
  if (unit == 0) return loadPrestige(b.save, b.layout, field == "allied");
  return loadValue(b.save, b.records[static_cast<size_t>(unit - 1)], field);
}

// VALUE for a value that is `now`, within least to most; none where it is
// no VALUE or leaves the bounds.
std::optional<unsigned> valueFor(const std::string& value, unsigned now,
                                 unsigned least, unsigned most) {
  int64_t v = 0;
  if (value == "min") {
    v = least;
  } else if (value == "max") {
    v = most;
  } else if (decimal(value)) {
    v = static_cast<int64_t>(valueOf(value));
  } else if (!value.empty() && (value[0] == '+' || value[0] == '-') &&
             decimal(value.substr(1))) {
    const int64_t step = static_cast<int64_t>(valueOf(value.substr(1)));
    v = static_cast<int64_t>(now) + (value[0] == '+' ? step : -step);
  } else {
    return std::nullopt;
  }
  if (v < static_cast<int64_t>(least) || v > static_cast<int64_t>(most))
    return std::nullopt;
  return static_cast<unsigned>(v);
}

// One edit into `plan`; false where it does not fit the save.
bool modelEdit(const std::string& edit, const Board& b, Plan& plan) {
  const size_t equals = edit.find('=');
  const std::string left = edit.substr(0, equals);
  const std::string value = edit.substr(equals + 1);
  if (left == "axis" || left == "allied") {
    const auto v = valueFor(value, held(plan, b, 0, left), 0, 65535);
    if (!v) return false;
    plan[{0, left}] = *v;
    return true;
  }
  const size_t dot = left.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string field = left.substr(dot + 1);
  const FieldRule* rule = nullptr;
  for (const FieldRule& r : kFields)
    if (field == r.key || field == r.heading) rule = &r;
  if (rule == nullptr) return false;
  unsigned least = rule->least, most = rule->most;
  if (rule->key[0] == 'x' || rule->key[0] == 'y') {
    const bool x = rule->key[0] == 'x';
    least = static_cast<unsigned>(x ? b.layout.minHexX : b.layout.minHexY);
    most = static_cast<unsigned>(x ? b.layout.maxHexX : b.layout.maxHexY);
  }
  const auto units = pick(left.substr(0, dot), b);
  if (!units) return false;
  for (const int u : *units) {
    const auto v = valueFor(value, held(plan, b, u, rule->key), least, most);
    if (!v) return false;
    plan[{u, rule->key}] = *v;
  }
  return true;
}

// The save the edits make of the save (`layout`, `units` its recipe), or
// none where they are refused.
std::optional<std::vector<uint8_t>> modelSet(
    const std::vector<std::string>& edits, const std::vector<uint8_t>& save,
    uint8_t layout, uint8_t units) {
  if (edits.empty()) return std::nullopt;
  const SaveFacts facts = readSave(save);
  const Board b{save, *facts.layout, fuzzUnits(layout, units),
                facts.scan.units};
  if (b.records.size() != b.units.size()) return std::nullopt;
  Plan plan;
  for (const std::string& e : edits)
    if (!modelEdit(e, b, plan)) return std::nullopt;
  std::vector<uint8_t> after = save;
  for (const auto& [where, v] : plan) {
    if (where.first == 0)
      storePrestige(after, b.layout, where.second == "allied", v);
    else
      storeValue(after, b.records[static_cast<size_t>(where.first - 1)],
                 where.second, v);
  }
  return after;
}

}  // namespace

std::string checkSet(const uint8_t* data, size_t size, bool* accepted) {
  if (size < 2) return "";
  const bool dryRun = (data[1] & 0x80) != 0;
  const std::vector<uint8_t> save = fuzzSave(data[0], data[1] & 0x7F);
  std::vector<std::string> edits;
  std::string piece;
  for (size_t i = 2; i <= size && edits.size() < 16; ++i) {
    if (i < size && data[i] != 0) {
      piece += static_cast<char>(data[i]);
      continue;
    }
    // Only EDITs: an argument without = is DIR, one with - first an option.
    if (piece.find('=') != std::string::npos && piece[0] != '-')
      edits.push_back(piece);
    piece.clear();
  }
  std::vector<std::string> args = {"quartermaster", "--set", "1"};
  args.insert(args.end(), edits.begin(), edits.end());
  if (dryRun) args.emplace_back("--dry-run");
  const std::optional<std::vector<uint8_t>> model =
      modelSet(edits, save, data[0], data[1] & 0x7F);
  if (accepted != nullptr) *accepted = model.has_value();
  return runChange(args, save, model, dryRun);
}

}  // namespace qm::fuzz

#ifdef QM_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qm::fuzz::verdict(qm::fuzz::checkSet(data, size));
}
#endif
