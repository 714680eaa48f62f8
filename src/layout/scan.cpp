// The unit scan, the record reader and the play-by-e-mail refusal.
#include <cstdio>

#include "driver/editor.h"
#include "layout/fields.h"

namespace qm {

void Editor::GetOffsets() {
  ScanUnits();
  MakeReportCode();
  if (NumberOfUnits < 1) RefuseFormat();
  if (OffsetError != 0) {
    chirp();
    con.delay(50);
    chirp();
    con.delay(50);
    chirp();
  }
  ReadPbemAndPrestige();
}

// The flag, then the prestige, as the scan reads them; CurrentOffset is left
// at PrestigeOffset.
void Editor::ReadPbemAndPrestige() {
  ReadPbemFlag();
  CurrentOffset = PrestigeOffset;
  ReadPrestige();
}

// The report code: the layout's number, the offset before the faulty record
// and the program's version, in hexadecimal, hexadecimal and decimal.
void Editor::MakeReportCode() {
  ReportCode.clear();
  if (OffsetError == 0) return;
  char code[32];
  std::snprintf(code, sizeof code, "KV%X-%X-%i", Scenario, OffsetError,
                Version);
  ReportCode = code;
}

void Editor::ReadSave() {
  FileMatch = 0;
  if (SlotLength > kLongestSave) return;
  FileLength = static_cast<uint16_t>(SlotLength);
  FindLayout();
  if (FileMatch == 0) return;
  ScanUnits();
  MakeReportCode();
  ReadPbemAndPrestige();
}

namespace {

// What the scan reads of an occupied record, in file order: the first
// kNameBytesRead bytes of the name (of which the first kNameBytesTested are
// tested), then x, y and the hundreds of experience, skipping the bytes
// between them with relative seeks.
constexpr int kNameBytesTested = 5;
constexpr int kNameBytesRead = 7;
static_assert(kNameBytesRead < field::X && field::X < field::Y &&
              field::Y < field::ExperienceHigh);

// Why a record is faulty:
// - the first five bytes of an occupied record are the start of the unit's
//   name, characters from the space (32) to the letter z (122); a zero
//   among them is a name shorter than five characters;
constexpr uint16_t kLowestNameByte = 32;
constexpr uint16_t kHighestNameByte = 122;
// - a position beyond the map's largest x or y is on no hex of the map;
//   255, the byte's largest value, passes in every layout;
constexpr uint16_t kAnyPosition = 255;
// - experience is at most 999, so its hundreds at most 9;
constexpr uint16_t kMostHundreds = Editor::MaximumAllowedExperience / 100;
// - an empty record is zero from its first byte through its side bytes.
constexpr int kEmptyZeroBytes = 31;

}  // namespace

// The walk over the unit region: fills Unit and NumberOfUnits with the
// occupied records before the first faulty one, and sets OffsetError when
// there is a faulty one. Draws nothing and refuses nothing. CountUnits is
// not a count: it holds each byte tested.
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
      for (int i = 0; i < kNameBytesTested; ++i) {
        CountUnits = tempfile->get();
        if (CountUnits < kLowestNameByte || CountUnits > kHighestNameByte)
          faulty();
      }
      for (int i = kNameBytesTested; i < kNameBytesRead; ++i)
        tempfile->get();  // read, not tested
      tempfile->seek(field::X - kNameBytesRead, SEEK_CUR);
      CountUnits = tempfile->get();
      if (CountUnits > MaxHexX && CountUnits != kAnyPosition) faulty();
      tempfile->seek(field::Y - (field::X + 1), SEEK_CUR);
      CountUnits = tempfile->get();
      if (CountUnits > MaxHexY && CountUnits != kAnyPosition) faulty();
      tempfile->seek(field::ExperienceHigh - (field::Y + 1), SEEK_CUR);
      CountUnits = tempfile->get();
      if (CountUnits > kMostHundreds) faulty();
    }
    tempfile->seek(CurrentOffset);
    if (tempfile->get() == 0) {
      for (int16_t jindex = 0; jindex < kEmptyZeroBytes; ++jindex)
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

// The record at CurrentOffset into the record variables: one read of its
// first kRecordRead bytes, the fields then taken from them, each value field
// as its row of kRecordFields says.
void Editor::ReadFilestream() {
  uint8_t record[kRecordRead];
  tempfile->seek(CurrentOffset);
  tempfile->get(record, sizeof record);
  for (int i = 0; i < field::NameLength; ++i)
    unit[i] = static_cast<char>(record[field::Name + i]);
  for (const RecordField& f : kRecordFields)
    f.member.set(*this, readField(f, record));
  side1 = record[field::Side1];
  side2 = record[field::Side2];
  ExperienceLow = record[field::ExperienceLow];
  ExperienceHigh = record[field::ExperienceHigh];
  kills = record[field::Kills];
}

void Editor::VerifyPbemStatus() {
  if (PBEM != 1) return;
  ShowPbemRefusal();
  LeaveRefusal();
}

}  // namespace qm
