// Every input the fuzzer kept (tests/fuzz/corpus) runs again as an ordinary
// test through the fuzz target's check, together with a few inputs made here
// that reach a save, and inputs that show the check catches a wrong save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "save/layout.h"
#include "savebuilder.h"
#include "target.h"

#ifndef QM_FUZZ_CORPUS
#error "QM_FUZZ_CORPUS must name the corpus folder"
#endif

namespace {

using qm::fuzz::keyIndex;
namespace key = qm::key;

// An input for a layout row: the keys, then bytes over the unit region.
std::vector<uint8_t> input(uint8_t layout, const std::vector<uint16_t>& keys,
                           const std::vector<uint8_t>& region = {}) {
  std::vector<uint8_t> in = {layout};
  for (uint16_t k : keys) in.push_back(keyIndex(k));
  in.push_back(qm::fuzz::kEndOfKeys);
  in.insert(in.end(), region.begin(), region.end());
  return in;
}

std::string run(const std::vector<uint8_t>& in, bool* changed = nullptr) {
  return qm::fuzz::runOne(in.data(), in.size(), changed);
}

}  // namespace

TEST(FuzzCorpus, EveryKeptInputPassesTheCheck) {
  int ran = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(QM_FUZZ_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(qm::fuzz::runOne(bytes.data(), bytes.size()), "");
    ++ran;
  }
  EXPECT_GT(ran, 0) << "the corpus folder is empty";
}

TEST(FuzzCorpus, EveryLayoutWithArbitraryRecordsPassesTheCheck) {
  for (uint8_t layout = 0; layout < 28; ++layout) {
    std::vector<uint8_t> in = {layout};
    for (int i = 0; i < 12; ++i) in.push_back(static_cast<uint8_t>(i * 7));
    in.push_back(qm::fuzz::kEndOfKeys);
    for (int i = 0; i < 600; ++i)
      in.push_back(static_cast<uint8_t>((i * 37 + layout) % 256));
    SCOPED_TRACE(static_cast<int>(layout));
    EXPECT_EQ(run(in), "");
  }
}

// Edits of every kind, then a confirmed save: each layout's save is written
// and passes the check.
TEST(FuzzCorpus, ConfirmedSavesOfEveryEditPassTheCheck) {
  const std::vector<uint16_t> keys = {
      key::Enter,    key::Digit[4], key::Digit[2], key::Digit[0], key::Enter,
      key::Right,    key::Enter,    key::Digit[9], key::Enter,    key::Right,
      key::Right,    key::Right,    key::Right,    key::Right,    key::Enter,
      key::Digit[1], key::Enter,    key::Right,    key::Enter,    key::Digit[1],
      key::Enter,    key::P,        key::Enter,    key::Digit[6], key::Digit[5],
      key::Digit[5], key::Digit[3], key::Digit[5], key::Enter,    key::P,
      key::Q,        key::y,        key::y};
  for (uint8_t layout = 0; layout < 28; ++layout) {
    SCOPED_TRACE(static_cast<int>(layout));
    bool changed = false;
    EXPECT_EQ(run(input(layout, keys), &changed), "");
    EXPECT_TRUE(changed);
  }
}

TEST(FuzzCorpus, DeclinedAndConfirmedSavesPassTheCheck) {
  const std::vector<uint16_t> edit = {key::Enter, key::Digit[7], key::Enter};
  std::vector<uint16_t> declined = edit, confirmed = edit;
  declined.insert(declined.end(), {key::Q, key::y, key::n});
  confirmed.insert(confirmed.end(), {key::Q, key::y, key::y});
  bool changed = true;
  EXPECT_EQ(run(input(0, declined), &changed), "");
  EXPECT_FALSE(changed);
  EXPECT_EQ(run(input(0, confirmed), &changed), "");
  EXPECT_TRUE(changed);
}

// A confirmed save is the dialogs' answers in order: y to "Quit?", then y to
// "Save changes?". Keys the dialogs ignore do not count, nor does a y typed
// on the roster after declining to quit.
TEST(FuzzCorpus, AConfirmedSaveIsTheDialogsAnswersInOrder) {
  const std::vector<uint16_t> edit = {key::Enter, key::Digit[7], key::Enter};
  struct Case {
    std::vector<uint16_t> quit;
    bool confirmed;
  };
  const Case cases[] = {
      {{key::Q, key::y, key::y}, true},
      {{key::Q, key::Escape, key::Y, key::Enter, key::y}, true},
      {{key::Q, key::n, key::y, key::y, key::Q, key::y, key::n}, false},
      {{key::Q, key::y, key::n}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> keys = edit;
    keys.insert(keys.end(), c.quit.begin(), c.quit.end());
    const std::vector<uint8_t> in = input(0, keys);
    bool changed = false, confirmed = false;
    EXPECT_EQ(qm::fuzz::runOne(in.data(), in.size(), &changed, &confirmed), "");
    EXPECT_EQ(confirmed, c.confirmed);
    EXPECT_EQ(changed, c.confirmed);
  }
}

// The check itself: a table of saves as a faulty program could leave them,
// each of which it must refuse, and the edits it must let through.
TEST(FuzzCheck, RefusesEveryChangeTheKeysDoNotAllow) {
  qm::build::SaveSpec recipe;
  recipe.noise = false;
  recipe.units = qm::build::sampleUnits(3, 0);
  // Unit 1's values differ from every value the table writes.
  recipe.units[1].x = 3;
  recipe.units[1].y = 4;
  recipe.units[1].fuel = 40;
  recipe.units[1].strength = 10;
  recipe.units[1].moves = 3;
  recipe.units[1].kills = 0;
  recipe.units[1].side1 = 0;
  recipe.units[1].experience = 250;
  recipe.units[1].name = "Pz IV Ausf F";
  const std::vector<uint8_t> original = qm::build::buildSave(recipe);
  const qm::KnownLayout& layout = qm::kKnownLayouts[0];
  const auto unit = static_cast<uint16_t>(qm::build::recordOffset(0, 1));
  const std::vector<uint16_t> units = {
      static_cast<uint16_t>(qm::build::recordOffset(0, 0)), unit,
      static_cast<uint16_t>(qm::build::recordOffset(0, 2))};
  const int unaccepted = qm::build::recordOffset(0, 5);

  struct Case {
    const char* what;
    int offset;  // -1: the change is to the length
    uint8_t value;
    bool saved;
    bool allowed;
  };
  using namespace qm::field;
  const Case cases[] = {
      {"fuel, saved", unit + Fuel, 0, true, true},
      {"strength, saved", unit + Strength, 255, true, true},
      {"moves, saved", unit + Moves, 77, true, true},
      {"x at the map's edge", unit + X, static_cast<uint8_t>(layout.maxHexX),
       true, true},
      {"y at 0", unit + Y, 0, true, true},
      {"experience 9xx", unit + ExperienceHigh, 9, true, true},
      {"axis prestige high byte", layout.prestigeOffset + 1, 0xFF, true, true},
      {"allied prestige low byte", layout.prestigeOffset + 2, 0x12, true, true},
      {"fuel without a confirmed save", unit + Fuel, 0, false, false},
      {"the first label byte", 1, 'Z', true, false},
      {"a unit's name", unit + Name + 2, 'Z', true, false},
      {"a unit's kills", unit + Kills, 99, true, false},
      {"a unit's side", unit + Side1, 3, true, false},
      {"x one past the map", unit + X, static_cast<uint8_t>(layout.maxHexX + 1),
       true, false},
      {"y one past the map", unit + Y, static_cast<uint8_t>(layout.maxHexY + 1),
       true, false},
      {"x below the map", unit + X, static_cast<uint8_t>(layout.minHexX - 1),
       true, false},
      {"experience hundreds 10", unit + ExperienceHigh, 10, true, false},
      {"experience remainder 100", unit + ExperienceLow, 100, true, false},
      {"a record the scan did not accept", unaccepted + Fuel, 1, true, false},
      {"the byte after the prestige", layout.prestigeOffset + 4, 1, true,
       false},
      {"the last byte", static_cast<int>(original.size()) - 1, 0x5A, true,
       false},
      {"the length", -1, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> after = original;
    if (c.offset < 0) {
      after.push_back(0);
    } else {
      after[static_cast<size_t>(c.offset)] = c.value;
    }
    ASSERT_NE(after, original);
    const std::string verdict =
        qm::fuzz::checkSave(original, after, c.saved, units);
    if (c.allowed)
      EXPECT_EQ(verdict, "");
    else
      EXPECT_NE(verdict, "");
  }
  // An unchanged save passes whatever the keys were.
  EXPECT_EQ(qm::fuzz::checkSave(original, original, false, units), "");
  // A unit table entry that is no record of the unit region is a fault too.
  std::vector<uint8_t> edited = original;
  edited[unit + Fuel] ^= 1;
  EXPECT_NE(qm::fuzz::checkSave(original, edited, true,
                                {static_cast<uint16_t>(unit + 1)}),
            "");
}
