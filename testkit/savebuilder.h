// Builds saved games of the known layouts, byte by byte, for the tests and
// the demo folder: labels, unit records with every field, prestige, the
// play-by-e-mail flag, records made faulty on purpose, and seeded random
// bytes in every region the editor does not interpret.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/fields.h"

namespace qm::build {

struct UnitSpec {
  int record = 0;  // record number in the unit region, 0 to 398
  std::string name = "Pz IV Ausf F";  // raw bytes, at most 20 are stored
  uint8_t x = 1, y = 1, strength = 10, side1 = 0, side2 = 0;
  uint8_t fuel = 40, ammo = 8, entrenchment = 0, moves = 3, kills = 0;
  int experience = 0;  // stored as experience % 100 and experience / 100
};

// The ways a record can be faulty.
enum class Flaw {
  BadFirstByte,        // occupied record whose byte 0 is 5
  BadNameChar,         // a byte above 122 among bytes 1 to 4
  ShortName,           // a name of two characters
  XTooLarge,           // x one past the layout's largest
  YTooLarge,           // y one past the layout's largest
  ExperienceHundreds,  // byte 40 is 10
  DirtyEmptyRecord,    // an empty record with a non-zero byte among 1 to 31
};

struct FlawSpec {
  int record;
  Flaw flaw;
};

struct SaveSpec {
  int layout = 0;  // row of kKnownLayouts, 0 to 27
  std::string label1 = "Poland";
  std::string label2 = "Campaign";
  std::vector<UnitSpec> units;
  std::vector<FlawSpec> flaws;
  uint16_t axisPrestige = 500;
  uint16_t alliedPrestige = 300;
  uint8_t pbem = 0;
  uint32_t seed = 1;  // for the uninterpreted bytes
  bool noise = true;  // false: uninterpreted bytes are zero
};

std::vector<uint8_t> buildSave(const SaveSpec& recipe);

// The file offset of record `record` in a save of layout row `layout`.
int recordOffset(int layout, int record);
// The row of kKnownLayouts with this scenario number, or -1.
int layoutOfScenario(int scenario);

// `count` units in records 0, 1, 2, ... with varied, valid values.
std::vector<UnitSpec> sampleUnits(int count, int layout, uint32_t seed = 7);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace qm::build
