// Writes the fuzzer's seed inputs into a folder: for every known layout, a
// key script that edits values and prestige and then saves (or declines to)
// over a builder-made unit region (some with a faulty record), and two whole
// saves with keys that edit and save. With a target's name after the
// folder (apply, set, keys, params), that target's seeds instead: the
// --show documents of a few saves, changed and not; lists of edits; key
// sequences of every kind; the capability strings of the Windows profile.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "savebuilder.h"
#include "target.h"
#include "targets.h"

using namespace qm::build;
namespace key = qm::key;

namespace {

using namespace std::string_literals;

std::vector<uint8_t> script(uint8_t first, const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> input = {first};
  for (uint16_t k : keys) input.push_back(qm::fuzz::keyIndex(k));
  input.push_back(qm::fuzz::kEndOfKeys);
  return input;
}

}  // namespace

std::vector<uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The seeds of the other targets (tests/fuzz/targets.h).
void otherSeeds(const std::string& target,
                const std::function<void(const std::string&,
                                         const std::vector<uint8_t>&)>& write) {
  int n = 0;
  auto seed = [&](const std::string& text) {
    write(target + std::to_string(n++), bytes(text));
  };
  if (target == "apply") {
    for (const auto& [layout, units] :
         {std::pair<uint8_t, uint8_t>{0, 11}, {5, 2}, {17, 0}, {27, 12}}) {
      const std::string head{static_cast<char>(layout),
                             static_cast<char>(units)};
      const std::string shown = qm::fuzz::applySave(layout, units);
      seed(head + shown);
      nlohmann::json d = nlohmann::json::parse(shown);
      d["units"][0]["fuel"] = 255;
      d["units"][0]["experience"] = 420;
      d["prestige"]["axis"] = 2000;
      seed(head + d.dump(1));
      d.erase("map");
      d["units"][0].erase("strength");
      d["units"][0]["x"] = 1e2;
      seed(head + d.dump());
    }
    // The CSV of a save with inactive units: as --show writes it, a value
    // changed, by a heading, LF line ends after a byte-order mark, quoted
    // fields, a blank record and a record's empty end left out.
    const std::string head("\x03\x18", 2);
    const std::string csv = qm::fuzz::applyCsv(3, 24);
    seed(head + csv);
    std::string changed = csv;
    changed.replace(changed.find(",false,") - 1, 1, "0");
    seed(head + changed);
    std::string headings = csv;
    headings.replace(0, headings.find(",experience"), "number,name");
    headings.replace(headings.find("fuel"), 4, "fl");
    seed(head + headings);
    std::string lf = "\xef\xbb\xbf" + csv;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
      lf.replace(at, 2, "\n");
    seed(head + lf);
    seed(head + "\"number\",\"fuel\",\"x\"\r\n\r\n,,\r\n\"2\",\"9\"\r\n");
    seed(head +
         "number,name,inactive,axis_prestige,report\r\n2,Pz IIIJ,TRUE,1,\r\n"
         "1,Pz IV Ausf F,FALSE,1\r\n");
  } else if (target == "set") {
    for (const std::string& edits :
         {"1.fuel=9"s, "all.experience=max\0axis=2000"s, "2-3.x=min\0allied=0"s,
          "1.strength=0\0"
          "1.strength=7"s,
          "12.y=max"s, "4.moves=256"s,
          "1-2.entrenchment=min\0all.ammunition=max"s})
      seed(std::string("\x00\x0b", 2) + edits);
    seed(std::string("\x11\x83", 2) + "all.fuel=1");
    // Units 2, 5, 8 and 11 of these 12 inactive: the selectors, headings
    // and steps.
    for (const std::string& edits :
         {"active.fuel=max\0inactive.str=+3"s, "Pz*.ent=+2\0Tiger I.exp=+100"s,
          "name:all.fl=9\0name:Marder II.am=1"s,
          "St?G*.mv=-1\0all.am=+1\0all.am=-2"s, "axis=+100\0allied=-300"s,
          "inactive.x=max\0*.y=min"s, "*I*.exp=-1000\0Pz IIIJ.exp=0"s})
      seed(std::string("\x00\x18", 2) + edits);
  } else if (target == "keys") {
    for (const std::string keys :
         {"\x1b[A\x1b[B\x1b[C\x1b[D", "\x1bOp\x1bOy\x1bOM\x1bOH\x1bOF",
          "\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
          "\x1b[1;2A\x1bO2B\x1b[1;5C", "\x1b\x1b[A\x1bx\x1b",
          "q1\r\n\x7f\x08\x0c\t", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x80",
          "\x1b[[A\x1b[200~\x1b[?1;2c", "\x1b\xc3\xa9\x1bO\x01"})
      seed(keys);
  } else if (target == "params") {
    const std::string some("\x07\x00\x00\x00\x03\x00\x00\x00", 8);
    for (const std::string cap :
         {"\x1b[%i%p1%d;%p2%dH", "\x1b[%p1%dX",
          "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
          "%p1%03d|%p2%2d|%%", "%p1%c%'A'%p2%+%c",
          "%p1%{3}%*%p2%-%d %p1%p2%m%d %p1%p2%/%d",
          "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%p2%A%d %p1%p2%O%d %p1%!%d "
          "%p2%~%d %p1%p2%=%d%p1%p2%<%d%p1%p2%>%d"})
      seed(some + cap);
  }
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER [apply|set|keys|params]\n");
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0755);
  auto write = [&](const std::string& name, const std::vector<uint8_t>& b) {
    writeFile(dir + "/" + name, b);
  };
  if (argc == 3) {
    otherSeeds(argv[2], write);
    return 0;
  }
  // Experience, strength, a page down and x, the prestige panel's both
  // sides, then quit and save.
  const std::vector<uint16_t> edits = {
      key::Down,     key::Enter,    key::Digit[5], key::Enter,    key::Right,
      key::Enter,    key::Digit[9], key::Enter,    key::PageDown, key::End,
      key::Right,    key::Right,    key::Right,    key::Right,    key::Right,
      key::Enter,    key::Digit[1], key::Enter,    key::P,        key::Enter,
      key::Digit[9], key::Enter,    key::Down,     key::Enter,    key::Digit[4],
      key::Digit[2], key::Enter,    key::P};
  std::vector<uint16_t> saved = edits, declined = edits;
  saved.insert(saved.end(), {key::Q, key::y, key::y});
  declined.insert(declined.end(), {key::Q, key::y, key::n});
  for (int layout = 0; layout < 28; ++layout) {
    SaveSpec recipe;
    recipe.layout = layout;
    recipe.units = sampleUnits(14, layout, static_cast<uint32_t>(layout));
    if (layout % 3 == 0) recipe.flaws = {{9, Flaw::XTooLarge}};
    if (layout % 7 == 1) recipe.pbem = 1;
    const std::vector<uint8_t> save = buildSave(recipe);
    std::vector<uint8_t> input = script(static_cast<uint8_t>(layout),
                                        layout % 4 == 3 ? declined : saved);
    const int from = qm::kKnownLayouts[layout].minUnitOffset;
    input.insert(input.end(), save.begin() + from,
                 save.begin() + from + 16 * qm::kRecordSize);
    write("layout" + std::to_string(layout), input);
  }
  for (int layout : {0, 17}) {
    SaveSpec recipe;
    recipe.layout = layout;
    recipe.units = sampleUnits(30, layout);
    std::vector<uint8_t> input = script(255, saved);
    const std::vector<uint8_t> save = buildSave(recipe);
    input.insert(input.end(), save.begin(), save.end());
    write("whole" + std::to_string(layout), input);
  }
  return 0;
}
