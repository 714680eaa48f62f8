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

  // The next record into `fields` (false at the end of the text, or with
  // `error` set for a record that is not CSV).
  bool next(std::vector<std::string>& fields, size_t& line,
            std::string& error) {
    fields.clear();
    if (at_ >= text_.size()) return false;
    line = line_;
    for (;;) {
      std::string field;
      if (!this->field(field, error)) return false;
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

  bool field(std::string& out, std::string& error) {
    if (at_ < text_.size() && text_[at_] == '"') return quotedField(out, error);
    while (at_ < text_.size() && !ends(text_[at_])) {
      if (text_[at_] == '"') {
        error = where() +
                "a double quote inside a field that does not "
                "start with one";
        return false;
      }
      out += text_[at_++];
    }
    return true;
  }

  bool quotedField(std::string& out, std::string& error) {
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
      if (at_ < text_.size() && !ends(text_[at_])) {
        error = where() + "text after the double quote that ends a field";
        return false;
      }
      return true;
    }
    error = from_ +
            " is not CSV as --show writes it: the field quoted on "
            "line " +
            std::to_string(opened) + " has no double quote to end it";
    return false;
  }

  std::string where() const {
    return from_ + " is not CSV as --show writes it: line " +
           std::to_string(line_) + ": ";
  }

  std::string_view text_;
  std::string from_;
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

bool readCsv(const std::string& text, const std::string& from, CsvSheet& sheet,
             std::string& error) {
  sheet = CsvSheet{};
  error.clear();
  Reader reader(withoutMark(text), from);
  std::vector<std::string> fields;
  size_t line = 0;
  bool header = true;
  while (reader.next(fields, line, error)) {
    if (std::all_of(fields.begin(), fields.end(),
                    [](const std::string& f) { return f.empty(); }))
      continue;
    if (header) {
      if (fields.size() == 1 &&
          fields[0].find_first_of(";\t") != std::string::npos) {
        error = from +
                " is not CSV as --show writes it: its fields are apart by '" +
                (fields[0].find(';') != std::string::npos ? ";" : "tab") +
                "', not by commas (save it as CSV with commas)";
        return false;
      }
      sheet.header = fields;
      header = false;
      continue;
    }
    if (fields.size() > sheet.header.size()) {
      error = from + " is not CSV as --show writes it: line " +
              std::to_string(line) + " has " + std::to_string(fields.size()) +
              " fields, the header " + std::to_string(sheet.header.size());
      return false;
    }
    // A spreadsheet may leave out the empty fields at a record's end.
    fields.resize(sheet.header.size());
    sheet.records.push_back({line, fields});
  }
  if (!error.empty()) return false;
  if (header) {
    error = from + " is not CSV as --show writes it: it has no header";
    return false;
  }
  return true;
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

// The header's columns, each known and given once; false, naming the
// column, for one --show does not write, one given twice (by its key and
// its heading too), or no number column.
bool columnsOf(const CsvSheet& sheet, std::vector<Layout>& columns,
               std::string& error) {
  for (const std::string& name : sheet.header) {
    Layout l{Column::Value, fieldNamed(name), name};
    if (l.field == nullptr) {
      const auto* known =
          std::find_if(std::begin(kColumns), std::end(kColumns),
                       [&](const auto& c) { return name == c.name; });
      if (known == std::end(kColumns)) {
        error = "the CSV's header: unknown column " + quoted(name) +
                "; its columns are " + columnNames();
        return false;
      }
      l.column = known->column;
    }
    for (const Layout& before : columns)
      if (before.column == l.column && before.field == l.field) {
        error =
            "the CSV's header names a column twice: " + quoted(before.named) +
            (before.named != name ? " and " + quoted(name) : "");
        return false;
      }
    columns.push_back(l);
  }
  if (std::none_of(columns.begin(), columns.end(), [](const Layout& l) {
        return l.column == Column::Number;
      })) {
    error =
        "the CSV's header has no number column, which names each "
        "record's unit";
    return false;
  }
  return true;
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

// A column that holds one of the save's facts: it is the save's.
bool saveFact(const Layout& l, const std::string& cell, const SlotReport& save,
              std::string& error) {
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
  if (!same)
    error = kMadeElsewhere + "its " + l.named + " is " + quoted(cell) +
            ", the save's " + quoted(expected);
  return same;
}

// What the records say, gathered: each unit's record, and each side's
// prestige as the records hold it.
struct Gathered {
  std::map<int, const CsvSheet::Record*> units;
  std::map<Side, std::pair<std::string, size_t>> prestige;  // cell, line
};

bool unitOf(const std::vector<Layout>& columns, const CsvSheet::Record& r,
            const SlotReport& save, Gathered& g, std::string& error) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].column != Column::Number) continue;
    const std::string& cell = r.fields[i];
    const std::optional<uint64_t> n = wholeNumber(cell);
    if (!n || *n < 1 || *n > static_cast<uint64_t>(save.units())) {
      error = kMadeElsewhere + "line " + std::to_string(r.line) +
              ": unit number " + quoted(cell) + " is not one of 1 to " +
              std::to_string(save.units());
      return false;
    }
    if (!g.units.emplace(static_cast<int>(*n), &r).second) {
      error = kMadeElsewhere + "unit " + std::to_string(*n) +
              " is in it twice (line " + std::to_string(r.line) + ")";
      return false;
    }
  }
  return true;
}

// One side's prestige from a record: the same on every record.
bool prestigeOf(Side side, const std::string& cell, size_t line, Gathered& g,
                std::string& error) {
  const auto [held, first] = g.prestige.try_emplace(side, cell, line);
  if (first || held->second.first == cell) return true;
  error = "the CSV's " + std::string(sideName(side)) + "_prestige is " +
          quoted(held->second.first) + " on line " +
          std::to_string(held->second.second) + " and " + quoted(cell) +
          " on line " + std::to_string(line) +
          "; the save has one, the same on every line";
  return false;
}

// Every record's unit and the facts it repeats checked; the prestige
// gathered.
bool gather(const std::vector<Layout>& columns, const CsvSheet& sheet,
            const SlotReport& save, Gathered& g, std::string& error) {
  for (const CsvSheet::Record& r : sheet.records) {
    if (!unitOf(columns, r, save, g, error)) return false;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column c = columns[i].column;
      const std::string& cell = r.fields[i];
      if (c == Column::AxisPrestige || c == Column::AlliedPrestige) {
        if (!prestigeOf(c == Column::AxisPrestige ? Side::Axis : Side::Allied,
                        cell, r.line, g, error))
          return false;
      } else if (c >= Column::Layout &&
                 !saveFact(columns[i], cell, save, error)) {
        return false;
      }
    }
  }
  return true;
}

// An edit of the value a cell holds, where it differs from the save's
// `now`; false for a cell that is no whole number.
bool cellEdit(const std::string& where, const std::string& what, Bounds b,
              const std::string& cell, unsigned now, Edit e,
              std::vector<Edit>& edits, std::string& error) {
  const std::optional<uint64_t> n = wholeNumber(cell);
  if (!n) {
    error = where + ": " + what + " " + quoted(cell) +
            " is not a whole number (" + what + ": " + std::to_string(b.min) +
            " to " + std::to_string(b.max) + ")";
    return false;
  }
  if (*n == now) return true;
  e.where = where;
  e.number = *n;
  e.valueText = cell;
  edits.push_back(e);
  return true;
}

// A unit's record: its name and flag are the save's, and each value that
// differs an edit.
bool recordEdits(const std::vector<Layout>& columns, const UnitRow& row,
                 const CsvSheet::Record& r, const SlotReport& save,
                 const std::vector<uint8_t>& bytes, std::vector<Edit>& edits,
                 std::string& error) {
  const std::string unit = "unit " + std::to_string(row.number);
  const std::string where = unit + " " + row.name + " in the CSV (line " +
                            std::to_string(r.line) + ")";
  for (size_t i = 0; i < columns.size(); ++i) {
    const Layout& l = columns[i];
    const std::string& cell = r.fields[i];
    if (l.column == Column::Name && cell != row.name) {
      error = kMadeElsewhere + unit + " is named " + quoted(cell) +
              ", in the save " + quoted(row.name);
      return false;
    }
    if (l.column == Column::Inactive && flag(cell) != row.inactive()) {
      error = kMadeElsewhere + unit + " " + row.name + " is " +
              (row.inactive() ? "inactive" : "active") +
              " in the save, its inactive " + quoted(cell);
      return false;
    }
    if (l.column != Column::Value) continue;
    Edit e;
    e.units.first = e.units.last = row.number;
    e.field = l.field->key;
    if (!cellEdit(where, l.field->key, boundsIn(*l.field, save.layout()), cell,
                  readValue(*l.field, bytes, row.record), e, edits, error))
      return false;
  }
  return true;
}

}  // namespace

bool csvEdits(const CsvSheet& sheet, const SlotReport& save,
              const std::vector<uint8_t>& bytes, std::vector<Edit>& edits,
              std::string& error) {
  std::vector<Layout> columns;
  Gathered g;
  if (!columnsOf(sheet, columns, error) ||
      !gather(columns, sheet, save, g, error))
    return false;
  const std::vector<UnitRow> rows = save.rows();
  for (const auto& [number, record] : g.units)
    if (!recordEdits(columns, rows[static_cast<size_t>(number - 1)], *record,
                     save, bytes, edits, error))
      return false;
  for (const auto& [side, held] : g.prestige) {
    Edit e;
    e.target = side == Side::Axis ? Edit::Target::Axis : Edit::Target::Allied;
    const std::string what = std::string(sideName(side)) + " prestige";
    if (!cellEdit(
            "the CSV's " + what + " (line " + std::to_string(held.second) + ")",
            what, kPrestigeBounds, held.first,
            readPrestige(side, bytes, save.layout()), e, edits, error))
      return false;
  }
  return true;
}

}  // namespace qm::cli
