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

// A value as a message quotes it: never more than a few dozen characters.
std::string shown(const json& value) { return clipped(value.dump(), 40); }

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

// False, naming the first key of `object` that is not one of `keys`, in
// `error`: where it is, the key (cut short) and the keys there may be.
bool knownKeys(const json& object, const std::vector<std::string>& keys,
               const std::string& where, const std::string& whose,
               std::string& error) {
  for (const auto& item : object.items()) {
    if (std::find(keys.begin(), keys.end(), item.key()) != keys.end()) continue;
    std::string list;
    for (const std::string& k : keys) list += (list.empty() ? "" : ", ") + k;
    error = where;
    error += ": unknown key " + shown(json(item.key()));
    error += "; ";
    error += whose;
    error += " keys are ";
    error += list;
    return false;
  }
  return true;
}

// Thrown by the parser's callback to stop at a nesting too deep.
struct TooDeep {};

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

bool mismatch(std::string& error, const std::string& what) {
  error = kMadeElsewhere + what;
  return false;
}

// The document is --show's of this save: its slot, file, layout and number
// of units.
bool matchesSave(const json& document, const SlotReport& save,
                 std::string& error) {
  if (!document.is_object())
    return mismatch(error, "it is not a JSON object as --show writes");
  if (!knownKeys(document, topKeys(), "the document", "its", error))
    return false;
  auto same = [&](const char* key, const json& expected) {
    if (!document.contains(key))
      return mismatch(error, "it has no \"" + std::string(key) + "\"");
    if (document[key] != expected)
      return mismatch(error, "its " + std::string(key) + " is " +
                                 shown(document[key]) + ", the save's " +
                                 shown(expected));
    return true;
  };
  // The tenth slot is 0 as --show writes it, or 10, as it may be named.
  const bool tenth =
      save.slot == 10 && document.contains("slot") && document["slot"] == 10;
  if ((!tenth && !same("slot", save.shown)) || !same("file", save.file) ||
      !same("layout", save.scenario()))
    return false;
  if (!document.contains("units") || !document["units"].is_array())
    return mismatch(error, "it has no \"units\" array");
  const json& units = document["units"];
  if (units.size() != static_cast<size_t>(save.units()))
    return mismatch(error, "it has " + std::to_string(units.size()) +
                               " units, the save " +
                               std::to_string(save.units()));
  return true;
}

// The document's units by their numbers, each one of the save's, once.
bool unitsByNumber(const json& units, const SlotReport& save,
                   std::map<int, const json*>& byNumber, std::string& error) {
  for (const json& u : units) {
    uint64_t n = 0;
    if (!u.is_object() || !u.contains("number") || !whole(u["number"], n) ||
        n < 1 || n > static_cast<uint64_t>(save.units()))
      return mismatch(
          error,
          "a unit's number " +
              shown(u.is_object() && u.contains("number") ? u["number"]
                                                          : json(nullptr)) +
              " is not one of 1 to " + std::to_string(save.units()));
    if (!byNumber.emplace(static_cast<int>(n), &u).second)
      return mismatch(error, "unit " + std::to_string(n) + " is in it twice");
  }
  return true;
}

// Each unit has the save's unit's name, and is inactive where it is.
bool unitsMatch(const std::map<int, const json*>& byNumber,
                const SlotReport& save, std::string& error) {
  for (const UnitRow& row : save.rows()) {
    const json& u = *byNumber.at(row.number);
    const std::string unit = "unit " + std::to_string(row.number);
    if (!u.contains("name") || u["name"] != row.name)
      return mismatch(
          error, unit + " is named " +
                     shown(u.contains("name") ? u["name"] : json(nullptr)) +
                     ", in the save " + shown(row.name));
    if (!u.contains("inactive") || u["inactive"] != row.inactive())
      return mismatch(error, unit + " " + row.name + " is " +
                                 (row.inactive() ? "inactive" : "active") +
                                 " in the save, not in the document");
    if (!knownKeys(u, unitKeys(), unit + " " + row.name + " in the document",
                   "a unit's", error))
      return false;
  }
  return true;
}

// A value of the document that differs from the save's `now` as edit `e`,
// named `where`; `what` names the value, within bounds `b`. False, with
// what is wrong, for a value that is no whole number.
bool valueEdit(const std::string& where, const std::string& what, Bounds b,
               const json& value, unsigned now, Edit e,
               std::vector<Edit>& edits, std::string& error) {
  uint64_t n = 0;
  if (!whole(value, n)) {
    error = where + ": " + what + " " + shown(value) +
            " is not a whole number (" + what + ": " + std::to_string(b.min) +
            " to " + std::to_string(b.max) + ")";
    return false;
  }
  if (n == now) return true;
  e.where = where;
  e.value = Edit::Value::Number;
  e.number = n;
  e.valueText = value.dump();
  edits.push_back(e);
  return true;
}

bool unitEdits(const std::map<int, const json*>& byNumber,
               const SlotReport& save, const std::vector<uint8_t>& bytes,
               std::vector<Edit>& edits, std::string& error) {
  for (const UnitRow& row : save.rows()) {
    const json& u = *byNumber.at(row.number);
    for (const RecordField& f : kRecordFields) {
      if (!u.contains(f.key)) continue;
      Edit e;
      e.target = Edit::Target::Units;
      e.units.first = e.units.last = row.number;
      e.field = f.key;
      if (!valueEdit("unit " + std::to_string(row.number) + " " + row.name +
                         " in the document",
                     f.key, boundsIn(f, save.layout()), u[f.key],
                     readValue(f, bytes, row.record), e, edits, error))
        return false;
    }
  }
  return true;
}

bool prestigeEdits(const json& document, const SlotReport& save,
                   const std::vector<uint8_t>& bytes, std::vector<Edit>& edits,
                   std::string& error) {
  if (!document.contains("prestige") || !document["prestige"].is_object())
    return true;
  const json& p = document["prestige"];
  if (!knownKeys(p, prestigeKeys(), "the document's prestige", "its", error))
    return false;
  for (Side side : {Side::Axis, Side::Allied}) {
    if (!p.contains(sideName(side))) continue;
    Edit e;
    e.target = side == Side::Axis ? Edit::Target::Axis : Edit::Target::Allied;
    const std::string what = std::string(sideName(side)) + " prestige";
    if (!valueEdit("the document's " + what, what, kPrestigeBounds,
                   p[sideName(side)], readPrestige(side, bytes, save.layout()),
                   e, edits, error))
      return false;
  }
  return true;
}

}  // namespace

namespace {

// --apply's file read whole, no more than one byte past the longest
// document; `from` names it in messages.
bool readDocumentText(const std::string& path, std::string& text,
                      std::string& from, std::string& error) {
  const bool standardInput = path == "-";
  from = standardInput ? "standard input" : "'" + path + "'";
  std::ifstream file;
  std::istream* in = &std::cin;
  if (!standardInput) {
    file.open(path, std::ios::binary);
    if (!file) {
      error = from + " cannot be read: " + std::strerror(errno);
      return false;
    }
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
  if (text.size() > kLongestDocument) {
    error = from + " is not a --show document: it is longer than " +
            std::to_string(kLongestDocument >> 20) + " MiB (" +
            std::to_string(kLongestDocument) +
            " bytes), far longer than the document of any save; it was "
            "not read to its end";
    return false;
  }
  if (in->bad() || (standardInput && std::ferror(stdin) != 0)) {
    error = from + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (std::string why; !decodeText(text, why)) {
    error = from + " cannot be read: it " + why;
    return false;
  }
  return true;
}

bool parseJson(const std::string& text, const std::string& from, json& document,
               std::string& error) {
  // The parser hands each object and array to the callback as it opens
  // them, at their depth (the document itself at 0): one nested too deep
  // stops it before anything deeper is built.
  const json::parser_callback_t depthCheck =
      [](int depth, json::parse_event_t event, const json&) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= kDeepestDocument)
          throw TooDeep{};
        return true;
      };
  try {
    document = json::parse(text, depthCheck);
  } catch (const TooDeep&) {
    error = from + " is not a --show document: it nests deeper than " +
            std::to_string(kDeepestDocument) +
            " levels (a --show document has three)";
    return false;
  } catch (const json::exception& e) {
    // The parser's message quotes what it read last, which may be long.
    error = from + " is not a JSON document: " + clipped(e.what(), 200);
    return false;
  }
  return true;
}

}  // namespace

bool readDocument(const std::string& path, json& document, std::string& error) {
  std::string text, from;
  return readDocumentText(path, text, from, error) &&
         parseJson(text, from, document, error);
}

bool readApplyDocument(const std::string& path, ApplyDocument& document,
                       std::string& error) {
  std::string text, from;
  if (!readDocumentText(path, text, from, error)) return false;
  if (looksLikeCsv(text)) return readCsv(text, from, document.sheet, error);
  document.json.emplace();
  return parseJson(text, from, *document.json, error);
}

bool applyDocumentEdits(const ApplyDocument& document, const SlotReport& save,
                        const std::vector<uint8_t>& bytes,
                        std::vector<Edit>& edits, std::string& error) {
  return document.json
             ? documentEdits(*document.json, save, bytes, edits, error)
             : csvEdits(document.sheet, save, bytes, edits, error);
}

bool documentEdits(const json& document, const SlotReport& save,
                   const std::vector<uint8_t>& bytes, std::vector<Edit>& edits,
                   std::string& error) {
  // Units are matched by number; every editable value that differs is an
  // edit.
  std::map<int, const json*> byNumber;
  return matchesSave(document, save, error) &&
         unitsByNumber(document["units"], save, byNumber, error) &&
         unitsMatch(byNumber, save, error) &&
         unitEdits(byNumber, save, bytes, edits, error) &&
         prestigeEdits(document, save, bytes, edits, error);
}

}  // namespace qm::cli
