// The unit scan, the record reader and the play-by-e-mail refusal.
#include "driver/editor.h"
#include "layout/layout.h"

namespace qm {

void Editor::GetOffsets() {
  ScanUnits();
  if (NumberOfUnits < 1) RefuseFormat();
  if (OffsetError != 0) {
    chirp();
    con.delay(50);
    chirp();
    con.delay(50);
    chirp();
  }
  ReadPbemFlag();
  CurrentOffset = PrestigeOffset;
  ReadPrestige();
}

// The walk over the unit region: fills Unit and NumberOfUnits with the
// occupied records before the first faulty one, and sets OffsetError when
// there is a faulty one. Draws nothing and refuses nothing.
void Editor::ScanUnits() {
  uint16_t Test = 0;
  MaxUnits = static_cast<int16_t>(
      static_cast<uint16_t>(MaxUnitOffset - MinUnitOffset) / kRecordSize);
  CurrentOffset = MinUnitOffset;
  for (index = 0; index < MaxUnits; ++index) {
    tempfile->seek(CurrentOffset);
    Test = tempfile->get();
    const auto faulty = [&] {
      OffsetError = static_cast<uint16_t>(CurrentOffset - 1);
    };
    if (Test != 0) {
      tempfile->seek(CurrentOffset);
      for (int i = 0; i < 5; ++i) {
        CountUnits = tempfile->get();
        if (CountUnits < 32 || CountUnits > 122) faulty();
      }
      tempfile->get();  // bytes 5 and 6 are not tested
      tempfile->get();
      tempfile->seek(20, SEEK_CUR);
      CountUnits = tempfile->get();
      if (CountUnits > MaxHexX && CountUnits != 255) faulty();
      tempfile->seek(1, SEEK_CUR);
      CountUnits = tempfile->get();
      if (CountUnits > MaxHexY && CountUnits != 255) faulty();
      tempfile->seek(10, SEEK_CUR);
      CountUnits = tempfile->get();
      if (CountUnits > 9) faulty();
    }
    tempfile->seek(CurrentOffset);
    if (tempfile->get() == 0) {
      for (int16_t jindex = 0; jindex < 31; ++jindex)
        if (tempfile->get() != 0) faulty();
    }
    if (OffsetError != 0) break;
    if (Test != 0) {
      ++NumberOfUnits;
      ++index2;
      Unit[index2] = CurrentOffset;
    }
    CurrentOffset = static_cast<uint16_t>(CurrentOffset + kRecordSize);
  }
}

// The play-by-e-mail flag, as the working copy holds it at PasswordOffset.
void Editor::ReadPbemFlag() {
  CurrentOffset = PasswordOffset;
  tempfile->seek(CurrentOffset);
  PBEM = tempfile->get();
}

// Both sides' prestige, as the working copy holds them at PrestigeOffset.
void Editor::ReadPrestige() {
  tempfile->seek(PrestigeOffset);
  PrestigeAxisLow = tempfile->get();
  PrestigeAxisHigh = tempfile->get();
  PrestigeAlliedLow = tempfile->get();
  PrestigeAlliedHigh = tempfile->get();
  PrestigeAxis =
      static_cast<uint16_t>(PrestigeAxisHigh * 256 + PrestigeAxisLow);
  PrestigeAllied =
      static_cast<uint16_t>(PrestigeAlliedHigh * 256 + PrestigeAlliedLow);
}

void Editor::ReadFilestream() {
  // One read of the record's first 44 bytes (the last field is the kills
  // byte at 43); the fields are then taken from it.
  uint8_t record[field::Kills + 1];
  tempfile->seek(CurrentOffset);
  tempfile->get(record, sizeof record);
  for (int i = 0; i < field::NameLength; ++i)
    unit[i] = static_cast<char>(record[field::Name + i]);
  xpos = record[field::X];
  ypos = record[field::Y];
  strength = record[field::Strength];
  side1 = record[field::Side1];
  side2 = record[field::Side2];
  fuel = record[field::Fuel];
  ammo = record[field::Ammo];
  entrenchment = record[field::Entrenchment];
  ExperienceLow = record[field::ExperienceLow];
  ExperienceHigh = record[field::ExperienceHigh];
  Experience = static_cast<uint16_t>(ExperienceHigh * 100 + ExperienceLow);
  movement = record[field::Moves];
  kills = record[field::Kills];
}

void Editor::VerifyPbemStatus() {
  if (PBEM != 1) return;
  ShowPbemRefusal();
  LeaveRefusal();
}

}  // namespace qm
