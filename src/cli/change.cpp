// The modes that change a save (--set, --apply, --restore) and those that
// look at its versions (--history, --diff). A save is changed only under its
// lock, from the bytes read under that lock, through replaceSave.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/document.h"
#include "cli/edits.h"
#include "cli/modes.h"
#include "cli/write.h"
#include "save/layout.h"
#include "save/versions.h"

namespace qm::cli {
namespace {

// Where a mode works: the game folder's files, and where it says what it
// does.
struct Place {
  Files& files;
  Output& output;
};

// The slot's save as a mode works on it.
struct Target {
  SlotReport report;
  std::vector<uint8_t> bytes;  // what it held when read, under the lock
  StreamPtr save;              // open; for update and locked when changing
};

std::string slotName(const SlotReport& r) {
  return "slot " + std::to_string(r.shown) + " (" + r.file + ")";
}

std::string failure(const StreamError& e) {
  return std::string(opName(e.op)) + " failed: " + e.reason();
}

// What a mode does to the save it opens.
enum class Use {
  Look,     // --diff: reads it
  Preview,  // --dry-run: the refusals of a change, without the lock
  Change    // opens it for update and takes its lock first
};

// Why a slot whose save is not of a known layout cannot be worked on; ""
// for one that is.
std::string whyNot(const SlotReport& r) {
  switch (r.state) {
    case SlotState::Empty:
      return "is empty";
    case SlotState::NotAvailable:
      return "is not available: " + r.reason;
    case SlotState::UnknownLayout:
      return "has a layout the editor does not know (" +
             std::to_string(r.length()) + " bytes)";
    case SlotState::Known:
      break;
  }
  return "";
}

// Opens the save of the slot `t.report` names: for update and locked for a
// mode that changes it, else for reading only; then reads its bytes once
// and describes them. Returns "" or, with the save left alone, the words
// of the refusal.
std::string openAndRead(Files& files, int slot, bool changing, Target& t) {
  try {
    t.save = files.open(t.report.file, changing ? "r+b" : "rb");
  } catch (const StreamError& e) {
    if (!changing) return "is not available: " + reasonOf(e);
    // A save that may not be changed is refused as the looking modes see
    // it first: empty, not available or of a layout the editor does not
    // know; only a save it could edit cannot be opened for changing.
    const std::string why = whyNot(readSlot(files, slot));
    return !why.empty() ? why : "cannot be opened for changing: " + e.reason();
  }
  try {
    // A read lock is no Quartermaster's: the save goes on without a lock
    // of its own (the save-back's checks keep it safe).
    const Stream::Locking locking =
        changing ? t.save->lockSave() : Stream::Locking::Taken;
    if (locking == Stream::Locking::Quartermaster)
      return "is open in an editor (another Quartermaster holds its lock); it "
             "has not been changed";
    if (locking == Stream::Locking::Program)
      return "is locked by another program (another program holds a lock on " +
             t.report.file + "); it has not been changed";
    long length = 0;
    if (!readWhole(*t.save, t.bytes, length)) {
      t.report.state = SlotState::UnknownLayout;
      t.report.facts.length = length;
      return whyNot(t.report);
    }
  } catch (const StreamError& e) {
    return "is not available: " + failure(e);
  }
  describe(t.report, t.bytes);
  return whyNot(t.report);
}

// Reads slot `slot` for a mode, with the refusals of the full-screen editor
// for a mode that changes it (a play-by-e-mail save, a save without an
// accepted unit, the lock). The bytes described are the bytes read, once,
// under the lock. True when the save can be worked on, otherwise false
// with the reason said (the exit status is then kCannotShow).
bool openTarget(const Place& at, int slot, Use use, Target& t) {
  Files& files = at.files;
  auto refuse = [&](const std::string& why) {
    at.output.err << "quartermaster: " << slotName(t.report) << " " << why
                  << "\n";
    return false;
  };
  if (!nameSlot(files, slot, t.report)) return refuse(whyNot(t.report));
  if (const std::string why = openAndRead(files, slot, use == Use::Change, t);
      !why.empty())
    return refuse(why);
  if (use != Use::Look && t.report.pbem())
    return refuse("is a play-by-e-mail save, which the editor does not change");
  if (use != Use::Look && t.report.units() < 1)
    return refuse("holds no unit the editor accepts, so it refuses the save" +
                  (t.report.report().empty()
                       ? std::string()
                       : " (report code " + t.report.report() + ")"));
  return true;
}

// Says on standard error what keeps a save-back from having saved, or
// what it saved with a warning; true when the save holds the new bytes.
bool saved(const WriteResult& result, const SlotReport& report,
           Output& output) {
  if (!result.words.empty())
    output.err << "quartermaster: " << slotName(report) << ": " << result.words
               << "\n";
  return result.saved();
}

// Where the bytes a save held are kept, for the line naming the saved file.
std::string kept(const WriteResult& result) {
  return result.backupKept ? " (the bytes it held are in " + result.backup + ")"
                           : "";
}

void list(std::ostream& out, const std::vector<Change>& changes) {
  for (const Change& c : changes) out << c.line() << "\n";
}

// Writes `bytes` over the target's save and says what changed; the exit
// status. `dryRun`: only says what would.
int change(const Place& at, Target& t, const std::vector<uint8_t>& bytes,
           bool dryRun) {
  Output& output = at.output;
  const std::string name = t.report.file;
  const std::vector<Change> changes = changesBetween(t.report, t.bytes, bytes);
  if (bytes == t.bytes) {
    output.out << "nothing changes: " << name << " already holds these "
               << "values; it has not been written\n";
    return kDone;
  }
  if (dryRun) {
    list(output.out, changes);
    output.out << "nothing written (--dry-run): " << name
               << " has not been changed\n";
    return kDone;
  }
  const WriteResult result =
      replaceSave(at.files, std::move(t.save), t.bytes, bytes);
  if (!saved(result, t.report, output)) return kCannotShow;
  list(output.out, changes);
  output.out << "saved " << name << kept(result) << "\n";
  return kDone;
}

// A length some known layout has.
bool knownLength(long length) {
  for (const KnownLayout& l : kKnownLayouts)
    if (l.fileLength == length) return true;
  return false;
}

// The versions of the target's save, where its name leads.
struct Versions {
  versions::Site site;
  unsigned owner = 0;
  std::vector<versions::Version> all;
};

// Lists the target's versions, or says why not (the exit status is then
// kCannotShow).
bool versionsOf(const Place& at, const Target& t, Versions& v) {
  Files& files = at.files;
  Output& output = at.output;
  try {
    const std::string refusal = versions::linkRefusal(files, t.report.file);
    if (!refusal.empty()) {
      output.err << "quartermaster: " << slotName(t.report) << ": " << refusal
                 << "\n";
      return false;
    }
    v.site = versions::siteOf(files, files.resolve(t.report.file));
    v.owner = t.save->status().owner;
    v.all = versions::list(files, v.site, v.owner);
  } catch (const StreamError& e) {
    output.err << "quartermaster: the versions of " << slotName(t.report)
               << " cannot be listed: " << failure(e) << "\n";
    return false;
  }
  return true;
}

// A slot's save opened, and its versions listed.
struct Opened {
  Target t;
  Versions v;
};

// Opens slot `slot` for a mode on its versions (`use`: reads it, or
// changes it) and lists them; none, with the reason said (the exit status
// is then kCannotShow), when they cannot be worked on.
std::optional<Opened> openVersions(const Place& at, int slot, Use use) {
  Opened o;
  if (!openTarget(at, slot, use, o.t) || !versionsOf(at, o.t, o.v))
    return std::nullopt;
  return o;
}

// The name a version goes by in messages: "version 3 (game.sv0.qm-backup.3)",
// its folder's name too when it is not the game folder.
std::string versionName(const Versions& v, unsigned number,
                        const std::string& name) {
  return "version " + std::to_string(number) + " (" + v.site.in(name) + ")";
}

// Which version of a slot's save to take (0: the newest), and where.
struct VersionRequest {
  const Place& at;
  const Target& t;
  const Versions& v;
  unsigned number = 0;
};

// A version taken: its bytes and the name messages give it.
struct TakenVersion {
  std::vector<uint8_t> bytes;
  std::string label;
};

// The bytes of the version asked for, checked as a version must be, or
// none with why said (the exit status is then kCannotShow). A version of
// another length than the save is taken only when named.
std::optional<TakenVersion> versionBytes(const VersionRequest& r) {
  const Target& t = r.t;
  const Versions& v = r.v;
  Output& output = r.at.output;
  const unsigned number = r.number;
  if (v.all.empty()) {
    output.err << "quartermaster: " << slotName(t.report)
               << " has no version kept: no save-back has kept its previous "
               << "bytes\n";
    return std::nullopt;
  }
  // The newest: the highest number a trusted version has (a name planted
  // above it is passed over), or failing that the first listed, whose
  // refusal says why.
  const versions::Version* which = &v.all.front();
  for (const versions::Version& one : v.all)
    if (one.trusted && one.number != 0) {
      which = &one;
      break;
    }
  if (number != 0) {
    which = nullptr;
    for (const versions::Version& one : v.all)
      if (one.number == number) which = &one;
    if (which == nullptr) {
      output.err << "quartermaster: " << slotName(t.report)
                 << " has no version " << number << " (--history "
                 << t.report.shown % 10 << " lists them)\n";
      return std::nullopt;
    }
  }
  TakenVersion taken;
  taken.label = versionName(v, which->number, which->name);
  Outcome<std::vector<uint8_t>> read = versions::read(
      r.at.files, *which,
      {v.owner, static_cast<long>(t.bytes.size()), number != 0, knownLength});
  if (!read) {
    output.err << "quartermaster: " << taken.label << " of " << t.report.file
               << " has not been read: " << read.error << "\n";
    return std::nullopt;
  }
  taken.bytes = std::move(read.value);
  return taken;
}

// --set and --apply: the slot opened for the command, its edits (from
// `editsFor`, which may refuse them) applied all or nothing, and the result
// saved, or with --dry-run shown.
template <typename EditsFor>
int editSlot(const Command& command, Output& output, Files& files,
             EditsFor editsFor) {
  const Place at{files, output};
  Target t;
  if (!openTarget(at, command.slot, command.dryRun ? Use::Preview : Use::Change,
                  t))
    return kCannotShow;
  const Outcome<std::vector<Edit>> edits = editsFor(t);
  const Outcome<std::vector<uint8_t>> edited =
      edits ? applyEdits(t.report, edits.value, t.bytes)
            : Outcome<std::vector<uint8_t>>::failure(edits.error);
  if (!edited) {
    output.err << "quartermaster: " << edited.error << "; " << t.report.file
               << " has not been changed\n";
    return kWrongCommand;
  }
  return change(at, t, edited.value, command.dryRun);
}

}  // namespace

int setSlot(const Command& command, Output& output, Files& files) {
  return editSlot(command, output, files, [&](const Target&) {
    return Outcome<std::vector<Edit>>::success(command.edits);
  });
}

int applySlot(const Command& command, Output& output, Files& files) {
  const Outcome<ApplyDocument> document = readApplyDocument(command.document);
  if (!document) {
    output.err << "quartermaster: " << document.error << "\n";
    return kWrongCommand;
  }
  return editSlot(command, output, files, [&](const Target& t) {
    return applyDocumentEdits(document.value, t.report, t.bytes);
  });
}

int restoreSlot(const Command& command, Output& output, Files& files) {
  const Place at{files, output};
  std::optional<Opened> opened = openVersions(at, command.slot, Use::Change);
  if (!opened) return kCannotShow;
  Target& t = opened->t;
  std::optional<TakenVersion> taken =
      versionBytes({at, t, opened->v,
                    command.versions.empty() ? 0 : command.versions.front()});
  if (!taken) return kCannotShow;
  std::vector<uint8_t>& kept = taken->bytes;
  const std::string& label = taken->label;
  const std::string name = t.report.file;
  if (kept == t.bytes) {
    output.out << "nothing changes: " << name << " holds the same bytes as "
               << label << "; it has not been written\n";
    return kDone;
  }
  std::vector<Change> changes;
  long other = 0;
  if (kept.size() == t.bytes.size()) {
    changes = changesBetween(t.report, t.bytes, kept);
    other = otherBytes(t.report, t.bytes, kept);
  }
  // The save-back keeps the save's bytes as the newest version before it
  // replaces them; the version restored keeps its number and its file.
  const WriteResult result =
      replaceSave(files, std::move(t.save), t.bytes, kept);
  if (!saved(result, t.report, output)) return kCannotShow;
  list(output.out, changes);
  if (kept.size() != t.bytes.size())
    output.out << label << " is a save of " << kept.size() << " bytes, where "
               << name << " held " << t.bytes.size() << "\n";
  else if (other > 0)
    output.out << otherBytesWords(other, true) << "\n";
  output.out << "restored " << name << " from " << label << ", which is kept"
             << (result.backupKept
                     ? "; the bytes it replaced are in " + result.backup
                     : std::string())
             << "\n";
  return kDone;
}

namespace {

// One of the two saves --diff compares: its bytes and the name it goes by.
struct Compare {
  std::vector<uint8_t> bytes;
  std::string name;
  bool save = false;     // slot N's save itself
  bool version = false;  // one of slot N's versions
};

// What differs from `from` to `to`, value by value where both are of one
// length and a known layout, then byte by byte.
struct Difference {
  std::string from, to;  // their names
  size_t fromLength = 0, toLength = 0;
  bool comparable = false;  // of one length and a known layout
  std::vector<Change> changes;
  std::vector<ByteRun> other;  // the bytes that differ outside the values
  long otherCount = 0;
};

// The values are those of the units slot N's save holds where it, or two
// of its versions, are compared; otherwise those of the first save's own
// units (of the second's where the first is of no known layout).
Difference differenceOf(const Target& t, const Compare& from,
                        const Compare& to) {
  Difference d;
  d.from = from.name;
  d.to = to.name;
  d.fromLength = from.bytes.size();
  d.toLength = to.bytes.size();
  if (from.bytes.size() != to.bytes.size()) return d;
  SlotReport own;
  const SlotReport* report = &t.report;
  if (from.bytes.size() != t.bytes.size() ||
      !(from.save || to.save || (from.version && to.version))) {
    describe(own, from.bytes);
    if (!own.facts.known()) describe(own, to.bytes);
    report = &own;
  }
  d.comparable = report->facts.known();
  if (d.comparable) {
    d.changes = changesBetween(*report, from.bytes, to.bytes);
    d.other = otherByteRuns(*report, from.bytes, to.bytes);
    for (const ByteRun& run : d.other)
      d.otherCount += static_cast<long>(run.length);
  }
  return d;
}

// Bytes as hexadecimal pairs, `between` each two.
std::string hex(const std::vector<uint8_t>& bytes, size_t from, size_t n,
                const char* between) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = from; i < from + n; ++i) {
    if (i > from) text += between;
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// "500 (0x1f4)"
std::string offsetWords(size_t at) {
  char text[32];
  std::snprintf(text, sizeof text, "%zu (0x%zx)", at, at);
  return text;
}

// A run of other bytes: "bytes 500 (0x1f4) to 503 (0x1f7): 01 02 03 04 ->
// 05 06 07 08", no more than 16 bytes of it shown.
std::string runLine(const ByteRun& run, const std::vector<uint8_t>& from,
                    const std::vector<uint8_t>& to) {
  const size_t shown = std::min<size_t>(run.length, 16);
  const std::string more = shown < run.length ? " ..." : "";
  std::string where = run.length == 1
                          ? "byte " + offsetWords(run.offset)
                          : "bytes " + offsetWords(run.offset) + " to " +
                                offsetWords(run.offset + run.length - 1);
  return "  " + where + ": " + hex(from, run.offset, shown, " ") + more +
         " -> " + hex(to, run.offset, shown, " ") + more;
}

// The changes as --diff's JSON has them: the units' values by unit, and
// the prestige by side.
void changesJson(const std::vector<Change>& changes,
                 nlohmann::ordered_json& units,
                 nlohmann::ordered_json& prestige) {
  units = nlohmann::ordered_json::array();
  prestige = nlohmann::ordered_json::object();
  for (const Change& c : changes) {
    const nlohmann::ordered_json values = {{"from", c.from}, {"to", c.to}};
    if (c.unit == 0) {
      prestige[c.field] = values;
      continue;
    }
    if (units.empty() || units.back()["number"] != c.unit)
      units.push_back({{"number", c.unit},
                       {"name", c.name},
                       {"changes", nlohmann::ordered_json::object()}});
    units.back()["changes"][c.field] = values;
  }
}

// --hex: the range of both saves, or false where it runs past either.
bool rangeFits(const Command& command, const Compare& from, const Compare& to,
               Output& output) {
  const size_t shorter = std::min(from.bytes.size(), to.bytes.size());
  if (command.lastByte < shorter) return true;
  output.err << "quartermaster: --hex " << command.firstByte << "-"
             << command.lastByte << " runs past the end of "
             << (from.bytes.size() == shorter ? from.name : to.name) << " ("
             << shorter << " bytes: 0 to " << (shorter == 0 ? 0 : shorter - 1)
             << ")\n";
  return false;
}

// The two saves compared, in their order.
struct Pair {
  const Compare& from;
  const Compare& to;
};

void diffJson(std::ostream& out, const Command& command, const Difference& d,
              const Pair& saves) {
  const Compare& from = saves.from;
  const Compare& to = saves.to;
  nlohmann::ordered_json diff = {{"slot", command.slot % 10},
                                 {"file", d.to},
                                 {"backup", d.from},
                                 {"from", d.from},
                                 {"to", d.to}};
  if (!d.comparable) {
    diff["length"] = {{"save", d.toLength}, {"backup", d.fromLength}};
  } else {
    nlohmann::ordered_json units, prestige;
    changesJson(d.changes, units, prestige);
    diff["units"] = units;
    diff["prestige"] = prestige;
    diff["other_bytes"] = d.otherCount;
    nlohmann::ordered_json other = nlohmann::ordered_json::array();
    for (const ByteRun& run : d.other)
      other.push_back({{"offset", run.offset},
                       {"length", run.length},
                       {"from", hex(from.bytes, run.offset, run.length, "")},
                       {"to", hex(to.bytes, run.offset, run.length, "")}});
    diff["other"] = other;
  }
  if (command.hexGiven) {
    const size_t n = command.lastByte - command.firstByte + 1;
    diff["bytes"] = {{"offset", command.firstByte},
                     {"length", n},
                     {"from", hex(from.bytes, command.firstByte, n, "")},
                     {"to", hex(to.bytes, command.firstByte, n, "")}};
  }
  out << diff.dump(2) << "\n";
}

// --hex in text: 8 bytes a line, from's then to's, a line that differs
// marked with *.
void hexText(std::ostream& out, const Command& command, const Compare& from,
             const Compare& to) {
  out << "bytes " << offsetWords(command.firstByte) << " to "
      << offsetWords(command.lastByte) << ", " << from.name << " | " << to.name
      << ":\n";
  for (size_t at = command.firstByte; at <= command.lastByte; at += 8) {
    const size_t n = std::min<size_t>(8, command.lastByte + 1 - at);
    const std::string a = hex(from.bytes, at, n, " "),
                      b = hex(to.bytes, at, n, " ");
    char offset[16];
    std::snprintf(offset, sizeof offset, "  %06zx  ", at);
    out << offset << a << std::string(24 - a.size(), ' ') << "| " << b
        << (a != b ? std::string(24 - b.size(), ' ') + "*" : "") << "\n";
  }
}

void diffText(std::ostream& out, const Command& command, const Difference& d,
              const Pair& saves) {
  const Compare& from = saves.from;
  const Compare& to = saves.to;
  out << "from " << d.from << " to " << d.to << ":\n";
  if (!d.comparable) {
    if (d.fromLength != d.toLength)
      out << d.from << " is a save of " << d.fromLength << " bytes, where "
          << d.to << " holds " << d.toLength << "\n";
    else
      out << "neither is a save of a layout the editor knows (" << d.fromLength
          << " bytes)\n";
  } else {
    list(out, d.changes);
    if (d.otherCount > 0) out << otherBytesWords(d.otherCount, false) << ":\n";
    for (const ByteRun& run : d.other)
      out << runLine(run, from.bytes, to.bytes) << "\n";
    if (d.changes.empty() && d.otherCount == 0)
      out << d.to << " holds the same bytes as " << d.from << "\n";
  }
  if (command.hexGiven) hexText(out, command, from, to);
}

// Where --diff finds the saves it compares: slot N's save, and its
// versions once they are listed.
struct DiffSite {
  Place at;
  const Command& command;
  Target t;
  Versions v;
  bool listed = false;
};

// The version asked for as one of the saves compared, or false with why
// said.
bool takeVersion(const VersionRequest& r, Compare& c) {
  std::optional<TakenVersion> taken = versionBytes(r);
  if (!taken) return false;
  c.bytes = std::move(taken->bytes);
  c.name = std::move(taken->label);
  return true;
}

// The version `number` (0: the newest) of slot N's save.
bool versionCompared(DiffSite& site, unsigned number, Compare& c) {
  if (!site.listed && !versionsOf(site.at, site.t, site.v)) return false;
  site.listed = true;
  c.version = true;
  return takeVersion({site.at, site.t, site.v, number}, c);
}

// Slot M's save, or its version K.
bool slotCompared(DiffSite& site, const Compared& named, Compare& c) {
  if (named.slot == site.command.slot) {
    if (named.version != 0) return versionCompared(site, named.version, c);
    c.bytes = site.t.bytes;
    c.name = site.t.report.file;
    c.save = true;
    return true;
  }
  Target other;
  if (!openTarget(site.at, named.slot, Use::Look, other)) return false;
  c.bytes = other.bytes;
  c.name = slotName(other.report);
  if (named.version == 0) return true;
  Versions v;
  return versionsOf(site.at, other, v) &&
         takeVersion({site.at, other, v, named.version}, c);
}

// A save file named by its path, read whole.
bool fileCompared(DiffSite& site, const Compared& named, Compare& c) {
  Output& output = site.at.output;
  c.name = "'" + named.path + "'";
  try {
    Files here(
        ".", output.fileSystem != nullptr ? *output.fileSystem : systemFiles());
    const StreamPtr file = here.open(named.path, "rb");
    long length = 0;
    if (readWhole(*file, c.bytes, length)) return true;
    output.err << "quartermaster: " << c.name << " is no save: its " << length
               << " bytes are more than any save holds\n";
  } catch (const StreamError& e) {
    output.err << "quartermaster: " << c.name
               << " cannot be read: " << reasonOf(e) << "\n";
  }
  return false;
}

// The save `named` into `c`; false, with why said (the exit status is then
// kCannotShow), where it cannot be read.
bool compared(DiffSite& site, const Compared& named, Compare& c) {
  switch (named.kind) {
    case Compared::Kind::Version:
      return versionCompared(site, named.version, c);
    case Compared::Kind::Slot:
      return slotCompared(site, named, c);
    case Compared::Kind::File:
      break;
  }
  return fileCompared(site, named, c);
}

}  // namespace

int diffSlot(const Command& command, Output& output, Files& files) {
  DiffSite site{{files, output}, command, {}, {}, false};
  if (!openTarget(site.at, command.slot, Use::Look, site.t)) return kCannotShow;
  // From the first save named (the newest version when none is) to the
  // second (slot N's save when there is no second).
  Compare from, to;
  const std::vector<Compared>& named = command.compared;
  if (!(named.empty() ? versionCompared(site, 0, from)
                      : compared(site, named[0], from)))
    return kCannotShow;
  if (named.size() == 2) {
    if (!compared(site, named[1], to)) return kCannotShow;
  } else {
    to.bytes = site.t.bytes;
    to.name = site.t.report.file;
    to.save = true;
  }
  if (command.hexGiven && !rangeFits(command, from, to, output))
    return kWrongCommand;
  const Difference d = differenceOf(site.t, from, to);
  if (command.format == Format::Json)
    diffJson(output.out, command, d, {from, to});
  else
    diffText(output.out, command, d, {from, to});
  return kDone;
}

namespace {

// "2026-12-25 19:20:04 UTC"
std::string when(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text.data();
}

// "1 other byte", "3 other bytes".
std::string otherBytesCount(long n) {
  return std::to_string(n) + (n == 1 ? " other byte" : " other bytes");
}

// What differs between two saves' bytes, in a few words: the units and
// their values, the prestige, the other bytes.
struct Summary {
  std::vector<int> units;
  std::vector<std::string> values, prestige;
  long other = 0;
  bool sameLength = true;
  std::string words() const {
    if (!sameLength) return "another length";
    std::string out;
    auto add = [&](const std::string& part) {
      out += (out.empty() ? "" : "; ") + part;
    };
    if (!units.empty()) {
      std::string list;
      for (size_t i = 0; i < units.size() && i < 5; ++i)
        list += (i > 0 ? ", " : "") + std::to_string(units[i]);
      if (units.size() > 5) list += ", ...";
      std::string fields;
      for (const std::string& f : values)
        fields += (fields.empty() ? "" : ", ") + f;
      add((units.size() == 1 ? "unit "
                             : std::to_string(units.size()) + " units (") +
          list + (units.size() == 1 ? "" : ")") + ": " + fields);
    }
    for (const std::string& side : prestige) add(side + " prestige");
    if (other > 0) add(otherBytesCount(other));
    return out.empty() ? "the same bytes" : out;
  }
};

Summary summarise(const SlotReport& save, const std::vector<uint8_t>& before,
                  const std::vector<uint8_t>& after) {
  Summary s;
  if (before.size() != after.size()) {
    s.sameLength = false;
    return s;
  }
  // Of one length, but not the save's: its values cannot be told apart by
  // the save's layout, so every byte that differs is counted.
  if (static_cast<long>(before.size()) != save.length()) {
    for (size_t i = 0; i < before.size(); ++i)
      if (before[i] != after[i]) ++s.other;
    return s;
  }
  for (const Change& c : changesBetween(save, before, after)) {
    if (c.unit == 0) {
      s.prestige.push_back(c.field);
      continue;
    }
    if (s.units.empty() || s.units.back() != c.unit) s.units.push_back(c.unit);
    if (std::find(s.values.begin(), s.values.end(), c.field) == s.values.end())
      s.values.push_back(c.field);
  }
  s.other = otherBytes(save, before, after);
  return s;
}

}  // namespace

int historySlot(const Command& command, Output& output, Files& files) {
  const std::optional<Opened> opened =
      openVersions({files, output}, command.slot, Use::Look);
  if (!opened) return kCannotShow;
  const Target& t = opened->t;
  const Versions& v = opened->v;
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  // Each compared with the next newer one readable, the newest with the
  // save.
  std::vector<uint8_t> next = t.bytes;
  std::string nextName = t.report.file;
  for (const versions::Version& one : v.all) {
    const std::string name = v.site.in(one.name);
    Outcome<std::vector<uint8_t>> read = versions::read(
        files, one,
        {v.owner, static_cast<long>(t.bytes.size()), true, knownLength});
    const std::string& why = read.error;
    const std::vector<uint8_t>& bytes = read.value;
    nlohmann::ordered_json entry = {{"version", one.number}, {"file", name}};
    if (!read) {
      entry["refused"] = why;
      if (command.format == Format::Json) {
        all.push_back(entry);
      } else {
        output.out << one.number << "  " << name << "  not read: " << why
                   << "\n";
      }
      continue;
    }
    const Summary s = summarise(t.report, bytes, next);
    entry["made"] = when(one.status.modified);
    entry["length"] = bytes.size();
    entry["next"] = nextName;
    entry["differs"] = s.words();
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    for (int u : s.units) units.push_back(u);
    entry["units"] = units;
    entry["values"] = s.values;
    entry["prestige"] = s.prestige;
    entry["other_bytes"] = s.other;
    if (command.format == Format::Json) {
      all.push_back(entry);
    } else {
      output.out << one.number << "  " << when(one.status.modified) << "  "
                 << bytes.size() << " bytes  " << name << "  to " << nextName
                 << ": " << s.words() << "\n";
    }
    next = bytes;
    nextName = "version " + std::to_string(one.number);
  }
  if (command.format == Format::Json) {
    output.out << all.dump(2) << "\n";
  } else if (v.all.empty()) {
    output.out << t.report.file << " has no version kept: no save-back has "
               << "replaced its bytes\n";
  }
  return kDone;
}

}  // namespace qm::cli
