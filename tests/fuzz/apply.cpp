// --apply through the command line's own parse and run, on a save the
// builder makes, with the document the input gives. The model is the
// manual's rules for a document, worked out here against the save's own
// --show document: UTF-8 (one byte-order mark before it dropped) or UTF-16
// after a byte-order mark; CSV where, after white space, it opens with
// neither { nor [ and its first line holds a comma, a semicolon or a tab
// (modelCsv), otherwise JSON (nothing after it but white space, no NUL byte,
// no key twice in an object, every number exactly a whole one); an object whose
// keys are --show's; its slot, file and layout the save's; its read-only parts
// (label1, label2, map, pbem, report), where it has them, the save's; a units
// array of the save's unit count, each unit an object of --show's keys whose
// number (1 to the count) no other has, whose name and inactive flag are the
// save's unit's, and whose values, where given, are whole numbers within
// --set's bounds; a prestige, where given, an object of axis and allied within
// 0 to 65535. A document that keeps the rules gives each unit and side the
// values it names. After the run, as for --set: a refusal (status 2, said in
// printable ASCII) leaves every file as it was; an acceptance leaves the save
// the model's bytes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/csv.h"
#include "fuzzsave.h"
#include "harness.h"
#include "save/facts.h"
#include "savebuilder.h"
#include "targets.h"

namespace qm::fuzz {

namespace {

using nlohmann::json;

// Whether the text of a JSON number is a whole number: the digits from the
// decimal point moved by the exponent on are all zeros.
bool integral(const std::string& text) {
  std::string whole, fraction;
  long long exponent = 0;
  size_t i = text[0] == '-' ? 1 : 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    whole += text[i++];
  if (i < text.size() && text[i] == '.')
    for (++i;
         i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));)
      fraction += text[i++];
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const long long sign = text[i + 1] == '-' ? -1 : 1;
    for (i += text[i + 1] == '-' || text[i + 1] == '+' ? 2 : 1; i < text.size();
         ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), 100000000LL);
    exponent *= sign;
  }
  const std::string digits = whole + fraction;
  const long long point = static_cast<long long>(whole.size()) + exponent;
  for (long long k = std::max(point, 0LL);
       k < static_cast<long long>(digits.size()); ++k)
    if (digits[static_cast<size_t>(k)] != '0') return false;
  return true;
}

// The JSON library's own reader, told to refuse a key twice in an object
// and a number that is not exactly whole.
class Reader : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit Reader(json& into) : json_sax_dom_parser(into, false) {}
  bool refused = false;
  bool number_float(double d, const std::string& text) {
    if (!integral(text)) return refuse();
    return json_sax_dom_parser::number_float(d, text);
  }
  bool start_object(std::size_t n) {
    keys_.emplace_back();
    return json_sax_dom_parser::start_object(n);
  }
  bool key(std::string& k) {
    if (!keys_.back().insert(k).second) return refuse();
    return json_sax_dom_parser::key(k);
  }
  bool end_object() {
    keys_.pop_back();
    return json_sax_dom_parser::end_object();
  }

 private:
  bool refuse() {
    refused = true;
    return false;
  }
  std::vector<std::set<std::string>> keys_;
};

// A whole number of at least 0, within `most`.
bool within(const json& v, unsigned least, unsigned most, unsigned& n) {
  double d = 0;
  if (v.is_number_unsigned())
    d = static_cast<double>(v.get<uint64_t>());
  else if (v.is_number_integer())
    d = static_cast<double>(v.get<int64_t>());
  else if (v.is_number_float())
    d = v.get<double>();
  else
    return false;
  if (!(d >= least && d <= most) || d != std::floor(d)) return false;
  n = static_cast<unsigned>(d);
  return true;
}

bool keysOf(const json& object, const json& allowed) {
  for (const auto& item : object.items())
    if (!allowed.contains(item.key())) return false;
  return true;
}

// The bounds of a unit value: --set's.
void bounds(const std::string& field, const KnownLayout& l, unsigned& least,
            unsigned& most) {
  least = 0;
  most = field == "experience" ? 999 : 255;
  if (field == "x") {
    least = static_cast<unsigned>(l.minHexX);
    most = static_cast<unsigned>(l.maxHexX);
  } else if (field == "y") {
    least = static_cast<unsigned>(l.minHexY);
    most = static_cast<unsigned>(l.maxHexY);
  }
}

bool unitValues(const json& u, const json& shownUnit, const SaveFacts& facts,
                uint16_t record, std::vector<uint8_t>& after) {
  if (!u.contains("name") || u["name"] != shownUnit["name"] ||
      !u.contains("inactive") || u["inactive"] != shownUnit["inactive"])
    return false;
  for (const auto& item : u.items()) {
    const std::string& k = item.key();
    if (k == "number" || k == "name" || k == "inactive") continue;
    unsigned least = 0, most = 0, v = 0;
    bounds(k, *facts.layout, least, most);
    if (!within(item.value(), least, most, v)) return false;
    storeValue(after, record, k, v);
  }
  return true;
}

// A code point as UTF-8.
void utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  const uint32_t lead[] = {0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(lead[more] | (c >> (6 * more)));
  for (int k = more - 1; k >= 0; --k)
    out += static_cast<char>(0x80u | ((c >> (6 * k)) & 0x3Fu));
}

// The document's bytes as the text the manual says is read: UTF-8 with or
// without a byte-order mark, or UTF-16 after one (FF FE little-endian, FE
// FF big-endian), whole, its surrogates in pairs. False for UTF-16 that is
// not.
bool asText(const std::string& bytes, std::string& text) {
  text = bytes;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    text.erase(0, 3);
    return true;
  }
  const bool big = bytes.rfind("\xFE\xFF", 0) == 0;
  if (!big && bytes.rfind("\xFF\xFE", 0) != 0) return true;
  if (bytes.size() % 2 != 0) return false;
  std::vector<uint32_t> units;
  for (size_t at = 2; at < bytes.size(); at += 2) {
    const uint32_t a = static_cast<uint8_t>(bytes[at]);
    const uint32_t b = static_cast<uint8_t>(bytes[at + 1]);
    units.push_back(big ? (a << 8 | b) : (b << 8 | a));
  }
  text.clear();
  for (size_t k = 0; k < units.size(); ++k) {
    const uint32_t u = units[k];
    if (u < 0xD800 || u > 0xDFFF) {
      utf8(text, u);
    } else if (u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
               units[k + 1] <= 0xDFFF) {
      utf8(text, 0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00));
      ++k;
    } else {
      return false;
    }
  }
  return true;
}

// The save the document makes of `save`, or none where it is refused.
std::optional<std::vector<uint8_t>> modelApply(
    const std::string& bytes, const json& shown,
    const std::vector<uint8_t>& save) {
  std::string text;
  if (!asText(bytes, text)) return std::nullopt;
  if (text.find('\0') != std::string::npos) return std::nullopt;
  json d;
  Reader reader(d);
  if (!json::sax_parse(text, &reader) || reader.refused || !d.is_object() ||
      !keysOf(d, shown))
    return std::nullopt;
  for (const char* k : {"slot", "file", "layout", "units"})
    if (!d.contains(k)) return std::nullopt;
  for (const char* k :
       {"slot", "file", "layout", "label1", "label2", "map", "pbem", "report"})
    if (d.contains(k) && d[k] != shown[k]) return std::nullopt;
  const json& units = d["units"];
  const json& shownUnits = shown["units"];
  if (!units.is_array() || units.size() != shownUnits.size())
    return std::nullopt;
  const SaveFacts facts = readSave(save);
  std::vector<uint8_t> after = save;
  std::set<unsigned> numbers;
  for (const json& u : units) {
    unsigned n = 0;
    if (!u.is_object() || !keysOf(u, shownUnits[0]) || !u.contains("number") ||
        !within(u["number"], 1, static_cast<unsigned>(units.size()), n) ||
        !numbers.insert(n).second ||
        !unitValues(u, shownUnits[n - 1], facts, facts.scan.units[n - 1],
                    after))
      return std::nullopt;
  }
  if (d.contains("prestige")) {
    const json& p = d["prestige"];
    if (!p.is_object() || !keysOf(p, shown["prestige"])) return std::nullopt;
    for (const char* side : {"axis", "allied"}) {
      unsigned v = 0;
      if (!p.contains(side)) continue;
      if (!within(p[side], 0, 65535, v)) return std::nullopt;
      storePrestige(after, *facts.layout, side[1] == 'l', v);
    }
  }
  return after;
}

// The first byte-order mark dropped, a second is text: the manual's document
// is UTF-8 "with or without a byte-order mark".
bool secondMark(const std::string& text) {
  return text.rfind("\xEF\xBB\xBF", 0) == 0;
}

// The manual's test for CSV: the text opens (after white space) with
// neither { nor [, and its first line holds a comma, a semicolon or a tab.
bool opensAsCsv(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || text[first] == '{' || text[first] == '[')
    return false;
  return text.substr(0, text.find_first_of("\r\n")).find_first_of(",;\t") !=
         std::string::npos;
}

using Records = std::vector<std::vector<std::string>>;

// The fields of a quoted field from `at` (its opening quote) into `f`;
// false where it never closes or text follows its closing quote.
bool quotedField(const std::string& t, size_t& at, std::string& f) {
  for (++at;; ++at) {
    if (at >= t.size()) return false;
    if (t[at] != '"') {
      f += t[at];
    } else if (at + 1 < t.size() && t[at + 1] == '"') {
      f += '"';
      ++at;
    } else {
      ++at;
      return at == t.size() || t[at] == ',' || t[at] == '\r' || t[at] == '\n';
    }
  }
}

// The records of a CSV text as RFC 4180 has them: fields apart by commas,
// records ended by CR LF, LF or CR, a field in double quotes holding
// anything, its quotes doubled; a double quote anywhere else refused.
bool csvRecords(const std::string& t, Records& records) {
  size_t at = 0;
  while (at < t.size()) {
    std::vector<std::string> fields;
    for (;;) {
      std::string f;
      if (at < t.size() && t[at] == '"') {
        if (!quotedField(t, at, f)) return false;
      } else {
        for (; at < t.size() && t[at] != ',' && t[at] != '\r' && t[at] != '\n';
             ++at) {
          if (t[at] == '"') return false;
          f += t[at];
        }
      }
      fields.push_back(f);
      if (at >= t.size()) break;
      const char c = t[at++];
      if (c == ',') continue;
      if (c == '\r' && at < t.size() && t[at] == '\n') ++at;
      break;
    }
    records.push_back(fields);
  }
  return true;
}

// A cell that is a whole number: digits only, held up to a cap past every
// bound.
bool wholeCell(const std::string& cell, uint64_t& n) {
  if (cell.empty() || cell.find_first_not_of("0123456789") != std::string::npos)
    return false;
  n = 0;
  for (const char c : cell)
    n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(c - '0'),
                           uint64_t{1} << 40);
  return true;
}

// true or false in any case.
bool flagCell(std::string cell, bool& v) {
  for (char& c : cell)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  v = cell == "true";
  return v || cell == "false";
}

// The columns the manual gives a CSV, each by its one name; the value
// fields by their keys and their headings.
std::string columnOf(const std::string& name) {
  static const std::map<std::string, std::string> kNames = {
      {"number", "number"},
      {"name", "name"},
      {"experience", "experience"},
      {"exp", "experience"},
      {"strength", "strength"},
      {"str", "strength"},
      {"fuel", "fuel"},
      {"fl", "fuel"},
      {"ammunition", "ammunition"},
      {"am", "ammunition"},
      {"entrenchment", "entrenchment"},
      {"ent", "entrenchment"},
      {"moves", "moves"},
      {"mv", "moves"},
      {"x", "x"},
      {"y", "y"},
      {"inactive", "inactive"},
      {"axis_prestige", "axis_prestige"},
      {"allied_prestige", "allied_prestige"},
      {"layout", "layout"},
      {"min_x", "min_x"},
      {"max_x", "max_x"},
      {"min_y", "min_y"},
      {"max_y", "max_y"},
      {"pbem", "pbem"},
      {"report", "report"}};
  const auto it = kNames.find(name);
  return it == kNames.end() ? "" : it->second;
}

// A column that repeats one of the save's facts on every record.
bool saveFact(const std::string& column) {
  return column == "layout" || column == "pbem" || column == "report" ||
         column.rfind("min_", 0) == 0 || column.rfind("max_", 0) == 0;
}

// A cell of a column that repeats the save's own (`shown`) facts: it is
// the save's.
bool factCell(const std::string& column, const std::string& cell,
              const json& shown) {
  uint64_t n = 0;
  bool f = false;
  if (column == "pbem") return flagCell(cell, f) && f == shown["pbem"];
  if (column == "report")
    return cell == (shown["report"].is_null()
                        ? std::string()
                        : shown["report"].get<std::string>());
  const json& want = column == "layout"
                         ? shown["layout"]
                         : shown["map"][column.substr(4)][column.substr(0, 3)];
  return wholeCell(cell, n) && n == want.get<uint64_t>();
}

// One record of a unit into `after`; false where it does not match.
bool csvRecord(const std::vector<std::string>& columns,
               const std::vector<std::string>& r, const json& shownUnit,
               const SaveFacts& facts, uint16_t record,
               std::vector<uint8_t>& after) {
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& c = columns[i];
    uint64_t n = 0;
    bool f = false;
    unsigned least = 0, most = 0;
    if (c == "number" || c.find("prestige") != std::string::npos) continue;
    if (c == "name") {
      if (r[i] != shownUnit["name"]) return false;
    } else if (c == "inactive") {
      if (!flagCell(r[i], f) || f != shownUnit["inactive"]) return false;
    } else if (!saveFact(c)) {
      bounds(c, *facts.layout, least, most);
      if (!wholeCell(r[i], n) || n < least || n > most) return false;
      storeValue(after, record, c, static_cast<unsigned>(n));
    }
  }
  return true;
}

// The save a CSV document makes of `save`, or none where it is refused: a
// header naming each column once (number among them) and records of no
// more fields than it (fewer: the rest empty), blank records left out; each
// record's number a unit's (1 to the count, no unit twice), its name and
// inactive flag the unit's, its layout, map bounds, pbem and report the
// save's, each value a whole number within --set's bounds; each side's
// prestige the same text on every record, a whole number to 65535.
std::optional<std::vector<uint8_t>> modelCsv(const std::string& text,
                                             const json& shown,
                                             const std::vector<uint8_t>& save) {
  Records all, rows;
  if (!csvRecords(text, all)) return std::nullopt;
  for (const auto& r : all)
    if (std::any_of(r.begin(), r.end(),
                    [](const std::string& f) { return !f.empty(); }))
      rows.push_back(r);
  if (rows.empty()) return std::nullopt;
  std::vector<std::string> columns;
  for (const std::string& name : rows[0]) {
    const std::string c = columnOf(name);
    if (c.empty() || std::count(columns.begin(), columns.end(), c) != 0)
      return std::nullopt;
    columns.push_back(c);
  }
  const auto number = std::find(columns.begin(), columns.end(), "number");
  if (number == columns.end()) return std::nullopt;
  const size_t numberAt = static_cast<size_t>(number - columns.begin());
  const SaveFacts facts = readSave(save);
  const json& units = shown["units"];
  std::vector<uint8_t> after = save;
  std::set<uint64_t> seen;
  std::map<std::string, std::string> prestige;
  for (size_t k = 1; k < rows.size(); ++k) {
    std::vector<std::string> r = rows[k];
    if (r.size() > columns.size()) return std::nullopt;
    r.resize(columns.size());
    uint64_t n = 0;
    if (!wholeCell(r[numberAt], n) || n < 1 || n > units.size() ||
        !seen.insert(n).second)
      return std::nullopt;
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string& c = columns[i];
      if (c.find("prestige") != std::string::npos) {
        if (prestige.try_emplace(c, r[i]).first->second != r[i])
          return std::nullopt;
      } else if (saveFact(c) && !factCell(c, r[i], shown)) {
        return std::nullopt;
      }
    }
    if (!csvRecord(columns, r, units[n - 1], facts, facts.scan.units[n - 1],
                   after))
      return std::nullopt;
  }
  for (const auto& [side, cell] : prestige) {
    uint64_t v = 0;
    if (!wholeCell(cell, v) || v > 65535) return std::nullopt;
    storePrestige(after, *facts.layout, side[1] == 'l',
                  static_cast<unsigned>(v));
  }
  return after;
}

// The --show document of each save made, as the program writes it.
const json& shownOf(uint8_t layout, uint8_t units,
                    const std::vector<uint8_t>& save) {
  static std::map<std::pair<int, int>, json> made;
  const std::pair<int, int> which{layout % 28, units % 26};
  if (auto it = made.find(which); it != made.end()) return it->second;
  const test::GameFolder f;
  f.put("game.sv0", save);
  std::ostringstream out, err;
  cli::Output output{out, err, false, {}};
  cli::run(cli::parse(std::vector<std::string>{"quartermaster", "--show", "1",
                                               "-f", "json", f.path}),
           output);
  return made[which] = json::parse(out.str());
}

}  // namespace

std::string applyCsv(uint8_t layout, uint8_t units) {
  const test::GameFolder f;
  f.put("game.sv0", fuzzSave(layout, units));
  std::ostringstream out, err;
  cli::Output output{out, err, false, {}};
  cli::run(cli::parse(std::vector<std::string>{"quartermaster", "--show", "1",
                                               "-f", "csv", f.path}),
           output);
  return out.str();
}

std::string applySave(uint8_t layout, uint8_t units) {
  return shownOf(layout, units, fuzzSave(layout, units)).dump(2) + "\n";
}

std::string checkApply(const uint8_t* data, size_t size, bool* accepted) {
  if (size < 2) return "";
  const std::vector<uint8_t> save = fuzzSave(data[0], data[1]);
  const json& shown = shownOf(data[0], data[1], save);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  static const test::GameFolder documents;
  const std::string path = documents.file("document.json");
  build::writeFile(path, std::vector<uint8_t>(data + 2, data + size));
  std::string decoded;
  std::optional<std::vector<uint8_t>> model;
  if (!asText(text, decoded) || secondMark(decoded))
    model = std::nullopt;
  else if (opensAsCsv(decoded))
    model = modelCsv(decoded, shown, save);
  else
    model = modelApply(text, shown, save);
  if (accepted != nullptr) *accepted = model.has_value();
  return runChange({"quartermaster", "--apply", "1", path}, save, model, false,
                   true);
}

}  // namespace qm::fuzz

#ifdef QM_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qm::fuzz::verdict(qm::fuzz::checkApply(data, size));
}
#endif
