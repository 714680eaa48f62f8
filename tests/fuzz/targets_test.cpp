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

// A model's check on `text`; `accepted`, where given, says whether the
// model took it.
using ModelCheck = std::string (*)(const uint8_t*, size_t, bool*);
std::string run(ModelCheck check, const std::string& text,
                bool* accepted = nullptr) {
  return check(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
               accepted);
}

TEST(FuzzTargets, EveryKeptInputPassesItsCheck) {
  everyKeptInput("apply", [](const uint8_t* d, size_t n) {
    return qm::fuzz::checkApply(d, n);
  });
  everyKeptInput("set", [](const uint8_t* d, size_t n) {
    return qm::fuzz::checkSet(d, n);
  });
  everyKeptInput("keys", qm::fuzz::checkKeys);
  everyKeptInput("params", qm::fuzz::checkParameters);
}

// --set: edits the rules take and edits they refuse, in one argument list
// or alone, the program and the model agreeing on each, on a save of
// active units and one with inactive ones, and with --dry-run; on the one
// with inactive units the model takes those the manual takes (so that the
// agreement is not one of two refusals).
TEST(FuzzTargets, SetEditsAsTheRulesSay) {
  const std::vector<std::string> saves = {
      std::string("\x00\x0b", 2),   // layout 0, 12 units
      std::string("\x05\x18", 2),   // layout 5, 12 units, 4 inactive
      std::string("\x00\x8b", 2)};  // --dry-run
  const struct {
    std::string edits;
    bool taken;  // by the model, on the save with inactive units
  } cases[] = {{"1.fuel=9"s, true},
               {"all.experience=max"s, true},
               {"2-3.x=min"s, true},
               {"axis=2000"s, true},
               {"allied=65535"s, true},
               {"12.y=max"s, true},
               {"1.fuel=9\0001.fuel=10"s, true},
               {"007.moves=007"s, true},
               {"1.fuel=256"s, false},
               {"13.fuel=1"s, false},
               {"0.fuel=1"s, false},
               {"3-2.fuel=1"s, false},
               {"1.fule=1"s, false},
               {"1.fuel=-1"s, true},
               {"1.fuel=1\0001.fuel=x"s, false},
               {"axis=65536"s, false},
               {"1-12.x=max"s, true},
               {"all.strength=0"s, true},
               {"1.fuel=99999999999999999999"s, false},
               {"1.fuel="s, false},
               {"=1"s, false},
               {"1.2.fuel=1"s, false},
               {"active.fl=max\000inactive.str=+1"s, true},
               {"inactive.am=3"s, true},
               {"active.str=0\000active.mv=1"s, true},
               {"Pz*.ent=+2\000Pz IIIJ.exp=+100"s, true},
               {"Pz*.ent=+250"s, true},
               {"pz*.ent=1"s, false},
               {"Tiger I.exp=-1\000Tiger I.exp=-1"s, true},
               {"St?G IIIG.mv=-0"s, true},
               {"St?G.mv=1"s, false},
               {"*.y=min\000**I**.x=+0"s, true},
               {"name:all.fl=9"s, false},
               {"name:Marder II.fl=9"s, false},
               {"name:.fl=9"s, false},
               {".fl=9"s, false},
               {"Hummel.fuel.fl=1"s, false},
               {"axis=+100\000axis=+65535"s, false},
               {"allied=-300\000allied=+5"s, true},
               {"axis=-"s, false},
               {"1.fl=+-1"s, false},
               {"all.FUEL=1"s, false},
               {"3-12.exp=max\0002.exp=-5"s, true},
               {"Pz IV Ausf F.x=max\0001.x=+1"s, false}};
  for (const auto& [edits, taken] : cases) {
    SCOPED_TRACE(edits);
    for (const std::string& save : saves) {
      bool accepted = false;
      EXPECT_EQ(run(qm::fuzz::checkSet, save + edits, &accepted), "");
      if (save == saves[1]) {
        EXPECT_EQ(accepted, taken);
      }
    }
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
// them, the program and the model agreeing on each, the model taking those
// the manual takes.
TEST(FuzzTargets, ApplyCsvAsTheRulesSay) {
  const std::string save("\x03\x18", 2);  // layout 3, 12 units, 4 inactive
  const std::string csv = qm::fuzz::applyCsv(3, 24);
  std::string changed = csv;
  changed.replace(changed.find(",false,") - 1, 1, "0");
  std::string lf = csv;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
    lf.replace(at, 2, "\n");
  const struct {
    std::string text;
    bool taken;  // by the model
  } cases[] = {
      {csv, true},
      {changed, true},
      {lf, true},
      {"\xef\xbb\xbf" + csv, true},
      {"\xef\xbb\xbf\xef\xbb\xbf" + csv, false},
      {csv.substr(0, csv.find("\r\n") + 2), true},
      {"number,fl\r\n1,255\r\n"s, true},
      {"number,fl,fuel\r\n1,3,3\r\n"s, false},
      {"number;fuel\r\n1;3\r\n"s, false},
      {"number\tfuel\r\n1\t3\r\n"s, false},
      {"fuel,x\r\n1,2\r\n"s, false},
      {"number,fuel\r\n1,3,4\r\n"s, false},
      {"number,fuel\r\n1\r\n"s, false},
      {"number,report\r\n1\r\n"s, true},
      {"number,fuel\r\n1,3\r\n1,4\r\n"s, false},
      {"number,fuel\r\n13,3\r\n"s, false},
      {"number,fuel\r\n0,3\r\n"s, false},
      {"number,fuel\r\n0000000000001,256\r\n"s, false},
      {"number,fuel\r\n0000000000001,0000000000255\r\n"s, true},
      {"number,fuel\r\n1, 3\r\n"s, false},
      {"number,name\r\n1,Pz IV Ausf F\r\n"s, true},
      {"number,name\r\n1,pz iv ausf f\r\n"s, false},
      {"number,inactive\r\n2,True\r\n"s, true},
      {"number,inactive\r\n2,false\r\n"s, false},
      {"number,axis_prestige\r\n1,7\r\n2,7\r\n"s, true},
      {"number,axis_prestige\r\n1,7\r\n2,07\r\n"s, false},
      {"number,allied_prestige\r\n1,65536\r\n"s, false},
      {"number,allied_prestige\r\n1,\r\n"s, false},
      {"number,layout,min_x,max_y,pbem,report\r\n1,4,1,25,FALSE,\r\n"s, true},
      {"number,layout\r\n1,3\r\n"s, false},
      {"number,pbem\r\n1,yes\r\n"s, false},
      {"number,fuel\r\n\"1\",\"2\"\"\"\r\n"s, false},
      {"\"number\",\"fuel\"\r\n\"1\",\"2\"\r\n"s, true},
      {"number,fuel\r\n1,\"3\"x\r\n"s, false},
      {"number,fuel\r\n1,3\"\r\n"s, false},
      {"number,\"fu\r\nel\"\r\n1,3\r\n"s, false},
      {"number,fuel\r1,3\r"s, true},
      {"number,fuel\n\n,\n1,3"s, true},
      {"number,fuel\r\n1,\"3\r\n"s, false},
      {"number,x,y\r\n1,max,1\r\n"s, false},
      {"number,fuel\r\n\x7f,3\r\n"s, false},
      {"n\xc3\xbcmber,fuel\r\n1,2\r\n"s, false},
      {"number,exp,experience\r\n1,1,1\r\n"s, false},
      {"number,mv,ent,am,str,exp\r\n12,1,2,3,4,5\r\n"s, true}};
  for (const auto& [odd, taken] : cases) {
    SCOPED_TRACE(odd.substr(0, 40));
    bool accepted = false;
    EXPECT_EQ(run(qm::fuzz::checkApply, save + odd, &accepted), "");
    EXPECT_EQ(accepted, taken);
  }
}

}  // namespace
