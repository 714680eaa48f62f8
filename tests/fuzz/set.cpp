// --set through the command line's own parse and run, on a save the
// builder makes, with the EDIT arguments the input gives. The model is the
// manual's rules for an EDIT, worked out here on the save's bytes: UNITS is
// a unit number, a range a-b (a not after b) or all, the numbers those of
// --show (1 to the save's unit count); FIELD one of the eight value fields;
// VALUE a decimal number within the field's bounds in that save, or min or
// max; axis=VALUE and allied=VALUE the prestige, 0 to 65535. The edits
// apply in order, a later edit of a value winning; one that does not fit
// refuses them all (an input with the selectors' and steps' words is held
// only to what any run may do: modelled()). After the run: a refusal (status 2)
// leaves every file in the game folder as it was; an acceptance (status 0)
// leaves the save the model's bytes, byte for byte, with the original kept as
// the backup when it changed, and with --dry-run writes nothing.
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

// The manual's bounds of each field.
struct FieldRule {
  const char* name;
  unsigned least, most;  // x and y: the map's, from the layout
};
constexpr FieldRule kFields[] = {
    {"experience", 0, 999},
    {"strength", 0, 255},
    {"fuel", 0, 255},
    {"ammunition", 0, 255},
    {"entrenchment", 0, 255},
    {"moves", 0, 255},
    {"x", 0, 0},
    {"y", 0, 0},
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

// One edit's values into `plan` (unit number and field name, or 0 and the
// side); false where the edit does not fit the save.
bool modelEdit(const std::string& edit, const SaveFacts& facts,
               std::map<std::pair<int, std::string>, unsigned>& plan) {
  const size_t equals = edit.find('=');
  const std::string left = edit.substr(0, equals);
  const std::string value = edit.substr(equals + 1);
  const int n = static_cast<int>(facts.scan.units.size());
  unsigned least = 0, most = 65535;
  int first = 0, last = 0;
  std::string field = left;
  const bool prestige = left == "axis" || left == "allied";
  if (!prestige) {
    const size_t dot = left.find('.');
    if (dot == std::string::npos) return false;
    const std::string units = left.substr(0, dot);
    field = left.substr(dot + 1);
    const FieldRule* rule = nullptr;
    for (const FieldRule& r : kFields)
      if (field == r.name) rule = &r;
    if (rule == nullptr) return false;
    least = rule->least;
    most = rule->most;
    if (field == "x") {
      least = static_cast<unsigned>(facts.layout->minHexX);
      most = static_cast<unsigned>(facts.layout->maxHexX);
    } else if (field == "y") {
      least = static_cast<unsigned>(facts.layout->minHexY);
      most = static_cast<unsigned>(facts.layout->maxHexY);
    }
    const size_t dash = units.find('-');
    if (units == "all") {
      first = 1;
      last = n;
    } else if (decimal(units)) {
      first = last =
          static_cast<int>(std::min<uint64_t>(valueOf(units), 1000000));
    } else if (dash != std::string::npos && decimal(units.substr(0, dash)) &&
               decimal(units.substr(dash + 1))) {
      first = static_cast<int>(
          std::min<uint64_t>(valueOf(units.substr(0, dash)), 1000000));
      last = static_cast<int>(
          std::min<uint64_t>(valueOf(units.substr(dash + 1)), 1000000));
      if (first > last) return false;
    } else {
      return false;
    }
  }
  uint64_t v = 0;
  if (value == "min")
    v = least;
  else if (value == "max")
    v = most;
  else if (decimal(value))
    v = valueOf(value);
  else
    return false;
  if (v < least || v > most) return false;
  if (prestige) {
    plan[{0, field}] = static_cast<unsigned>(v);
    return true;
  }
  if (first < 1 || last > n) return false;
  for (int u = first; u <= last; ++u)
    plan[{u, field}] = static_cast<unsigned>(v);
  return true;
}

// The save the edits make of `save`, or none where they are refused.
std::optional<std::vector<uint8_t>> modelSet(
    const std::vector<std::string>& edits, const std::vector<uint8_t>& save) {
  const SaveFacts facts = readSave(save);
  std::map<std::pair<int, std::string>, unsigned> plan;
  if (edits.empty()) return std::nullopt;
  for (const std::string& e : edits)
    if (!modelEdit(e, facts, plan)) return std::nullopt;
  std::vector<uint8_t> after = save;
  for (const auto& [where, v] : plan) {
    if (where.first == 0) {
      storePrestige(after, *facts.layout, where.second == "allied", v);
      continue;
    }
    storeValue(after, facts.scan.units[static_cast<size_t>(where.first - 1)],
               where.second, v);
  }
  return after;
}

// An edit the model judges: one in the words of unit numbers, ranges and
// all, the fields' keys, and numbers, min and max. Names, active and
// inactive, the fields' headings and steps (+N, -N) are the selectors'
// and steps' own rules (cli/edits.h); an input with one of those is held
// only to what any run may do.
bool modelled(const std::string& edit) {
  const size_t equals = edit.find('=');
  const std::string left = edit.substr(0, equals);
  const std::string value = edit.substr(equals + 1);
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) return false;
  if (left == "axis" || left == "allied") return true;
  const size_t dot = left.rfind('.');
  if (dot == std::string::npos) return true;
  const std::string units = left.substr(0, dot), field = left.substr(dot + 1);
  for (const char* heading : {"exp", "str", "fl", "am", "ent", "mv"})
    if (field == heading) return false;
  const size_t dash = units.find('-');
  return units == "all" || decimal(units) ||
         (dash != std::string::npos && decimal(units.substr(0, dash)) &&
          decimal(units.substr(dash + 1)));
}

}  // namespace

std::string checkSet(const uint8_t* data, size_t size) {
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
  for (const std::string& e : edits)
    if (!modelled(e)) return runUnmodelled(args, save);
  const std::optional<std::vector<uint8_t>> model = modelSet(edits, save);
  return runChange(args, save, model, dryRun);
}

}  // namespace qm::fuzz

#ifdef QM_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qm::fuzz::verdict(qm::fuzz::checkSet(data, size));
}
#endif
