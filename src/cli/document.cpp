// --apply's document: matched with the save, then read as edits.
#include "cli/document.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "cli/textdecode.h"
#include "save/values.h"

namespace qm::cli {
namespace {

using nlohmann::json;

// A text cut to `most` characters, "..." marking the cut.
std::string clipped(std::string text, size_t most) {
  if (text.size() > most) text = text.substr(0, most - 3) + "...";
  return text;
}

// A value as a message quotes it: never more than a few dozen characters,
// nothing but printable ASCII.
std::string shown(const json& value) {
  return clipped(escaped(value.dump(-1, ' ', true)), 40);
}

// The keys --show writes, which are all a document may hold: at the top, in
// a unit (its number, its name, the record's values, its inactive flag),
// in the prestige.
const std::vector<std::string>& topKeys() {
  static const std::vector<std::string> keys = {
      "slot",     "file",   "label1", "label2", "units",
      "prestige", "layout", "map",    "pbem",   "report"};
  return keys;
}
const std::vector<std::string>& unitKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k = {"number", "name"};
    for (const RecordField& f : kRecordFields) k.emplace_back(f.key);
    k.emplace_back("inactive");
    return k;
  }();
  return keys;
}
const std::vector<std::string>& prestigeKeys() {
  static const std::vector<std::string> keys = {"axis", "allied"};
  return keys;
}
const std::vector<std::string>& mapKeys() {
  static const std::vector<std::string> keys = {"x", "y"};
  return keys;
}
const std::vector<std::string>& boundKeys() {
  static const std::vector<std::string> keys = {"min", "max"};
  return keys;
}

// A whole number of at least 0 (held up to a cap, so that it never wraps);
// JSON does not tell 40 from 40.0, nor does a script that wrote it.
bool whole(const json& value, uint64_t& n) {
  constexpr uint64_t kCap = uint64_t{1} << 40;
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!(d >= 0) || d != std::floor(d)) return false;
    n = d >= static_cast<double>(kCap) ? kCap : static_cast<uint64_t>(d);
    return true;
  }
  if (value.is_number_unsigned()) {
    n = std::min<uint64_t>(value.get<uint64_t>(), kCap);
    return true;
  }
  if (value.is_number_integer() && value.get<int64_t>() >= 0) {
    n = static_cast<uint64_t>(value.get<int64_t>());
    return true;
  }
  return false;
}

const std::string kMadeElsewhere = "the document was made from another save: ";

// The map as --show writes it for this save.
json mapOf(const SlotReport& save) {
  return {{"x", {{"min", save.minX()}, {"max", save.maxX()}}},
          {"y", {{"min", save.minY()}, {"max", save.maxY()}}}};
}

// A value of the document, named `where`; `what` names the value, within
// bounds `b`; `now` is the save's.
struct DocumentValue {
  std::string where;
  std::string what;
  Bounds b;
  const json& value;
  unsigned now = 0;
};

// Where a document's keys are checked: the place named in a message, and
// whose keys they are ("its", "a unit's").
struct KeysOf {
  std::string where;
  const char* whose;
};

// The edits a document makes of a save (`save`, read from `bytes`), found
// step by step; a step that finds what does not fit says false, why() the
// words.
class DocumentEdits {
 public:
  DocumentEdits(const json& document, const SlotReport& save,
                const std::vector<uint8_t>& bytes)
      : document_(document), save_(save), bytes_(bytes) {}

  // Units are matched by number; every editable value that differs is an
  // edit.
  bool find() {
    return matchesSave() && unitsByNumber(document_["units"]) && unitsMatch() &&
           unitEdits() && prestigeEdits();
  }
  std::vector<Edit>& edits() { return edits_; }
  const std::string& why() const { return why_; }

 private:
  bool knownKeys(const json& object, const std::vector<std::string>& keys,
                 const KeysOf& of);
  bool readOnlyParts();
  bool matchesSave();
  bool unitsByNumber(const json& units);
  bool unitsMatch();
  bool valueEdit(const DocumentValue& d, Edit e);
  bool unitEdits();
  bool prestigeEdits();
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  bool mismatch(const std::string& what) { return fail(kMadeElsewhere + what); }

  const json& document_;
  const SlotReport& save_;
  const std::vector<uint8_t>& bytes_;
  std::map<int, const json*> byNumber_;  // the document's units
  std::vector<Edit> edits_;
  std::string why_;
};

// False, naming the first key of `object` that is not one of `keys`: where
// it is, the key (cut short) and the keys there may be.
bool DocumentEdits::knownKeys(const json& object,
                              const std::vector<std::string>& keys,
                              const KeysOf& of) {
  for (const auto& item : object.items()) {
    if (std::find(keys.begin(), keys.end(), item.key()) != keys.end()) continue;
    std::string list;
    for (const std::string& k : keys) list += (list.empty() ? "" : ", ") + k;
    std::string error = of.where;
    error += ": unknown key " + shown(json(item.key()));
    error += "; ";
    error += of.whose;
    error += " keys are ";
    error += list;
    return fail(error);
  }
  return true;
}

// The parts of the document --apply does not change (the labels, the map,
// the play-by-e-mail flag, the report code), where it has them, are the
// save's: a document that changes one is refused, naming it, rather than
// taken with the change dropped. So is a prestige that is not an object.
bool DocumentEdits::readOnlyParts() {
  const json& document = document_;
  if (document.contains("map")) {
    const json& map = document["map"];
    if (map.is_object() &&
        !knownKeys(map, mapKeys(), {"the document's map", "its"}))
      return false;
    for (const char* axis : {"x", "y"})
      if (map.is_object() && map.contains(axis) && map[axis].is_object() &&
          !knownKeys(map[axis], boundKeys(),
                     {std::string("the document's map ") + axis, "its"}))
        return false;
  }
  const std::pair<const char*, json> parts[] = {
      {"label1", save_.label1},
      {"label2", save_.label2},
      {"map", mapOf(save_)},
      {"pbem", save_.pbem()},
      {"report",
       save_.report().empty() ? json(nullptr) : json(save_.report())}};
  for (const auto& [key, value] : parts) {
    if (!document.contains(key) || document[key] == value) continue;
    return fail("the document changes its " + std::string(key) + ", which " +
                "--apply cannot change: it is " + shown(document[key]) +
                ", the save's " + shown(value));
  }
  if (document.contains("prestige") && !document["prestige"].is_object())
    return fail("the document's prestige is " + shown(document["prestige"]) +
                ", not an object of axis and allied as --show writes");
  return true;
}

// The document is --show's of this save: its slot, file, layout, its
// read-only parts and number of units.
bool DocumentEdits::matchesSave() {
  const json& document = document_;
  if (!document.is_object())
    return mismatch("it is not a JSON object as --show writes");
  if (!knownKeys(document, topKeys(), {"the document", "its"})) return false;
  auto same = [&](const char* key, const json& expected) {
    if (!document.contains(key))
      return mismatch("it has no \"" + std::string(key) + "\"");
    if (document[key] != expected)
      return mismatch("its " + std::string(key) + " is " +
                      shown(document[key]) + ", the save's " + shown(expected));
    return true;
  };
  // The tenth slot is 0 as --show writes it, or 10, as it may be named.
  const bool tenth =
      save_.slot == 10 && document.contains("slot") && document["slot"] == 10;
  if ((!tenth && !same("slot", save_.shown)) || !same("file", save_.file) ||
      !same("layout", save_.scenario()))
    return false;
  if (!readOnlyParts()) return false;
  if (!document.contains("units") || !document["units"].is_array())
    return mismatch("it has no \"units\" array");
  const json& units = document["units"];
  if (units.size() != static_cast<size_t>(save_.units()))
    return mismatch("it has " + std::to_string(units.size()) +
                    " units, the save " + std::to_string(save_.units()));
  return true;
}

// The document's units by their numbers, each one of the save's, once.
bool DocumentEdits::unitsByNumber(const json& units) {
  for (const json& u : units) {
    uint64_t n = 0;
    if (!u.is_object() || !u.contains("number") || !whole(u["number"], n) ||
        n < 1 || n > static_cast<uint64_t>(save_.units()))
      return mismatch("a unit's number " +
                      shown(u.is_object() && u.contains("number")
                                ? u["number"]
                                : json(nullptr)) +
                      " is not one of 1 to " + std::to_string(save_.units()));
    if (!byNumber_.emplace(static_cast<int>(n), &u).second)
      return mismatch("unit " + std::to_string(n) + " is in it twice");
  }
  return true;
}

// Each unit has the save's unit's name, and is inactive where it is.
bool DocumentEdits::unitsMatch() {
  for (const UnitRow& row : save_.rows()) {
    const json& u = *byNumber_.at(row.number);
    const std::string unit = "unit " + std::to_string(row.number);
    if (!u.contains("name") || u["name"] != row.name)
      return mismatch(unit + " is named " +
                      shown(u.contains("name") ? u["name"] : json(nullptr)) +
                      ", in the save " + shown(row.name));
    if (!u.contains("inactive") || u["inactive"] != row.inactive())
      return mismatch(unit + " " + row.name + " is " +
                      (row.inactive() ? "inactive" : "active") +
                      " in the save, not in the document");
    if (!knownKeys(u, unitKeys(),
                   {unit + " " + row.name + " in the document", "a unit's"}))
      return false;
  }
  return true;
}

// A value of the document that differs from the save's as edit `e`. False,
// with what is wrong, for a value that is no whole number.
bool DocumentEdits::valueEdit(const DocumentValue& d, Edit e) {
  uint64_t n = 0;
  if (!whole(d.value, n))
    return fail(d.where + ": " + d.what + " " + shown(d.value) +
                " is not a whole number (" + d.what + ": " +
                std::to_string(d.b.min) + " to " + std::to_string(d.b.max) +
                ")");
  if (n == d.now) return true;
  e.where = d.where;
  e.value = Edit::Value::Number;
  e.number = n;
  e.valueText = d.value.dump();
  edits_.push_back(e);
  return true;
}

bool DocumentEdits::unitEdits() {
  for (const UnitRow& row : save_.rows()) {
    const json& u = *byNumber_.at(row.number);
    for (const RecordField& f : kRecordFields) {
      if (!u.contains(f.key)) continue;
      Edit e;
      e.target = Edit::Target::Units;
      e.units.first = e.units.last = row.number;
      e.field = f.key;
      if (!valueEdit({"unit " + std::to_string(row.number) + " " + row.name +
                          " in the document",
                      f.key, boundsIn(f, save_.layout()), u[f.key],
                      readValue(f, bytes_, row.record)},
                     e))
        return false;
    }
  }
  return true;
}

bool DocumentEdits::prestigeEdits() {
  if (!document_.contains("prestige")) return true;
  const json& p = document_["prestige"];
  if (!knownKeys(p, prestigeKeys(), {"the document's prestige", "its"}))
    return false;
  for (Side side : {Side::Axis, Side::Allied}) {
    if (!p.contains(sideName(side))) continue;
    Edit e;
    e.target = side == Side::Axis ? Edit::Target::Axis : Edit::Target::Allied;
    const std::string what = std::string(sideName(side)) + " prestige";
    if (!valueEdit(
            {"the document's " + what, what, kPrestigeBounds, p[sideName(side)],
             readPrestige(side, bytes_, save_.layout())},
            e))
      return false;
  }
  return true;
}

// Whether a JSON number's text is exactly a whole number: 40, 4e1 and 40.0
// are, 1.5 and 1e-400 (which a double holds as 0) are not.
bool exactlyWhole(const std::string& text) {
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  std::string digits;
  int64_t scale = 0;  // the power of ten the digits are multiplied by
  auto digit = [&] {
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
  };
  while (digit()) digits += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; digit(); --scale) digits += text[i++];
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int64_t exponent = 0;
    for (; digit(); ++i)
      exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1 << 30);
    scale += negative ? -exponent : exponent;
  }
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  return digits.find_first_not_of('0') == std::string::npos || scale >= 0;
}

// The document built as the parser reads it, strictly: every number a whole
// one, no key twice in an object, nothing nested deeper than
// kDeepestDocument. The first of these it meets stops the reading, said in
// `refusal`; a text that is not JSON is said there too, in the program's
// words with the parser's own, escaped and cut short, after them.
class StrictReader {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit StrictReader(json& root) : root_(root) {}
  std::string refusal;
  bool notJson = false;  // the refusal is the reader's: the text is no JSON

  bool null() { return value(json(nullptr)); }
  bool boolean(bool b) { return value(json(b)); }
  bool number_integer(number_integer_t n) { return value(json(n)); }
  bool number_unsigned(number_unsigned_t n) { return value(json(n)); }
  bool number_float(number_float_t d, const string_t& text) {
    if (!exactlyWhole(text))
      return refuse("the number " + clipped(text, 40) + " in " + where() +
                    " is not a whole number (every number --show writes is)");
    return value(json(d));
  }
  bool string(string_t& s) { return value(json(std::move(s))); }
  bool binary(binary_t&) { return refuse("it holds binary data"); }
  bool start_object(size_t) { return open(json::object()); }
  bool start_array(size_t) { return open(json::array()); }
  bool key(string_t& k) {
    if (!open_.back().keys.insert(k).second)
      return refuse("the key " + shown(json(k)) + " is in " + where(false) +
                    " twice");
    open_.back().key = k;
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(size_t position, const std::string&,
                   const nlohmann::json::exception& e) {
    // The parser's message quotes what it read last, which may be long, and
    // holds whatever bytes the document does.
    std::string said = e.what();
    if (const size_t tag = said.find("] "); tag != std::string::npos)
      said.erase(0, tag + 2);  // "[json.exception.parse_error.101] "
    notJson = true;
    return refuse("it does not parse at byte " + std::to_string(position) +
                  " (the JSON reader: " + clipped(escaped(said), 160) + ")");
  }

 private:
  struct Open {
    json* container;
    std::set<std::string> keys;  // an object's keys so far
    std::string key;             // the key of its next value
  };

  bool refuse(const std::string& why) {
    if (refusal.empty()) refusal = why;
    return false;
  }
  // Where the value being read stands, for a refusal ("units[3].fuel"),
  // or without `value` the object it is read into ("units[3]", "the
  // document").
  std::string where(bool value = true) const {
    std::string path;
    const size_t depth = open_.size() - (value ? 0 : 1);
    for (size_t i = 0; i < depth; ++i) {
      const json& c = *open_[i].container;
      if (c.is_array())
        path += "[" +
                std::to_string(c.size() - (i + 1 < open_.size() ? 1 : 0)) + "]";
      else
        path += (path.empty() ? "" : ".") + clipped(escaped(open_[i].key), 40);
    }
    return path.empty() ? "the document" : path;
  }
  json* place(json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& c = *open_.back().container;
    if (c.is_array()) {
      c.push_back(std::move(v));
      return &c.back();
    }
    return &(c[open_.back().key] = std::move(v));
  }
  bool value(json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(json&& container) {
    if (open_.size() >= static_cast<size_t>(kDeepestDocument))
      return refuse("it nests deeper than " + std::to_string(kDeepestDocument) +
                    " levels (a --show document has three)");
    json* c = place(std::move(container));
    open_.push_back({c, {}, {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<Open> open_;
};

// The document `text` read from `from`, strictly (StrictReader), and with
// nothing after it but white space; why not, where it is not.
Outcome<json> parseDocument(const std::string& text, const std::string& from) {
  using Parsed = Outcome<json>;
  // The JSON reader takes a NUL byte for the end of its input, and would
  // leave whatever follows unread; JSON text holds none.
  if (const size_t nul = text.find('\0'); nul != std::string::npos)
    return Parsed::failure(
        from + " is not a --show document: it holds a NUL byte (byte " +
        std::to_string(nul) + "), which no JSON document holds");
  json document;
  StrictReader reader(document);
  if (json::sax_parse(text, &reader))
    return Parsed::success(std::move(document));
  return Parsed::failure(from +
                         (reader.notJson ? " is not a JSON document: "
                                         : " is not a --show document: ") +
                         reader.refusal);
}

}  // namespace

namespace {

// --apply's file as read whole, and its name in messages.
struct DocumentText {
  std::string text;
  std::string from;  // "'doc.json'", "standard input"
};

// --apply's file read whole, no more than one byte past the longest
// document.
Outcome<DocumentText> readDocumentText(const std::string& path) {
  using Read = Outcome<DocumentText>;
  const bool standardInput = path == "-";
  DocumentText read;
  std::string& text = read.text;
  const std::string& from = read.from =
      standardInput ? "standard input" : "'" + path + "'";
  std::ifstream file;
  std::istream* in = &std::cin;
  if (!standardInput) {
    file.open(path, std::ios::binary);
    if (!file)
      return Read::failure(from + " cannot be read: " + std::strerror(errno));
    in = &file;
  }
  // Read whole first (the parser would read the file's buffer itself, where
  // a failing read, of a folder or an I/O error, is thrown past the stream),
  // and never more than one byte past the longest document.
  std::array<char, 4096> chunk{};
  errno = 0;
  while (text.size() <= kLongestDocument &&
         (in->read(chunk.data(), chunk.size()) || in->gcount() > 0))
    text.append(chunk.data(), static_cast<size_t>(in->gcount()));
  if (text.size() > kLongestDocument)
    return Read::failure(
        from + " is not a --show document: it is longer than " +
        std::to_string(kLongestDocument >> 20) + " MiB (" +
        std::to_string(kLongestDocument) +
        " bytes), far longer than the document of any save; it was "
        "not read to its end");
  if (in->bad() || (standardInput && std::ferror(stdin) != 0))
    return Read::failure(from + " cannot be read: " + std::strerror(errno));
  Outcome<std::string> decoded = decodeText(text);
  if (!decoded)
    return Read::failure(from + " cannot be read: it " + decoded.error);
  text = std::move(decoded.value);
  return Read::success(std::move(read));
}

}  // namespace

Outcome<json> readDocument(const std::string& path) {
  const Outcome<DocumentText> read = readDocumentText(path);
  if (!read) return Outcome<json>::failure(read.error);
  return parseDocument(read.value.text, read.value.from);
}

Outcome<ApplyDocument> readApplyDocument(const std::string& path) {
  using Read = Outcome<ApplyDocument>;
  const Outcome<DocumentText> read = readDocumentText(path);
  if (!read) return Read::failure(read.error);
  const std::string& text = read.value.text;
  ApplyDocument document;
  if (looksLikeCsv(text)) {
    Outcome<CsvSheet> sheet = readCsv(text, read.value.from);
    if (!sheet) return Read::failure(sheet.error);
    document.sheet = std::move(sheet.value);
    return Read::success(std::move(document));
  }
  Outcome<json> parsed = parseDocument(text, read.value.from);
  if (!parsed) return Read::failure(parsed.error);
  document.json = std::move(parsed.value);
  return Read::success(std::move(document));
}

Outcome<std::vector<Edit>> applyDocumentEdits(
    const ApplyDocument& document, const SlotReport& save,
    const std::vector<uint8_t>& bytes) {
  return document.json ? documentEdits(*document.json, save, bytes)
                       : csvEdits(document.sheet, save, bytes);
}

Outcome<std::vector<Edit>> documentEdits(const json& document,
                                         const SlotReport& save,
                                         const std::vector<uint8_t>& bytes) {
  DocumentEdits found(document, save, bytes);
  if (!found.find()) return Outcome<std::vector<Edit>>::failure(found.why());
  return Outcome<std::vector<Edit>>::success(std::move(found.edits()));
}

}  // namespace qm::cli
