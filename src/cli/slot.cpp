// Reading one save slot for the command-line modes: the slot menu's naming,
// then the save's bytes, read once, and what they hold (readSave).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "save/facts.h"
#include "save/fields.h"
#include "save/slotname.h"
#include "save/versions.h"
#include "text/cp437.h"

namespace qm::cli {
namespace {

// Why a name that is not a regular file (nor a link to one) cannot be read
// as a save.
std::string whyNotAvailable(const Files& files, const std::string& name) {
  FileSystem::Type type;
  if (const int error = files.look(name, type); error != 0)
    return std::strerror(error);
  if (type == FileSystem::Type::Folder) return "a folder";
  return "not a regular file";
}

}  // namespace

std::string reasonOf(const StreamError& e) {
  if (e.op == FileOp::Open) return e.reason();
  return std::string(opName(e.op)) + " failed: " + e.reason();
}

std::string utf8(const uint8_t* bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) appendUtf8(text, cp437ToUnicode(bytes[i]));
  return text;
}

bool nameSlot(Files& files, int slot, SlotReport& r) {
  r.slot = slot;
  r.shown = slot % 10;
  const std::string own = slotFileName(slot);
  r.file = files.findName(own);
  if (r.file.empty()) {
    r.file = own;
    r.state = SlotState::Empty;
    return false;
  }
  if (files.kind(r.file) != EntryKind::Regular) {
    r.state = SlotState::NotAvailable;
    r.reason = whyNotAvailable(files, r.file);
    return false;
  }
  return true;
}

bool readWhole(Stream& save, std::vector<uint8_t>& bytes, long& length) {
  length = save.length();
  bytes.clear();
  if (length > kLongestSave) return false;
  bytes.resize(static_cast<size_t>(length));
  save.seek(0);
  if (!bytes.empty()) save.get(bytes.data(), bytes.size());
  return true;
}

void describe(SlotReport& r, const std::vector<uint8_t>& bytes) {
  r.facts = readSave(bytes);
  const SaveFacts& f = r.facts;
  // Label 1 shows a zero byte as a blank and goes on; label 2 ends at its
  // first zero byte. Blanks at the end of label 1 are dropped.
  r.label1 = utf8(f.labels.label1.data(), f.labels.label1.size());
  r.label1.erase(r.label1.find_last_not_of(' ') + 1);
  const auto& label2 = f.labels.label2;
  r.label2 =
      utf8(label2.data(),
           static_cast<size_t>(std::find(label2.begin(), label2.end(), 0) -
                               label2.begin()));
  r.state = f.known() ? SlotState::Known : SlotState::UnknownLayout;
  r.names.clear();
  for (const UnitRecord& record : f.records)
    r.names.push_back(utf8(record.name.data(), record.nameLength()));
}

std::vector<UnitRow> SlotReport::rows() const {
  std::vector<UnitRow> rows;
  for (size_t n = 0; n < facts.records.size(); ++n)
    rows.push_back({static_cast<int>(n + 1), names[n], facts.scan.units[n],
                    facts.records[n].values});
  return rows;
}

SlotReport readSlot(Files& files, int slot) {
  SlotReport r;
  if (!nameSlot(files, slot, r)) return r;
  try {
    // Another user's symbolic link is not followed, here as in every mode:
    // its owner could lead it to a file only this user may read.
    if (!versions::linkRefusal(files, r.file).empty()) {
      r.state = SlotState::NotAvailable;
      r.reason = "it is a symbolic link of user " +
                 std::to_string(files.lookAt(r.file).owner) +
                 "'s, neither yours nor root's, and is not followed";
      return r;
    }
    const StreamPtr save = files.open(r.file, "rb");
    std::vector<uint8_t> bytes;
    long length = 0;
    if (!readWhole(*save, bytes, length)) {
      r.state = SlotState::UnknownLayout;
      r.facts.length = length;
      return r;
    }
    describe(r, bytes);
  } catch (const StreamError& error) {
    SlotReport failed;
    failed.slot = r.slot;
    failed.shown = r.shown;
    failed.file = r.file;
    failed.state = SlotState::NotAvailable;
    failed.reason = reasonOf(error);
    return failed;
  }
  return r;
}

}  // namespace qm::cli
