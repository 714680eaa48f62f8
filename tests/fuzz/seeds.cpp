// Writes the fuzzer's seed inputs into a folder: for every known layout, a
// short key script over a builder-made unit region (some with a faulty
// record), and two whole saves.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "savebuilder.h"

using namespace qm::build;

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
  for (int layout = 0; layout < 28; ++layout) {
    SaveSpec recipe;
    recipe.layout = layout;
    recipe.units = sampleUnits(14, layout, static_cast<uint32_t>(layout));
    if (layout % 3 == 0) recipe.flaws = {{9, Flaw::XTooLarge}};
    if (layout % 7 == 1) recipe.pbem = 1;
    const std::vector<uint8_t> save = buildSave(recipe);
    // Keys (as indexes into the target's key table): Down, Right, Enter,
    // 5, Enter, PageDown, End, P, Enter, 9, Enter, P, Q, y.
    std::vector<uint8_t> input = {static_cast<uint8_t>(layout),
                                  14,
                                  1,
                                  3,
                                  8,
                                  13,
                                  8,
                                  5,
                                  7,
                                  10,
                                  8,
                                  14,
                                  8,
                                  10,
                                  16,
                                  18};
    const int from = qm::kKnownLayouts[layout].minUnitOffset;
    input.insert(input.end(), save.begin() + from,
                 save.begin() + from + 16 * qm::kRecordSize);
    write("layout" + std::to_string(layout), input);
  }
  for (int layout : {0, 17}) {
    SaveSpec recipe;
    recipe.layout = layout;
    recipe.units = sampleUnits(30, layout);
    std::vector<uint8_t> input = {255};
    const std::vector<uint8_t> save = buildSave(recipe);
    input.insert(input.end(), save.begin(), save.end());
    write("whole" + std::to_string(layout), input);
  }
  return 0;
}
