// What the editor knows of a saved game's bytes: the known layouts, keyed by
// file length, and the offsets inside a unit record.
#pragma once

#include <cstdint>

namespace qm {

struct KnownLayout {
  uint16_t fileLength;
  int16_t scenario;
  uint16_t minUnitOffset;
  uint16_t maxUnitOffset;
  uint16_t prestigeOffset;
  uint16_t passwordOffset;
  int16_t maxHexX;
  int16_t minHexX;
  int16_t maxHexY;
  int16_t minHexY;
};

// The "internal database", in the order the rows are tested.
inline constexpr KnownLayout kKnownLayouts[28] = {
    {25354, 1, 1349, 20948, 21603, 21643, 16, 1, 15, 0},
    {25714, 2, 1709, 21308, 21963, 22003, 19, 1, 16, 0},
    {31954, 3, 7949, 27548, 28203, 28243, 36, 1, 50, 0},
    {29194, 4, 5189, 24788, 25443, 25483, 46, 1, 25, 0},
    {33610, 5, 9605, 29204, 29859, 29899, 47, 1, 46, 0},
    {32662, 6, 8657, 28256, 28911, 28951, 45, 1, 43, 0},
    {35794, 7, 11789, 31388, 32043, 32083, 67, 1, 40, 0},
    {33310, 8, 9305, 28904, 29559, 29599, 67, 1, 31, 0},
    {35434, 10, 11429, 31028, 31683, 31723, 52, 1, 51, 0},
    {26794, 12, 2789, 22388, 23043, 23083, 34, 1, 17, 0},
    {32258, 13, 8253, 27852, 28507, 28547, 51, 1, 36, 0},
    {31418, 14, 7413, 27012, 27667, 27707, 42, 1, 40, 0},
    {37306, 15, 13301, 32900, 33555, 33595, 61, 1, 50, 0},
    {31342, 16, 7337, 26936, 27591, 27631, 33, 1, 49, 0},
    {32010, 17, 8005, 27604, 28259, 28299, 59, 1, 30, 0},
    {34462, 18, 10457, 30056, 30711, 30751, 55, 1, 43, 0},
    {27982, 19, 3977, 23576, 24231, 24271, 43, 1, 19, 0},
    {38346, 20, 14341, 33940, 34595, 34635, 66, 1, 51, 0},
    {37722, 21, 13717, 33316, 33971, 34011, 63, 1, 50, 0},
    {36266, 22, 12261, 31860, 32515, 32555, 56, 1, 51, 0},
    {29482, 23, 5477, 25076, 25731, 25771, 58, 1, 21, 0},
    {33946, 24, 9941, 29540, 30195, 30235, 56, 1, 41, 0},
    {35426, 25, 11421, 31020, 31675, 31715, 59, 1, 44, 0},
    {26906, 26, 2901, 22500, 23155, 23195, 24, 1, 25, 0},
    {35018, 29, 11013, 30612, 31267, 31307, 50, 1, 51, 0},
    {28738, 30, 4733, 24332, 24987, 25027, 25, 1, 40, 0},
    {31258, 33, 7253, 26852, 27507, 27547, 40, 1, 41, 0},
    {33038, 36, 9033, 28632, 29287, 29327, 45, 1, 45, 0},
};

// A unit record, and the offsets of the bytes that hold no value the editors
// change, from the record's first byte. The value fields (experience,
// strength, fuel, ammunition, entrenchment, moves, x, y) are the rows of
// kRecordFields (save/fields.h).
constexpr int kRecordSize = 49;
namespace field {
constexpr int Name = 0;  // 20 bytes
constexpr int NameLength = 20;
constexpr int Side1 = 32;
constexpr int Side2 = 33;
constexpr int Kills = 43;
}  // namespace field
// The record reader reads the record's first 44 bytes: the last field it
// reads is the kills byte.
constexpr int kRecordRead = field::Kills + 1;

// Every known layout is shorter than 65,536 bytes: a longer file is no known
// layout, whatever its length modulo 65,536.
constexpr long kLongestSave = 0xFFFF;

// The prestige block at the layout's prestigeOffset: each side's prestige
// in two bytes, low byte first, Axis first, then Allied.
namespace prestige {
constexpr int Axis = 0;
constexpr int Allied = 2;
// Each side's largest value, the prestige editor's limit
// (Editor::MaximumAllowedPrestige).
constexpr uint16_t Most = 65535;
}  // namespace prestige

// The label fields at the start of every save.
constexpr int kLabel1Offset = 1;
constexpr int kLabel1Length = 14;
constexpr int kLabel2Offset = 15;
constexpr int kLabel2Length = 17;

}  // namespace qm
