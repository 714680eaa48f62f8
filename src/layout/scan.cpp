// The unit scan, the record reader and the play-by-e-mail refusal, on the
// working copy: save/facts.h's readers, fed from tempfile byte by byte as
// they ask, their results copied into the Editor's variables.
#include <cstdio>

#include "driver/editor.h"
#include "layout/editorfields.h"
#include "save/facts.h"

namespace qm {
namespace {

// The working copy as the readers' source: every seek and read is the
// stream's own.
class WorkingCopy final : public ByteSource {
 public:
  explicit WorkingCopy(Stream& stream) : stream_(stream) {}
  void seek(uint16_t offset) override { stream_.seek(offset); }
  void skip(int count) override { stream_.seek(count, SEEK_CUR); }
  uint8_t next() override { return stream_.get(); }

 private:
  Stream& stream_;
};

}  // namespace

// The scan (scanUnits) into MaxUnits, Unit, NumberOfUnits and OffsetError,
// its report code, the refusal of a save without a unit and the warning of
// a faulty record; then the flag and the prestige. CurrentOffset is left at
// PrestigeOffset.
void Editor::GetOffsets() {
  WorkingCopy workingCopy(*tempfile);
  const KnownLayout layout = layoutOf(*this);
  const UnitScan scan = scanUnits(workingCopy, layout);
  MaxUnits = scan.maxUnits;
  index = scan.examined;
  CurrentOffset = scan.endedAt;
  CountUnits = scan.lastTested;
  for (uint16_t record : scan.units) {
    ++NumberOfUnits;
    ++index2;
    Unit[index2] = record;
  }
  if (scan.offsetError != 0) OffsetError = scan.offsetError;
  ReportCode = reportCode(Scenario, OffsetError, Version);
  if (NumberOfUnits < 1) RefuseFormat();
  if (OffsetError != 0) {
    chirp();
    con.delay(50);
    chirp();
    con.delay(50);
    chirp();
  }
  CurrentOffset = PasswordOffset;
  PBEM = readPbemFlag(workingCopy, layout);
  CurrentOffset = PrestigeOffset;
  ReadPrestige();
}

// Both sides' prestige, as the working copy holds them at PrestigeOffset.
void Editor::ReadPrestige() {
  WorkingCopy workingCopy(*tempfile);
  const Prestige p = readPrestige(workingCopy, PrestigeOffset);
  PrestigeAxisLow = p.axisLow;
  PrestigeAxisHigh = p.axisHigh;
  PrestigeAlliedLow = p.alliedLow;
  PrestigeAlliedHigh = p.alliedHigh;
  PrestigeAxis = p.axis();
  PrestigeAllied = p.allied();
}

// The record at CurrentOffset into the record variables: one read of its
// first kRecordRead bytes, the fields then taken from them (recordOf), each
// value field into its variable of kEditorFields.
void Editor::ReadFilestream() {
  uint8_t bytes[kRecordRead];
  tempfile->seek(CurrentOffset);
  tempfile->get(bytes, sizeof bytes);
  const UnitRecord record = recordOf(bytes);
  for (int i = 0; i < field::NameLength; ++i)
    unit[i] = static_cast<char>(record.name[static_cast<size_t>(i)]);
  for (const RecordField& f : kRecordFields)
    setValue(*this, f, record.value(f));
  side1 = record.side1;
  side2 = record.side2;
  ExperienceLow = record.experienceLow;
  ExperienceHigh = record.experienceHigh;
  kills = record.kills;
}

void Editor::VerifyPbemStatus() {
  if (PBEM != 1) return;
  ShowPbemRefusal();
  LeaveRefusal();
}

}  // namespace qm
