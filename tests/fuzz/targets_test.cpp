// The kept inputs of the --apply, --set, key decoder and parameter machine
// fuzz targets (tests/fuzz/corpus-TARGET) run again through their checks,
// with inputs made here for the cases each model must judge as the program
// does.
#include "targets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifndef QM_FUZZ_CORPORA
#error "QM_FUZZ_CORPORA must name the folder of the corpora"
#endif

namespace {

using namespace std::string_literals;

using Check = std::function<std::string(const uint8_t*, size_t)>;

void everyKeptInput(const std::string& target, const Check& check) {
  int ran = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(QM_FUZZ_CORPORA) + "/corpus-" + target)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(check(bytes.data(), bytes.size()), "");
    ++ran;
  }
  EXPECT_GT(ran, 0) << "the corpus of " << target << " is empty";
}

// UTF-16 with its byte-order mark: the units `first`, then ASCII `text`.
std::string utf16(const std::vector<uint16_t>& first, const std::string& text,
                  bool bigEndian) {
  std::vector<uint16_t> units = {0xFEFF};
  units.insert(units.end(), first.begin(), first.end());
  for (const char c : text) units.push_back(static_cast<uint8_t>(c));
  std::string bytes;
  for (const uint16_t u : units) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

std::string run(const Check& check, const std::string& text) {
  return check(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(FuzzTargets, EveryKeptInputPassesItsCheck) {
  everyKeptInput("apply", qm::fuzz::checkApply);
  everyKeptInput("set", qm::fuzz::checkSet);
  everyKeptInput("keys", qm::fuzz::checkKeys);
  everyKeptInput("params", qm::fuzz::checkParameters);
}

// --set: edits the rules take and edits they refuse, in one argument list
// or alone, the program and the model agreeing on each, on a save of
// active units and one with inactive ones, and with --dry-run.
TEST(FuzzTargets, SetEditsAsTheRulesSay) {
  const std::vector<std::string> saves = {
      std::string("\x00\x0b", 2),   // layout 0, 12 units
      std::string("\x05\x18", 2),   // layout 5, 12 units, 4 inactive
      std::string("\x00\x8b", 2)};  // --dry-run
  for (const std::string& edits : {"1.fuel=9"s,
                                   "all.experience=max"s,
                                   "2-3.x=min"s,
                                   "axis=2000"s,
                                   "allied=65535"s,
                                   "12.y=max"s,
                                   "1.fuel=9\0001.fuel=10"s,
                                   "007.moves=007"s,
                                   "1.fuel=256"s,
                                   "13.fuel=1"s,
                                   "0.fuel=1"s,
                                   "3-2.fuel=1"s,
                                   "1.fule=1"s,
                                   "1.fuel=-1"s,
                                   "1.fuel=1\0001.fuel=x"s,
                                   "axis=65536"s,
                                   "1-12.x=max"s,
                                   "all.strength=0"s,
                                   "1.fuel=99999999999999999999"s,
                                   "1.fuel="s,
                                   "=1"s,
                                   "1.2.fuel=1"s,
                                   "active.fl=max\000inactive.str=+1"s,
                                   "inactive.am=3"s,
                                   "active.str=0\000active.mv=1"s,
                                   "Pz*.ent=+2\000Pz IIIJ.exp=+100"s,
                                   "Pz*.ent=+250"s,
                                   "pz*.ent=1"s,
                                   "Tiger I.exp=-1\000Tiger I.exp=-1"s,
                                   "St?G IIIG.mv=-0"s,
                                   "St?G.mv=1"s,
                                   "*.y=min\000**I**.x=+0"s,
                                   "name:all.fl=9"s,
                                   "name:Marder II.fl=9"s,
                                   "name:.fl=9"s,
                                   ".fl=9"s,
                                   "Hummel.fuel.fl=1"s,
                                   "axis=+100\000axis=+65535"s,
                                   "allied=-300\000allied=+5"s,
                                   "axis=-"s,
                                   "1.fl=+-1"s,
                                   "all.FUEL=1"s,
                                   "3-12.exp=max\0002.exp=-5"s,
                                   "Pz IV Ausf F.x=max\0001.x=+1"s}) {
    SCOPED_TRACE(edits);
    for (const std::string& save : saves)
      EXPECT_EQ(run(qm::fuzz::checkSet, save + edits), "");
  }
}

// --apply: the save's own document, changed within the rules and against
// them; the program and the model agree on each.
TEST(FuzzTargets, ApplyDocumentsAsTheRulesSay) {
  using nlohmann::json;
  const std::string save("\x03\x04", 2);  // layout 3, 5 units
  const json shown = json::parse(qm::fuzz::applySave(3, 4));
  const std::vector<std::function<void(json&)>> changes = {
      [](json&) {},
      [](json& d) { d["units"][0]["fuel"] = 255; },
      [](json& d) { d["units"][4]["experience"] = 999; },
      [](json& d) { d["prestige"]["axis"] = 65535; },
      [](json& d) { d["prestige"]["allied"] = 65536; },
      [](json& d) { d["units"][1].erase("fuel"); },
      [](json& d) { d.erase("prestige"); },
      [](json& d) { d.erase("map"); },
      [](json& d) { d["map"]["x"]["min"] = 1000; },
      [](json& d) { d["label1"] = "x"; },
      [](json& d) { d["units"][2]["x"] = d["map"]["x"]["max"].get<int>() + 1; },
      [](json& d) { std::swap(d["units"][0], d["units"][3]); },
      [](json& d) { d["units"][0]["number"] = 2; },
      [](json& d) { d["units"][0]["name"] = "?"; },
      [](json& d) { d["units"][0]["fuel"] = 1.5; },
      [](json& d) { d["units"][0]["fuel"] = nullptr; },
      [](json& d) { d["prestige"] = json::array(); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    json d = shown;
    changes[i](d);
    EXPECT_EQ(run(qm::fuzz::checkApply, save + d.dump()), "");
  }
  const std::string text = shown.dump();
  for (const std::string& odd :
       {text + std::string("\0", 1), text + " x", " \n" + text + "\t\r\n",
        "{\"slot\":1,\"slot\":1," + text.substr(1),
        std::string("\xef\xbb\xbf") + text, text.substr(0, text.size() / 2),
        std::string("[1e-400]"), utf16({}, text, false), utf16({}, text, true),
        utf16({}, text, false) + "x", utf16({0xD83D, 0xDE00}, text, false),
        utf16({0xD83D}, text, true)}) {
    SCOPED_TRACE(odd.substr(0, 40));
    EXPECT_EQ(run(qm::fuzz::checkApply, save + odd), "");
  }
}

// --apply's CSV: the save's own, changed within the rules and against
// them, the program and the model agreeing on each.
TEST(FuzzTargets, ApplyCsvAsTheRulesSay) {
  const std::string save("\x03\x18", 2);  // layout 3, 12 units, 4 inactive
  const std::string csv = qm::fuzz::applyCsv(3, 24);
  std::string changed = csv;
  changed.replace(changed.find(",false,") - 1, 1, "0");
  std::string lf = csv;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
    lf.replace(at, 2, "\n");
  for (const std::string& odd : {
           csv,
           changed,
           lf,
           "\xef\xbb\xbf" + csv,
           "\xef\xbb\xbf\xef\xbb\xbf" + csv,
           csv.substr(0, csv.find("\r\n") + 2),
           "number,fl\r\n1,255\r\n"s,
           "number,fl,fuel\r\n1,3,3\r\n"s,
           "number;fuel\r\n1;3\r\n"s,
           "number\tfuel\r\n1\t3\r\n"s,
           "fuel,x\r\n1,2\r\n"s,
           "number,fuel\r\n1,3,4\r\n"s,
           "number,fuel\r\n1\r\n"s,
           "number,report\r\n1\r\n"s,
           "number,fuel\r\n1,3\r\n1,4\r\n"s,
           "number,fuel\r\n13,3\r\n"s,
           "number,fuel\r\n0,3\r\n"s,
           "number,fuel\r\n0000000000001,256\r\n"s,
           "number,fuel\r\n0000000000001,0000000000255\r\n"s,
           "number,fuel\r\n1, 3\r\n"s,
           "number,name\r\n1,Pz IV Ausf F\r\n"s,
           "number,name\r\n1,pz iv ausf f\r\n"s,
           "number,inactive\r\n2,True\r\n"s,
           "number,inactive\r\n2,false\r\n"s,
           "number,axis_prestige\r\n1,7\r\n2,7\r\n"s,
           "number,axis_prestige\r\n1,7\r\n2,07\r\n"s,
           "number,allied_prestige\r\n1,65536\r\n"s,
           "number,allied_prestige\r\n1,\r\n"s,
           "number,layout,min_x,max_y,pbem,report\r\n1,4,1,25,FALSE,\r\n"s,
           "number,layout\r\n1,3\r\n"s,
           "number,pbem\r\n1,yes\r\n"s,
           "number,fuel\r\n\"1\",\"2\"\"\"\r\n"s,
           "\"number\",\"fuel\"\r\n\"1\",\"2\"\r\n"s,
           "number,fuel\r\n1,\"3\"x\r\n"s,
           "number,fuel\r\n1,3\"\r\n"s,
           "number,\"fu\r\nel\"\r\n1,3\r\n"s,
           "number,fuel\r1,3\r"s,
           "number,fuel\n\n,\n1,3"s,
           "number,fuel\r\n1,\"3\r\n"s,
           "number,x,y\r\n1,max,1\r\n"s,
           "number,fuel\r\n\x7f,3\r\n"s,
           "n\xc3\xbcmber,fuel\r\n1,2\r\n"s,
           "number,exp,experience\r\n1,1,1\r\n"s,
           "number,mv,ent,am,str,exp\r\n12,1,2,3,4,5\r\n"s,
       }) {
    SCOPED_TRACE(odd.substr(0, 40));
    EXPECT_EQ(run(qm::fuzz::checkApply, save + odd), "");
  }
}

}  // namespace
