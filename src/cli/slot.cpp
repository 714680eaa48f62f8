// Reading one save slot for the command-line modes: the slot menu's naming,
// then the editor's own layout lookup, unit scan, flag, prestige and record
// reader, on the save opened for reading only.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "cli/cli.h"
#include "driver/editor.h"
#include "layout/fields.h"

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
std::string whyNotAvailable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "a folder";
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

SlotReport readSlot(Files& files, int slot, bool withUnits) {
  SlotReport r;
  r.slot = slot;
  r.shown = slot % 10;
  const std::string own = "game.sv" + std::to_string((slot - 1) % 10);
  r.file = files.findName(own);
  if (r.file.empty()) {
    r.file = own;
    r.state = SlotState::Empty;
    return r;
  }
  if (files.kind(r.file) != EntryKind::Regular) {
    r.state = SlotState::NotAvailable;
    r.reason = whyNotAvailable(files.folder() + "/" + r.file);
    return r;
  }

  SilentBackend backend;
  Console console(backend);
  auto editor = std::make_unique<Editor>(console, files);
  Editor& e = *editor;
  try {
    // The save itself, opened for reading only, stands in for the working
    // copy: the scan and the record reader read nothing else.
    e.tempfile = files.open(r.file, "rb");
    r.length = e.tempfile->length();

    // The labels as the slot menu reads them: what a short file has.
    const long label1 =
        std::clamp(r.length - kLabel1Offset, 0L, long{kLabel1Length});
    const long label2 =
        std::clamp(r.length - kLabel2Offset, 0L, long{kLabel2Length});
    e.tempfile->seek(kLabel1Offset);
    if (label1 > 0) e.tempfile->get(e.FileLabel1, static_cast<size_t>(label1));
    if (label2 > 0) e.tempfile->get(e.FileLabel2, static_cast<size_t>(label2));
    // Label 1 shows a zero byte as a blank and goes on; label 2 ends at its
    // first zero byte. Blanks at the end of label 1 are dropped.
    r.label1 =
        utf8(reinterpret_cast<const uint8_t*>(e.FileLabel1), kLabel1Length);
    r.label1.erase(r.label1.find_last_not_of(' ') + 1);
    const size_t end2 = static_cast<size_t>(
        std::find(e.FileLabel2, e.FileLabel2 + kLabel2Length, 0) -
        e.FileLabel2);
    r.label2 = utf8(reinterpret_cast<const uint8_t*>(e.FileLabel2), end2);

    // A file of 65,536 bytes or more is no known layout, whatever its
    // length modulo 65,536.
    r.state = SlotState::UnknownLayout;
    if (r.length > 0xFFFF) return r;
    e.FileLength = static_cast<uint16_t>(r.length);
    e.FindLayout();
    if (e.FileMatch == 0) return r;

    r.state = SlotState::Known;
    r.scenario = e.Scenario;
    r.minX = e.MinHexX;
    r.maxX = e.MaxHexX;
    r.minY = e.MinHexY;
    r.maxY = e.MaxHexY;
    e.ScanUnits();
    e.ReadPbemFlag();
    e.CurrentOffset = e.PrestigeOffset;
    e.ReadPrestige();
    r.units = e.NumberOfUnits;
    r.axis = e.PrestigeAxis;
    r.allied = e.PrestigeAllied;
    r.pbem = e.PBEM == 1;
    if (e.OffsetError != 0) {
      char code[32];
      std::snprintf(code, sizeof code, "KV%X-%X-%i", e.Scenario, e.OffsetError,
                    e.Version);
      r.report = code;
    }
    if (!withUnits) return r;
    for (int n = 1; n <= e.NumberOfUnits; ++n) {
      e.CurrentOffset = e.Unit[n];
      e.ReadFilestream();
      UnitRow u;
      u.number = n;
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
