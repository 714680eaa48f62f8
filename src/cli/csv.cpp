// --apply's CSV: RFC 4180 as --show writes it and spreadsheets save it,
// matched with the save column by column, then read as edits.
#include "cli/csv.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/textdecode.h"
#include "save/values.h"

namespace qm::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view withoutMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

// A cell as a message quotes it: in quotes, never more than a few dozen
// characters, nothing but printable ASCII (escaped).
std::string quoted(const std::string& cell) {
  std::string text = escaped(cell);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return "'" + text + "'";
}

// Reads records from a CSV text one field at a time.
class Reader {
 public:
  Reader(std::string_view text, std::string from)
      : text_(text), from_(std::move(from)) {}

  // Why the record next stopped at is not CSV; empty at the end of the text.
  const std::string& error() const { return error_; }

  // The next record into `fields`, with the line it starts on; false at
  // the end of the text, or for a record that is not CSV (error() says
  // why).
  bool next(std::vector<std::string>& fields, size_t& line) {
    fields.clear();
    if (at_ >= text_.size()) return false;
    line = line_;
    for (;;) {
      std::string field;
      if (!this->field(field)) return false;
      fields.push_back(std::move(field));
      if (at_ >= text_.size()) return true;
      const char c = text_[at_++];
      if (c == ',') continue;
      endLine(c);
      return true;
    }
  }

 private:
  // After a CR or LF ending a record: a CR LF pair is one line end.
  void endLine(char c) {
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    ++line_;
  }
  static bool ends(char c) { return c == ',' || c == '\r' || c == '\n'; }

  bool fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  bool field(std::string& out) {
    if (at_ < text_.size() && text_[at_] == '"') return quotedField(out);
    while (at_ < text_.size() && !ends(text_[at_])) {
      if (text_[at_] == '"')
        return fail(where() +
                    "a double quote inside a field that does not "
                    "start with one");
      out += text_[at_++];
    }
    return true;
  }

  bool quotedField(std::string& out) {
    const size_t opened = line_;
    for (++at_; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c != '"') {
        if (c == '\n' || (c == '\r' && text_.substr(at_, 2) != "\r\n")) ++line_;
        out += c;
        continue;
      }
      if (text_.substr(at_, 2) == "\"\"") {
        out += '"';
        ++at_;
        continue;
      }
      ++at_;
      if (at_ < text_.size() && !ends(text_[at_]))
        return fail(where() + "text after the double quote that ends a field");
      return true;
    }
    return fail(from_ +
                " is not CSV as --show writes it: the field quoted on "
                "line " +
                std::to_string(opened) + " has no double quote to end it");
  }

  std::string where() const {
    return from_ + " is not CSV as --show writes it: line " +
           std::to_string(line_) + ": ";
  }

  std::string_view text_;
  std::string from_;
  std::string error_;
  size_t at_ = 0;
  size_t line_ = 1;
};

}  // namespace

bool looksLikeCsv(const std::string& text) {
  const std::string_view t = withoutMark(text);
  const size_t first = t.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || t[first] == '{' || t[first] == '[')
    return false;
  const std::string_view line = t.substr(0, t.find_first_of("\r\n"));
  return line.find_first_of(",;\t") != std::string_view::npos;
}

Outcome<CsvSheet> readCsv(const std::string& text, const std::string& from) {
  using Read = Outcome<CsvSheet>;
  CsvSheet sheet;
  Reader reader(withoutMark(text), from);
  std::vector<std::string> fields;
  size_t line = 0;
  bool header = true;
  while (reader.next(fields, line)) {
    if (std::all_of(fields.begin(), fields.end(),
                    [](const std::string& f) { return f.empty(); }))
      continue;
    if (header) {
      if (fields.size() == 1 &&
          fields[0].find_first_of(";\t") != std::string::npos) {
        return Read::failure(
            from +
            " is not CSV as --show writes it: its fields are apart by '" +
            (fields[0].find(';') != std::string::npos ? ";" : "tab") +
            "', not by commas (save it as CSV with commas)");
      }
      sheet.header = fields;
      header = false;
      continue;
    }
    if (fields.size() > sheet.header.size())
      return Read::failure(
          from + " is not CSV as --show writes it: line " +
          std::to_string(line) + " has " + std::to_string(fields.size()) +
          " fields, the header " + std::to_string(sheet.header.size()));
    // A spreadsheet may leave out the empty fields at a record's end.
    fields.resize(sheet.header.size());
    sheet.records.push_back({line, fields});
  }
  if (!reader.error().empty()) return Read::failure(reader.error());
  if (header)
    return Read::failure(from +
                         " is not CSV as --show writes it: it has no header");
  return Read::success(std::move(sheet));
}

namespace {

// What a column of --show's CSV holds.
enum class Column {
  Number,
  Name,
  Value,  // a value field's (by its key or heading)
  Inactive,
  AxisPrestige,
  AlliedPrestige,
  Layout,
  MinX,
  MaxX,
  MinY,
  MaxY,
  Pbem,
  Report
};

constexpr struct {
  const char* name;
  Column column;
} kColumns[] = {{"number", Column::Number},
                {"name", Column::Name},
                {"inactive", Column::Inactive},
                {"axis_prestige", Column::AxisPrestige},
                {"allied_prestige", Column::AlliedPrestige},
                {"layout", Column::Layout},
                {"min_x", Column::MinX},
                {"max_x", Column::MaxX},
                {"min_y", Column::MinY},
                {"max_y", Column::MaxY},
                {"pbem", Column::Pbem},
                {"report", Column::Report}};

struct Layout {
  Column column;
  const RecordField* field = nullptr;  // Value: its field
  std::string named;                   // as the header names it
};

std::string columnNames() {
  std::string names = "number, name";
  for (const RecordField& f : kRecordFields) {
    names += ", " + std::string(f.key);
    if (std::string_view(f.heading) != f.key)
      names += " (or " + std::string(f.heading) + ")";
  }
  for (const auto& c : kColumns)
    if (c.column != Column::Number && c.column != Column::Name)
      names += ", " + std::string(c.name);
  return names;
}

// A cell of digits as its number, held up to a cap far past every bound
// (so that 0000000000001 is 1, and no run of digits wraps).
std::optional<uint64_t> wholeNumber(const std::string& cell) {
  if (cell.empty() || cell.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  constexpr uint64_t kCap = uint64_t{1} << 40;
  uint64_t n = 0;
  for (const char c : cell)
    n = std::min(n * 10 + static_cast<uint64_t>(c - '0'), kCap);
  return n;
}

// "true" or "false", as --show writes them; spreadsheets write TRUE and
// FALSE.
std::optional<bool> flag(std::string cell) {
  std::transform(cell.begin(), cell.end(), cell.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  if (cell == "true") return true;
  if (cell == "false") return false;
  return std::nullopt;
}

const std::string kMadeElsewhere = "the CSV was made from another save: ";

// A column that holds one of the save's facts: it is the save's, or the
// words of the difference.
Outcome<void> saveFact(const Layout& l, const std::string& cell,
                       const SlotReport& save) {
  std::string expected;
  bool same = false;
  switch (l.column) {
    case Column::Layout:
    case Column::MinX:
    case Column::MaxX:
    case Column::MinY:
    case Column::MaxY: {
      const int value = l.column == Column::Layout ? save.scenario()
                        : l.column == Column::MinX ? save.minX()
                        : l.column == Column::MaxX ? save.maxX()
                        : l.column == Column::MinY ? save.minY()
                                                   : save.maxY();
      expected = std::to_string(value);
      same = wholeNumber(cell) == static_cast<uint64_t>(value);
      break;
    }
    case Column::Pbem:
      expected = save.pbem() ? "true" : "false";
      same = flag(cell) == save.pbem();
      break;
    default:
      expected = save.report();
      same = cell == save.report();
      break;
  }
  if (same) return Outcome<void>::success();
  return Outcome<void>::failure(kMadeElsewhere + "its " + l.named + " is " +
                                quoted(cell) + ", the save's " +
                                quoted(expected));
}

// A value as a cell gives it: where the cell is and what it holds, for
// messages, the value's bounds, the cell, and the save's value now.
struct CellValue {
  std::string where;  // "unit 3 StuG IIIG in the CSV (line 4)"
  std::string what;   // "fuel", "axis prestige"
  Bounds bounds;
  const std::string& cell;
  unsigned now = 0;
};

// The edits a sheet makes of a save (`save`, read from `bytes`), found
// step by step; a step that finds what does not fit says false, why() the
// words.
class SheetEdits {
 public:
  SheetEdits(const CsvSheet& sheet, const SlotReport& save,
             const std::vector<uint8_t>& bytes)
      : sheet_(sheet), save_(save), bytes_(bytes) {}

  bool find();
  std::vector<Edit>& edits() { return edits_; }
  const std::string& why() const { return why_; }

 private:
  bool columnsOf();
  bool gather();
  bool unitOf(const CsvSheet::Record& r);
  bool prestigeOf(Side side, const std::string& cell, size_t line);
  bool recordEdits(const UnitRow& row, const CsvSheet::Record& r);
  bool cellEdit(const CellValue& v, Edit e);
  bool fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  const CsvSheet& sheet_;
  const SlotReport& save_;
  const std::vector<uint8_t>& bytes_;
  std::vector<Layout> columns_;
  // What the records say, gathered: each unit's record, and each side's
  // prestige as the records hold it.
  std::map<int, const CsvSheet::Record*> units_;
  std::map<Side, std::pair<std::string, size_t>> prestige_;  // cell, line
  std::vector<Edit> edits_;
  std::string why_;
};

// The header's columns, each known and given once; false, naming the
// column, for one --show does not write, one given twice (by its key and
// its heading too), or no number column.
bool SheetEdits::columnsOf() {
  for (const std::string& name : sheet_.header) {
    Layout l{Column::Value, fieldNamed(name), name};
    if (l.field == nullptr) {
      const auto* known =
          std::find_if(std::begin(kColumns), std::end(kColumns),
                       [&](const auto& c) { return name == c.name; });
      if (known == std::end(kColumns))
        return fail("the CSV's header: unknown column " + quoted(name) +
                    "; its columns are " + columnNames());
      l.column = known->column;
    }
    for (const Layout& before : columns_)
      if (before.column == l.column && before.field == l.field)
        return fail(
            "the CSV's header names a column twice: " + quoted(before.named) +
            (before.named != name ? " and " + quoted(name) : ""));
    columns_.push_back(l);
  }
  if (std::none_of(columns_.begin(), columns_.end(),
                   [](const Layout& l) { return l.column == Column::Number; }))
    return fail(
        "the CSV's header has no number column, which names each "
        "record's unit");
  return true;
}

bool SheetEdits::unitOf(const CsvSheet::Record& r) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].column != Column::Number) continue;
    const std::string& cell = r.fields[i];
    const std::optional<uint64_t> n = wholeNumber(cell);
    if (!n || *n < 1 || *n > static_cast<uint64_t>(save_.units()))
      return fail(kMadeElsewhere + "line " + std::to_string(r.line) +
                  ": unit number " + quoted(cell) + " is not one of 1 to " +
                  std::to_string(save_.units()));
    if (!units_.emplace(static_cast<int>(*n), &r).second)
      return fail(kMadeElsewhere + "unit " + std::to_string(*n) +
                  " is in it twice (line " + std::to_string(r.line) + ")");
  }
  return true;
}

// One side's prestige from a record: the same on every record.
bool SheetEdits::prestigeOf(Side side, const std::string& cell, size_t line) {
  const auto [held, first] = prestige_.try_emplace(side, cell, line);
  if (first || held->second.first == cell) return true;
  return fail("the CSV's " + std::string(sideName(side)) + "_prestige is " +
              quoted(held->second.first) + " on line " +
              std::to_string(held->second.second) + " and " + quoted(cell) +
              " on line " + std::to_string(line) +
              "; the save has one, the same on every line");
}

// Every record's unit and the facts it repeats checked; the prestige
// gathered.
bool SheetEdits::gather() {
  for (const CsvSheet::Record& r : sheet_.records) {
    if (!unitOf(r)) return false;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column c = columns_[i].column;
      const std::string& cell = r.fields[i];
      if (c == Column::AxisPrestige || c == Column::AlliedPrestige) {
        if (!prestigeOf(c == Column::AxisPrestige ? Side::Axis : Side::Allied,
                        cell, r.line))
          return false;
      } else if (c >= Column::Layout) {
        if (const Outcome<void> fact = saveFact(columns_[i], cell, save_);
            !fact)
          return fail(fact.error);
      }
    }
  }
  return true;
}

// An edit (`e`, its target set) of the value a cell holds, where it differs
// from the save's; false for a cell that is no whole number.
bool SheetEdits::cellEdit(const CellValue& v, Edit e) {
  const std::optional<uint64_t> n = wholeNumber(v.cell);
  if (!n)
    return fail(v.where + ": " + v.what + " " + quoted(v.cell) +
                " is not a whole number (" + v.what + ": " +
                std::to_string(v.bounds.min) + " to " +
                std::to_string(v.bounds.max) + ")");
  if (*n == v.now) return true;
  e.where = v.where;
  e.number = *n;
  e.valueText = v.cell;
  edits_.push_back(e);
  return true;
}

// A unit's record: its name and flag are the save's, and each value that
// differs an edit.
bool SheetEdits::recordEdits(const UnitRow& row, const CsvSheet::Record& r) {
  const std::string unit = "unit " + std::to_string(row.number);
  const std::string where = unit + " " + row.name + " in the CSV (line " +
                            std::to_string(r.line) + ")";
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Layout& l = columns_[i];
    const std::string& cell = r.fields[i];
    if (l.column == Column::Name && cell != row.name)
      return fail(kMadeElsewhere + unit + " is named " + quoted(cell) +
                  ", in the save " + quoted(row.name));
    if (l.column == Column::Inactive && flag(cell) != row.inactive())
      return fail(kMadeElsewhere + unit + " " + row.name + " is " +
                  (row.inactive() ? "inactive" : "active") +
                  " in the save, its inactive " + quoted(cell));
    if (l.column != Column::Value) continue;
    Edit e;
    e.units.first = e.units.last = row.number;
    e.field = l.field->key;
    if (!cellEdit({where, l.field->key, boundsIn(*l.field, save_.layout()),
                   cell, readValue(*l.field, bytes_, row.record)},
                  e))
      return false;
  }
  return true;
}

bool SheetEdits::find() {
  if (!columnsOf() || !gather()) return false;
  const std::vector<UnitRow> rows = save_.rows();
  for (const auto& [number, record] : units_)
    if (!recordEdits(rows[static_cast<size_t>(number - 1)], *record))
      return false;
  for (const auto& [side, held] : prestige_) {
    Edit e;
    e.target = side == Side::Axis ? Edit::Target::Axis : Edit::Target::Allied;
    const std::string what = std::string(sideName(side)) + " prestige";
    if (!cellEdit({"the CSV's " + what + " (line " +
                       std::to_string(held.second) + ")",
                   what, kPrestigeBounds, held.first,
                   readPrestige(side, bytes_, save_.layout())},
                  e))
      return false;
  }
  return true;
}

}  // namespace

Outcome<std::vector<Edit>> csvEdits(const CsvSheet& sheet,
                                    const SlotReport& save,
                                    const std::vector<uint8_t>& bytes) {
  SheetEdits found(sheet, save, bytes);
  if (!found.find()) return Outcome<std::vector<Edit>>::failure(found.why());
  return Outcome<std::vector<Edit>>::success(std::move(found.edits()));
}

}  // namespace qm::cli
