/*
 * Composes a saved game as a byte vector, with offsets taken from one row of kKnownLayouts.
 * buildSave fills the uninterpreted regions from a seeded generator, then writes labels, units,
 * flaws and last the prestige block and the flag. Later steps overwrite earlier ones, so flaws
 * have to come after the units they spoil. sampleUnits makes units for such a recipe, with
 * coordinates fitted to the same layout row.
 */
#include "savebuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace qm::build {

int recordOffset(int layout, int record) {
  return kKnownLayouts[layout].minUnitOffset + kRecordSize * record;
}

// The -1 for an unknown scenario is not a row, so test for it before using the result as a layout.
int layoutOfScenario(int scenario) {
  for (int i = 0; i < 28; ++i)
    if (kKnownLayouts[i].scenario == scenario) return i;
  return -1;
}

namespace {

void putUnit(std::vector<uint8_t>& save, int at, const UnitSpec& u) {
  // A short name is padded with zeros and a long one is cut; a name that fills the field has no
  // terminator.
  for (int i = 0; i < field::NameLength; ++i)
    save[at + i] = i < static_cast<int>(u.name.size())
                       ? static_cast<uint8_t>(u.name[i])
                       : 0;
  save[at + field::X] = u.x;
  save[at + field::Y] = u.y;
  save[at + field::Strength] = u.strength;
  save[at + field::Side1] = u.side1;
  save[at + field::Side2] = u.side2;
  save[at + field::Fuel] = u.fuel;
  save[at + field::Ammo] = u.ammo;
  save[at + field::Entrenchment] = u.entrenchment;
  // An experience of 345 is stored as 45 here and 3 in the high byte.
  save[at + field::ExperienceLow] = static_cast<uint8_t>(u.experience % 100);
  save[at + field::ExperienceHigh] = static_cast<uint8_t>(u.experience / 100);
  save[at + field::Moves] = u.moves;
  save[at + field::Kills] = u.kills;
}

// Offsets of a record that the editor never interprets.
constexpr int kLooseInRecord[] = {20, 21, 22, 23, 24, 25, 26, 28, 30,
                                  34, 38, 42, 44, 45, 46, 47, 48};

}  // namespace

std::vector<uint8_t> buildSave(const SaveSpec& recipe) {
  const KnownLayout& l = kKnownLayouts[recipe.layout];
  std::vector<uint8_t> save(l.fileLength, 0);
  std::mt19937 random(recipe.seed);
  auto noise = [&]() -> uint8_t {
    // Each call takes one draw, so the order of the loops below decides which byte gets which
    // value; reordering them changes the save a seed gives.
    return recipe.noise ? static_cast<uint8_t>(random() & 0xFF) : 0;
  };
  const int unitEnd = l.minUnitOffset + 399 * kRecordSize;

  // Uninterpreted regions: byte 0, the stretch after the labels, the gap after
  // the unit records, the bytes around the prestige block and the flag.
  save[0] = noise();
  for (int i = 32; i < l.minUnitOffset; ++i) save[i] = noise();
  for (int i = unitEnd; i < l.prestigeOffset; ++i) save[i] = noise();
  for (int i = l.prestigeOffset + 4; i < l.passwordOffset; ++i)
    save[i] = noise();
  for (int i = l.passwordOffset + 1; i < l.fileLength; ++i) save[i] = noise();
  // Empty records may hold anything in bytes 32 to 48.
  for (int r = 0; r < 399; ++r)
    for (int i = 32; i < kRecordSize; ++i)
      save[recordOffset(recipe.layout, r) + i] = noise();

  for (int i = 0; i < kLabel1Length; ++i)
    save[kLabel1Offset + i] = i < static_cast<int>(recipe.label1.size())
                                  ? static_cast<uint8_t>(recipe.label1[i])
                                  : 0;
  for (int i = 0; i < kLabel2Length; ++i)
    save[kLabel2Offset + i] = i < static_cast<int>(recipe.label2.size())
                                  ? static_cast<uint8_t>(recipe.label2[i])
                                  : 0;

  // When two units name the same record, the fields of the later one replace those of the earlier.
  for (const UnitSpec& u : recipe.units) {
    if (u.record < 0 || u.record >= 399) throw std::out_of_range("record");
    int at = recordOffset(recipe.layout, u.record);
    // Drawn after the region noise, so appending a unit to the recipe changes random bytes in its
    // own record only.
    for (int i : kLooseInRecord) save[at + i] = noise();
    putUnit(save, at, u);
  }

  for (const FlawSpec& f : recipe.flaws) {
    int at = recordOffset(recipe.layout, f.record);
    switch (f.flaw) {
      case Flaw::BadFirstByte:
        save[at] = 5;
        break;
      case Flaw::BadNameChar:
        save[at + 2] = 123;
        break;
      case Flaw::ShortName:
        // Bytes 0 and 1 stay and the tail is left: "Pz IV Ausf F" becomes "Pz", three zeros, then
        // " Ausf F".
        save[at + 2] = 0;
        save[at + 3] = 0;
        save[at + 4] = 0;
        break;
      case Flaw::XTooLarge:
        save[at + field::X] = static_cast<uint8_t>(l.maxHexX + 1);
        break;
      case Flaw::YTooLarge:
        save[at + field::Y] = static_cast<uint8_t>(l.maxHexY + 1);
        break;
      case Flaw::ExperienceHundreds:
        save[at + field::ExperienceHigh] = 10;
        break;
      case Flaw::DirtyEmptyRecord:
        // Wipes a unit placed here earlier, then sets one stray byte; bytes from 32 on keep what
        // they held.
        for (int i = 0; i < 32; ++i) save[at + i] = 0;
        save[at + 17] = 1;
        break;
    }
  }

  // Both prestige values are stored low byte first: 500 (0x01F4) becomes F4 01.
  save[l.prestigeOffset] = static_cast<uint8_t>(recipe.axisPrestige & 0xFF);
  save[l.prestigeOffset + 1] = static_cast<uint8_t>(recipe.axisPrestige >> 8);
  save[l.prestigeOffset + 2] =
      static_cast<uint8_t>(recipe.alliedPrestige & 0xFF);
  save[l.prestigeOffset + 3] = static_cast<uint8_t>(recipe.alliedPrestige >> 8);
  save[l.passwordOffset] = recipe.pbem;
  return save;
}

// The values come from one generator in a fixed order, so with the same seed and layout a smaller
// count gives the first units of a larger one. A new draw inside the loop would shift the values
// after it.
std::vector<UnitSpec> sampleUnits(int count, int layout, uint32_t seed) {
  static const char* const kNames[] = {
      "Pz IV Ausf F", "Pz IIIJ",       "StuG IIIG",       "Tiger I",
      "Panther D",    "Wehrmacht Inf", "FlaK 36 88mm",    "Bf 109E",
      "Ju 87B Stuka", "Pioneer 43",    "Opel Blitz",      "SdKfz 251/1",
      "Marder II",    "Hummel",        "Nashorn",         "Brummbar",
      "Elefant",      "Wespe",         "Fallschirmjager", "Gebirgsjager 43"};
  const KnownLayout& l = kKnownLayouts[layout];
  std::mt19937 random(seed);
  std::vector<UnitSpec> units;
  for (int i = 0; i < count; ++i) {
    UnitSpec u;
    u.record = i;
    u.name = kNames[i % 20];
    // x runs from 1 to maxHexX, while y on the next line may also be 0.
    u.x = static_cast<uint8_t>(1 + random() % l.maxHexX);
    u.y = static_cast<uint8_t>(random() % (l.maxHexY + 1));
    u.strength = static_cast<uint8_t>(1 + random() % 15);
    u.fuel = static_cast<uint8_t>(random() % 100);
    u.ammo = static_cast<uint8_t>(random() % 16);
    u.entrenchment = static_cast<uint8_t>(random() % 6);
    u.moves = static_cast<uint8_t>(random() % 10);
    u.experience = static_cast<int>(random() % 600);
    u.kills = static_cast<uint8_t>(random() % 20);
    u.side1 = static_cast<uint8_t>(random() % 2);
    u.side2 = static_cast<uint8_t>(random() % 2);
    units.push_back(u);
  }
  return units;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps, because a stream that failed to open stays failed through the
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qm::build
