// Writes the fuzzer's seed inputs into a folder: for every known layout, a
// key script that edits values and prestige and then saves (or declines to)
// over a builder-made unit region (some with a faulty record), and two whole
// saves with keys that edit and save.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "savebuilder.h"
#include "target.h"

using namespace qm::build;
namespace key = qm::key;

namespace {

std::vector<uint8_t> script(uint8_t first, const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> input = {first};
  for (uint16_t k : keys) input.push_back(qm::fuzz::keyIndex(k));
  input.push_back(qm::fuzz::kEndOfKeys);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0755);
  auto write = [&](const std::string& name, const std::vector<uint8_t>& b) {
    writeFile(dir + "/" + name, b);
  };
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
