// What a save's bytes say, as values: the known layout of its length, the
// unit scan and its report code, the unit records, the prestige, the
// play-by-e-mail flag and the labels. Nothing here knows a console or the
// Editor: the full-screen editor's readers (layout/scan.cpp) run the same
// steps on its working copy, and the command line reads a save's bytes with
// readSave.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "save/fields.h"
#include "save/layout.h"

// The build gives the program's version (CMakeLists.txt: the project's).
#if !defined(QM_VERSION_MAJOR) || !defined(QM_VERSION_MINOR) || \
    !defined(QM_VERSION_PATCH)
#error "the build must give the program's version (QM_VERSION...)"
#endif

namespace qm {

// The third field of the report code: the version's digits, 103 for 1.0.3.
constexpr int16_t kReportVersion =
    QM_VERSION_MAJOR * 100 + QM_VERSION_MINOR * 10 + QM_VERSION_PATCH;

// Bytes offset .. offset + n - 1 of `bytes`; throws std::out_of_range when
// they are not all there.
template <typename Byte>
std::span<Byte> piece(std::span<Byte> bytes, size_t offset, size_t n) {
  if (offset > bytes.size() || n > bytes.size() - offset)
    throw std::out_of_range("bytes past the end of a save");
  return bytes.subspan(offset, n);
}

// Where the readers below take a save's bytes from, one at a time from a
// position, as the full-screen editor reads its working copy: an absolute
// seek, bytes passed over with a relative one. SpanSource reads bytes in
// memory; the editor's reads its working copy's stream.
class ByteSource {
 public:
  virtual void seek(uint16_t offset) = 0;  // to the byte at `offset`
  virtual void skip(int count) = 0;        // on (or back) from where it is
  virtual uint8_t next() = 0;  // the byte where it is; then the one after

 protected:
  ~ByteSource() = default;
};

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  void seek(uint16_t offset) override { at_ = offset; }
  void skip(int count) override {
    at_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(at_) + count);
  }
  // Throws std::out_of_range past the last byte (the readers never go
  // there in a save of its layout's length).
  uint8_t next() override { return piece(bytes_, at_++, 1)[0]; }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The row of kKnownLayouts for a file of this length, or nullptr.
const KnownLayout* findLayout(long length);

// The walk over the unit region of a save of `layout`: the occupied records
// before the first faulty one, and where that faulty one is.
struct UnitScan {
  int16_t maxUnits = 0;  // record slots in the unit region
  // The accepted units' record offsets, in file order.
  std::vector<uint16_t> units;
  // The offset of the byte before the first faulty record, or 0.
  uint16_t offsetError = 0;
  int16_t examined = 0;  // records walked over, the faulty one included
  uint16_t endedAt = 0;  // the record the walk ended on (or one past all)
  // The last byte of an occupied record tested (0 when none was).
  uint16_t lastTested = 0;
};
UnitScan scanUnits(ByteSource& save, const KnownLayout& layout);

// "KV<scenario>-<offsetError>-<version>" (hexadecimal, hexadecimal,
// decimal) when offsetError is not 0, else empty.
std::string reportCode(int16_t scenario, uint16_t offsetError,
                       int16_t version = kReportVersion);

// The play-by-e-mail flag byte; 1 is a play-by-e-mail save.
uint8_t readPbemFlag(ByteSource& save, const KnownLayout& layout);

// The prestige block at the layout's prestigeOffset.
struct Prestige {
  uint8_t axisLow = 0, axisHigh = 0, alliedLow = 0, alliedHigh = 0;
  uint16_t axis() const {
    return static_cast<uint16_t>(axisHigh * 256 + axisLow);
  }
  uint16_t allied() const {
    return static_cast<uint16_t>(alliedHigh * 256 + alliedLow);
  }
};
Prestige readPrestige(ByteSource& save, uint16_t prestigeOffset);

// A unit record's first kRecordRead bytes, read once, and what they hold.
struct UnitRecord {
  std::array<uint8_t, field::NameLength> name{};  // up to its first zero
  // One for each row of kRecordFields, in the table's order.
  std::array<uint16_t, kRecordFieldCount> values{};
  uint8_t side1 = 0, side2 = 0, kills = 0;
  uint8_t experienceLow = 0;   // experience modulo 100
  uint8_t experienceHigh = 0;  // its hundreds
  uint16_t value(const RecordField& f) const {
    return values[static_cast<size_t>(&f - kRecordFields)];
  }
  // The name's bytes before its first zero (all 20 when it has none).
  size_t nameLength() const;
};
UnitRecord recordOf(const uint8_t (&bytes)[kRecordRead]);
UnitRecord readRecord(std::span<const uint8_t> save, uint16_t offset);

// The label fields: bytes 1-14 and 15-31, zero where a short file ends.
struct SaveLabels {
  std::array<uint8_t, kLabel1Length> label1{};
  std::array<uint8_t, kLabel2Length> label2{};
};
SaveLabels readLabels(std::span<const uint8_t> save);
// The bytes from the start of a save through the end of the labels.
constexpr size_t kLabelsEnd = kLabel2Offset + kLabel2Length;

// Everything the editor reads of a save before it shows the roster, from
// the save's bytes.
struct SaveFacts {
  long length = 0;
  SaveLabels labels;
  // The known layout of the save's length; nullptr: none, and nothing
  // below is read.
  const KnownLayout* layout = nullptr;
  UnitScan scan;
  std::string reportCode;  // made from the scan, as the editor shows it
  uint8_t pbem = 0;        // the play-by-e-mail flag byte
  Prestige prestige;
  // The record of each unit the scan accepted, in roster order.
  std::vector<UnitRecord> records;

  bool known() const { return layout != nullptr; }
  bool playByEmail() const { return pbem == 1; }
};
SaveFacts readSave(std::span<const uint8_t> save);

}  // namespace qm
