// Reading one save slot for the command-line modes: the slot menu's naming,
// then the editor's own readers (OpenSlotToRead, ReadLabels, ReadSave and
// the record reader) on the save opened for reading only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "cli/cli.h"
#include "driver/editor.h"
#include "layout/fields.h"
#include "savefiles/slotname.h"

namespace qm::cli {
namespace {

// The console of an editor that only reads: nothing is ever drawn on it
// and it is never asked for a key.
class SilentBackend : public Backend {
 public:
  void present(const Console&) override {}
  bool keyWaiting() override { return false; }
  void waitForKey(const Console&) override {
    throw std::logic_error("a command-line mode waited for a key");
  }
  uint16_t takeKey() override { return 0; }
  void toneOn(int) override {}
  void toneOff() override {}
  void bell() override {}
  void sleepMs(int) override {}
};

// Why a name that is not a regular file (nor a link to one) cannot be read
// as a save.
std::string whyNotAvailable(const Files& files, const std::string& name) {
  FileSystem::Type type;
  if (const int error = files.look(name, type); error != 0)
    return std::strerror(error);
  if (type == FileSystem::Type::Folder) return "a folder";
  return "not a regular file";
}

std::string reasonOf(const StreamError& e) {
  if (e.op == FileOp::Open) return e.reason();
  return std::string(opName(e.op)) + " failed: " + e.reason();
}

}  // namespace

std::string utf8(const uint8_t* bytes, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) appendUtf8(text, cp437ToUnicode(bytes[i]));
  return text;
}

SlotReport readSlot(Files& files, int slot, bool withUnits, StreamPtr* held) {
  SlotReport r;
  r.slot = slot;
  r.shown = slot % 10;
  const std::string own = slotFileName(slot);
  r.file = files.findName(own);
  if (r.file.empty()) {
    r.file = own;
    r.state = SlotState::Empty;
    return r;
  }
  if (files.kind(r.file) != EntryKind::Regular) {
    r.state = SlotState::NotAvailable;
    r.reason = whyNotAvailable(files, r.file);
    return r;
  }

  SilentBackend backend;
  Console console(backend);
  auto editor = std::make_unique<Editor>(console, files);
  Editor& e = *editor;
  // A save held open is lent to the editor and given back however the
  // reading ends.
  struct GiveBack {
    StreamPtr* to;
    Editor& from;
    ~GiveBack() {
      if (to != nullptr) *to = std::move(from.tempfile);
    }
  } giveBack{held, e};
  try {
    // The save itself, opened for reading only, stands in for the working
    // copy: the scan and the record reader read nothing else.
    e.FileNumber = static_cast<int16_t>(slot);
    e.SlotFile[slot] = r.file;
    if (held != nullptr)
      e.tempfile = std::move(*held);
    else
      e.OpenSlotToRead();
    e.ReadLabels();
    r.length = e.tempfile->length();  // SlotLength stops at 32 bits
    // Label 1 shows a zero byte as a blank and goes on; label 2 ends at its
    // first zero byte. Blanks at the end of label 1 are dropped.
    r.label1 =
        utf8(reinterpret_cast<const uint8_t*>(e.FileLabel1), kLabel1Length);
    r.label1.erase(r.label1.find_last_not_of(' ') + 1);
    const size_t end2 = static_cast<size_t>(
        std::find(e.FileLabel2, e.FileLabel2 + kLabel2Length, 0) -
        e.FileLabel2);
    r.label2 = utf8(reinterpret_cast<const uint8_t*>(e.FileLabel2), end2);

    e.ReadSave();
    r.state = SlotState::UnknownLayout;
    if (e.FileMatch == 0) return r;
    r.state = SlotState::Known;
    r.scenario = e.Scenario;
    r.minX = e.MinHexX;
    r.maxX = e.MaxHexX;
    r.minY = e.MinHexY;
    r.maxY = e.MaxHexY;
    r.units = e.NumberOfUnits;
    r.axis = e.PrestigeAxis;
    r.allied = e.PrestigeAllied;
    r.prestigeOffset = e.PrestigeOffset;
    r.pbem = e.PBEM == 1;
    r.report = e.ReportCode;
    if (!withUnits) return r;
    for (int n = 1; n <= e.NumberOfUnits; ++n) {
      e.CurrentOffset = e.Unit[n];
      e.ReadFilestream();
      UnitRow u;
      u.number = n;
      u.record = e.Unit[n];
      const size_t length = static_cast<size_t>(
          std::find(e.unit, e.unit + field::NameLength, 0) - e.unit);
      u.name = utf8(reinterpret_cast<const uint8_t*>(e.unit), length);
      for (int f = 0; f < kRecordFieldCount; ++f)
        u.values[static_cast<size_t>(f)] = kRecordFields[f].member.of(e);
      r.rows.push_back(u);
    }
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
