// --show: the units of one slot as the roster shows them, and the save's
// prestige, layout, map bounds, play-by-e-mail flag and report code, as a
// plain table, one JSON object or RFC 4180 CSV.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/modes.h"
#include "cli/units.h"

namespace qm::cli {
namespace {

std::string printed(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The roster's row: the name in 20 columns, then the values as the roster
// prints them, each in 7.
std::string rosterRow(const UnitRow& u) {
  std::string row = u.name + std::string(20 - columns(u.name), ' ');
  for (uint16_t v : u.values) row += printed("%7u", v);
  return row;
}

// The heading over rosterRow's, after the number's column.
std::string rosterHeading() {
  std::string heading = "name" + std::string(16, ' ');
  char cell[16];
  for (const RecordField& f : kRecordFields) {
    std::snprintf(cell, sizeof cell, "%7s", f.heading);
    heading += cell;
  }
  return heading;
}

void text(std::ostream& out, const SlotReport& r,
          const std::vector<UnitRow>& rows) {
  out << "Slot " << r.shown << ", " << r.file << ": " << r.label1 << " / "
      << r.label2 << "\n\n";
  out << "  no  " << rosterHeading() << "\n";
  for (const UnitRow& u : rows) {
    out << printed("%4u", static_cast<unsigned>(u.number)) << "  "
        << rosterRow(u) << (u.inactive() ? "  inactive" : "") << "\n";
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "\nUnits:            %d\n"
                "Allied prestige:  %u\n"
                "Axis prestige:    %u\n"
                "Layout:           %d\n"
                "Map:              x %d to %d, y %d to %d\n"
                "PBEM:             %s\n",
                r.units(), unsigned{r.allied()}, unsigned{r.axis()},
                r.scenario(), r.minX(), r.maxX(), r.minY(), r.maxY(),
                r.pbem() ? "yes" : "no");
  out << line;
  if (!r.report().empty()) out << "Report code:      " << r.report() << "\n";
}

void json(std::ostream& out, const SlotReport& r,
          const std::vector<UnitRow>& rows) {
  nlohmann::ordered_json units = nlohmann::ordered_json::array();
  for (const UnitRow& u : rows) {
    nlohmann::ordered_json unit = {{"number", u.number}, {"name", u.name}};
    for (int f = 0; f < kRecordFieldCount; ++f)
      unit[kRecordFields[f].key] = u.values[static_cast<size_t>(f)];
    unit["inactive"] = u.inactive();
    units.push_back(unit);
  }
  nlohmann::ordered_json save = {
      {"slot", r.shown},
      {"file", r.file},
      {"label1", r.label1},
      {"label2", r.label2},
      {"units", units},
      {"prestige", {{"axis", r.axis()}, {"allied", r.allied()}}},
      {"layout", r.scenario()},
      {"map",
       {{"x", {{"min", r.minX()}, {"max", r.maxX()}}},
        {"y", {{"min", r.minY()}, {"max", r.maxY()}}}}},
      {"pbem", r.pbem()},
      {"report", r.report().empty() ? nlohmann::ordered_json(nullptr)
                                    : nlohmann::ordered_json(r.report())}};
  out << save.dump(2) << "\n";
}

// A field as RFC 4180 has it: quoted when it holds a comma, a quote, a
// carriage return or a line feed, with its quotes doubled.
std::string csvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// One record per unit, the save's own values repeated on each, so that
// every record has the same fields; lines end with CR LF.
void csv(std::ostream& out, const SlotReport& r,
         const std::vector<UnitRow>& rows) {
  out << "number,name";
  for (const RecordField& f : kRecordFields) out << "," << f.key;
  out << ",inactive,axis_prestige,allied_prestige,layout,min_x,max_x,"
         "min_y,max_y,pbem,report\r\n";
  const std::string save =
      std::to_string(r.axis()) + "," + std::to_string(r.allied()) + "," +
      std::to_string(r.scenario()) + "," + std::to_string(r.minX()) + "," +
      std::to_string(r.maxX()) + "," + std::to_string(r.minY()) + "," +
      std::to_string(r.maxY()) + "," + (r.pbem() ? "true" : "false") + "," +
      csvField(r.report());
  for (const UnitRow& u : rows) {
    out << u.number << "," << csvField(u.name);
    for (uint16_t v : u.values) out << "," << v;
    out << "," << (u.inactive() ? "true" : "false") << "," << save << "\r\n";
  }
}

}  // namespace

int showSlot(const Command& command, Output& output, Files& files) {
  const SlotReport r = readSlot(files, command.slot);
  const std::string slot =
      "slot " + std::to_string(r.shown) + " (" + r.file + ")";
  switch (r.state) {
    case SlotState::Empty:
      output.err << "quartermaster: " << slot << " is empty\n";
      return 1;
    case SlotState::NotAvailable:
      output.err << "quartermaster: " << slot
                 << " is not available: " << r.reason << "\n";
      return 1;
    case SlotState::UnknownLayout:
      output.err << "quartermaster: " << slot
                 << " has a layout the editor does not know (" << r.length()
                 << " bytes)\n";
      return 1;
    case SlotState::Known:
      break;
  }
  if (r.units() < 1) {
    // The editor refuses such a save as a format it does not know.
    output.err << "quartermaster: " << slot
               << " holds no unit the editor accepts, so it refuses the save"
               << (r.report().empty() ? ""
                                      : " (report code " + r.report() + ")")
               << "\n";
    return 1;
  }
  // All of them, or those --units picks.
  std::vector<UnitRow> rows = r.rows();
  if (command.unitsGiven) {
    const Outcome<std::vector<int>> numbers = selectUnits(command.units, rows);
    if (!numbers) {
      output.err << "quartermaster: --units '" << command.units.text
                 << "': " << numbers.error << "\n";
      return kWrongCommand;
    }
    std::vector<UnitRow> picked;
    picked.reserve(numbers.value.size());
    for (int n : numbers.value)
      picked.push_back(rows[static_cast<size_t>(n - 1)]);
    rows = picked;
  }
  switch (command.format) {
    case Format::Json:
      json(output.out, r, rows);
      break;
    case Format::Csv:
      csv(output.out, r, rows);
      break;
    default:
      text(output.out, r, rows);
      break;
  }
  return 0;
}

}  // namespace qm::cli
