// Every input the fuzzer kept (tests/fuzz/corpus) runs again as an ordinary
// test through the fuzz target's check, together with a few inputs made here
// that reach a save, and inputs that show the check catches a wrong save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "save/fields.h"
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

// The model the check follows: for each key script, the save it must leave,
// worked out by hand from the builder's recipe (unit by unit, value by
// value), and whether the program ends saving.
TEST(FuzzCheck, TheModelWritesEachAcceptedValueWhereTheKeysPutIt) {
  using namespace qm;
  build::SaveSpec recipe;
  recipe.noise = false;
  recipe.units = build::sampleUnits(14, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::function<void(build::SaveSpec&)> change;
    bool ended, saving;
  };
  const auto d = [](int n) { return key::Digit[n]; };
  // Unit 1's strength typed as it is.
  std::vector<uint16_t> same = {key::Right, key::Enter};
  for (const char c : std::to_string(recipe.units[0].strength))
    same.push_back(d(c - '0'));
  same.push_back(key::Enter);
  const std::vector<uint16_t> save = {key::Q, key::y, key::y};
  auto with = [&](std::vector<uint16_t> k, const std::vector<uint16_t>& end) {
    k.insert(k.end(), end.begin(), end.end());
    return k;
  };
  const Case cases[] = {
      {"experience of unit 1",
       with({key::Enter, d(4), d(2), d(0), key::Enter}, save),
       [](build::SaveSpec& r) { r.units[0].experience = 420; }, true, true},
      {"strength of unit 3, after a backspace",
       with({key::Down, key::Down, key::Right, key::Enter, d(9), d(8),
             key::Backspace, d(7), key::Enter},
            save),
       [](build::SaveSpec& r) { r.units[2].strength = 97; }, true, true},
      {"a value out of bounds stays for correcting",
       with({key::Right, key::Enter, d(9), d(9), d(9), key::Enter,
             key::Backspace, key::Backspace, key::Enter},
            save),
       [](build::SaveSpec& r) { r.units[0].strength = 9; }, true, true},
      {"x through the wrap to the last column, then y",
       with({key::Left, key::Left, key::Enter, d(5), key::Enter, key::Right,
             key::Enter, d(6), key::Enter},
            save),
       [](build::SaveSpec& r) {
         r.units[0].x = 5;
         r.units[0].y = 6;
       },
       true, true},
      {"the last unit after a page down, then Home",
       with({key::PageDown, key::End, key::Enter, d(1), key::Enter, key::Home,
             key::Right, key::Right, key::Enter, d(2), key::Enter},
            save),
       [](build::SaveSpec& r) {
         r.units[13].experience = 1;
         r.units[0].fuel = 2;
       },
       true, true},
      {"unit 6 after a page down, up and down",
       with({key::Down, key::PageDown, key::PageUp, key::PageDown, key::Enter,
             d(3), key::Enter},
            save),
       // Page down from unit 2 on rows 1..10: the roster shows 5..14, the
       // cursor on its second row.
       [](build::SaveSpec& r) { r.units[5].experience = 3; }, true, true},
      {"prestige of both sides",
       with({key::P, key::Enter, d(7), key::Enter, key::Down, key::Enter, d(6),
             d(5), d(5), d(3), d(5), key::Enter, key::P},
            save),
       [](build::SaveSpec& r) {
         r.alliedPrestige = 7;
         r.axisPrestige = 65535;
       },
       true, true},
      {"quit from the prestige panel",
       {key::P, key::Enter, d(8), key::Enter, key::Q, key::n, key::Q, key::Y,
        key::Y},
       [](build::SaveSpec& r) { r.alliedPrestige = 8; },
       true,
       true},
      {"an edit left without digits, then quit",
       {key::Enter, key::Enter, key::Q, key::y},
       nullptr,
       true,
       false},
      {"declined",
       with({key::Enter, d(1), key::Enter}, {key::Q, key::y, key::n}), nullptr,
       true, false},
      {"still editing",
       {key::Enter, d(1), key::Enter, key::Q, key::n},
       nullptr,
       false,
       false},
      // A value written as the save holds it: the save-back writes nothing,
      // and the program ends at once.
      {"a save of the bytes it holds", with(same, {key::Q, key::y, key::y}),
       nullptr, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build::SaveSpec r = recipe;
    if (c.change) c.change(r);
    const qm::fuzz::Expected e = qm::fuzz::expectedRun(original, c.keys);
    EXPECT_EQ(e.ended, c.ended);
    EXPECT_EQ(e.saving, c.saving);
    EXPECT_EQ(qm::fuzz::checkSave(original, e.saved, build::buildSave(r)), "");
    // And the program follows the same keys (on the fuzz input's save of
    // three units) as the model does.
    EXPECT_EQ(run(input(0, c.keys)), "");
  }
}

// The check names any byte that differs from the save the keys make: a
// value written one wrong (stored XOR 1), the right value in the next
// unit's record, prestige changed though not edited, a byte past the
// values, the length.
TEST(FuzzCheck, RefusesEveryByteTheKeysDoNotMake) {
  using namespace qm;
  build::SaveSpec recipe;
  recipe.noise = false;
  recipe.units = build::sampleUnits(3, 0);
  const std::vector<uint8_t> original = build::buildSave(recipe);
  const std::vector<uint16_t> keys = {key::Right,    key::Right,    key::Enter,
                                      key::Digit[4], key::Digit[2], key::Enter,
                                      key::Q,        key::y,        key::y};
  const fuzz::Expected e = fuzz::expectedRun(original, keys);
  ASSERT_TRUE(e.saving);
  const auto unit = [](int n) {
    return static_cast<size_t>(build::recordOffset(0, n));
  };
  const size_t fuel = static_cast<size_t>(recordField("fuel").offset);
  ASSERT_EQ(e.saved[unit(0) + fuel], 42);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> fault;
    const char* named;
  };
  const Case cases[] = {
      {"XOR 1", [&](auto& b) { b[unit(0) + fuel] ^= 1; }, "unit 1's fuel"},
      {"the next unit",
       [&](auto& b) {
         b[unit(1) + fuel] = b[unit(0) + fuel];
         b[unit(0) + fuel] = original[unit(0) + fuel];
       },
       "unit 1's fuel"},
      {"prestige not edited",
       [&](auto& b) { b[kKnownLayouts[0].prestigeOffset + 1] ^= 0x10; },
       "the prestige"},
      {"a byte outside the values", [&](auto& b) { b[unit(2) + 5] ^= 1; },
       "unit 3's record, outside its values"},
      {"the first label byte", [&](auto& b) { b[1] = 'Z'; }, "byte 1"},
      {"the length", [&](auto& b) { b.push_back(0); }, "length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> after = e.saved;
    c.fault(after);
    const std::string verdict = fuzz::checkSave(original, e.saved, after);
    EXPECT_NE(verdict.find(c.named), std::string::npos) << verdict;
  }
  EXPECT_EQ(fuzz::checkSave(original, e.saved, e.saved), "");
}
