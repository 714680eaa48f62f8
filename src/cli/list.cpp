// --list: one line per save slot, or one JSON document of them all.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/modes.h"

namespace qm::cli {
namespace {

// The fields of a slot's line. The third is the layout's scenario number,
// or what keeps the slot from having one.
std::vector<std::string> fieldsOf(const SlotReport& r) {
  std::vector<std::string> f = {std::to_string(r.shown), r.file};
  switch (r.state) {
    case SlotState::Empty:
      f.push_back("empty");
      break;
    case SlotState::NotAvailable:
      f.push_back("not available (" + r.reason + ")");
      break;
    case SlotState::UnknownLayout:
      f.push_back("unknown layout (" + std::to_string(r.length()) + " bytes)");
      break;
    case SlotState::Known:
      f.insert(f.end(), {std::to_string(r.scenario()), r.label1, r.label2,
                         std::to_string(r.units()), std::to_string(r.axis()),
                         std::to_string(r.allied()), r.pbem() ? "PBEM" : "",
                         r.report()});
      break;
  }
  return f;
}

constexpr size_t kFields = 10;

// Columns under a heading, numbers to the right. The line of a slot
// without a layout is its slot, its file and its state.
void aligned(std::ostream& out,
             const std::vector<std::vector<std::string>>& lines) {
  static const char* const kHeading[kFields] = {
      "slot",  "file", "layout", "label 1", "label 2",
      "units", "axis", "allied", "pbem",    "report"};
  static const bool kRight[kFields] = {true, false, true, false, false,
                                       true, true,  true, false, false};
  size_t width[kFields];
  for (size_t i = 0; i < kFields; ++i) width[i] = columns(kHeading[i]);
  for (const auto& line : lines)
    for (size_t i = 0; i < line.size(); ++i)
      if (line.size() == kFields || i < 2)
        width[i] = std::max(width[i], columns(line[i]));
  auto put = [&](const std::vector<std::string>& line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      if (i > 0) text += "  ";
      const bool last = line.size() < kFields && i + 1 == line.size();
      const std::string pad(last ? 0 : width[i] - columns(line[i]), ' ');
      text += kRight[i] && !last ? pad + line[i] : line[i] + pad;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
  };
  put(std::vector<std::string>(kHeading, kHeading + kFields));
  for (const auto& line : lines) put(line);
}

// The same fields as one JSON document: an array of the slots, each slot's
// state by name and, for a save of a known layout, its values.
void json(std::ostream& out, const std::vector<SlotReport>& slots) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const SlotReport& r : slots) {
    static const char* const kStates[] = {"empty", "not available",
                                          "unknown layout", "known"};
    nlohmann::ordered_json slot = {
        {"slot", r.shown},
        {"file", r.file},
        {"state", kStates[static_cast<int>(r.state)]}};
    if (r.state == SlotState::NotAvailable) slot["reason"] = r.reason;
    if (r.state == SlotState::UnknownLayout) slot["length"] = r.length();
    if (r.state == SlotState::Known) {
      slot["layout"] = r.scenario();
      slot["label1"] = r.label1;
      slot["label2"] = r.label2;
      slot["units"] = r.units();
      slot["prestige"] = {{"axis", r.axis()}, {"allied", r.allied()}};
      slot["pbem"] = r.pbem();
      slot["report"] = r.report().empty() ? nlohmann::ordered_json(nullptr)
                                          : nlohmann::ordered_json(r.report());
    }
    all.push_back(slot);
  }
  out << all.dump(2) << "\n";
}

}  // namespace

size_t columns(const std::string& text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int listSlots(const Command& command, Output& output, Files& files) {
  std::vector<SlotReport> slots;
  std::vector<std::vector<std::string>> lines;
  for (int slot = 1; slot <= 10; ++slot) {
    slots.push_back(readSlot(files, slot));
    lines.push_back(fieldsOf(slots.back()));
  }
  if (command.format == Format::Json) {
    json(output.out, slots);
    return 0;
  }
  const bool text = command.format == Format::Text ||
                    (command.format == Format::Default && output.terminal);
  if (text) {
    aligned(output.out, lines);
    return 0;
  }
  for (const auto& line : lines) {
    std::string joined;
    for (size_t i = 0; i < line.size(); ++i)
      joined += (i > 0 ? "\t" : "") + line[i];
    output.out << joined << "\n";
  }
  return 0;
}

}  // namespace qm::cli
