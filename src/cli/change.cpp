// The modes that change a save (--set, --apply, --restore) and the one that
// compares it with its backup (--diff). A save is changed only under its
// lock, from the bytes read under that lock, through replaceSave.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/document.h"
#include "cli/edits.h"
#include "cli/modes.h"
#include "cli/write.h"
#include "layout/layout.h"
#include "savefiles/names.h"

namespace qm::cli {
namespace {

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
             std::to_string(r.length) + " bytes)";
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
    if (changing && !t.save->lock())
      return "is open in an editor (another Quartermaster holds its lock); it "
             "has not been changed";
    long length = 0;
    if (!readWhole(*t.save, t.bytes, length)) {
      t.report.state = SlotState::UnknownLayout;
      t.report.length = length;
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
// under the lock. Returns -1 when the save can be worked on, otherwise the
// exit status, the reason said.
int openTarget(Files& files, int slot, Use use, Output& output, Target& t) {
  auto refuse = [&](const std::string& why) {
    output.err << "quartermaster: " << slotName(t.report) << " " << why << "\n";
    return kCannotShow;
  };
  if (!nameSlot(files, slot, t.report)) return refuse(whyNot(t.report));
  if (const std::string why = openAndRead(files, slot, use == Use::Change, t);
      !why.empty())
    return refuse(why);
  if (use != Use::Look && t.report.pbem)
    return refuse("is a play-by-e-mail save, which the editor does not change");
  if (use != Use::Look && t.report.units < 1)
    return refuse("holds no unit the editor accepts, so it refuses the save" +
                  (t.report.report.empty()
                       ? std::string()
                       : " (report code " + t.report.report + ")"));
  return -1;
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
std::string kept(const WriteResult& result, const std::string& name) {
  return result.backupKept
             ? " (the bytes it held are in " + backupName(name) + ")"
             : "";
}

void list(std::ostream& out, const std::vector<Change>& changes) {
  for (const Change& c : changes) out << c.line() << "\n";
}

// Writes `bytes` over the target's save and says what changed; the exit
// status. `dryRun`: only says what would.
int change(Files& files, Target& t, const std::vector<uint8_t>& bytes,
           bool dryRun, Output& output) {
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
      replaceSave(files, std::move(t.save), t.bytes, bytes);
  if (!saved(result, t.report, output)) return kCannotShow;
  list(output.out, changes);
  output.out << "saved " << name << kept(result, name) << "\n";
  return kDone;
}

// The backup of the target's save, or false with the exit status said.
bool backup(Files& files, const Target& t, Output& output,
            std::vector<uint8_t>& bytes, int& status) {
  const std::string name = backupName(t.report.file);
  if (files.kind(name) == EntryKind::Missing) {
    output.err << "quartermaster: " << slotName(t.report) << " has no backup ("
               << name << "): no save-back has kept its previous bytes\n";
    status = kCannotShow;
    return false;
  }
  try {
    // A backup is always an ordinary file of the folder, never a link: a
    // name planted as one would take another file's bytes into the save.
    if (files.lookAt(name).type != FileSystem::Type::Regular) {
      output.err << "quartermaster: the backup " << name
                 << " is not an ordinary file (a link, a folder, ...): no "
                    "save-back kept it; it has not been read\n";
      status = kCannotShow;
      return false;
    }
    StreamPtr b = files.open(name, "rb");
    // Never read whole when it cannot be a save's bytes.
    if (long length = 0; !readWhole(*b, bytes, length)) {
      output.err << "quartermaster: the backup " << name << " holds " << length
                 << " bytes, more than any save: it is no backup of "
                 << t.report.file << "\n";
      status = kCannotShow;
      return false;
    }
  } catch (const StreamError& e) {
    output.err << "quartermaster: the backup " << name
               << " cannot be read: " << failure(e) << "\n";
    status = kCannotShow;
    return false;
  }
  return true;
}

// --set and --apply: the slot opened for the command, its edits (from
// `editsFor`, which may refuse them) applied all or nothing, and the result
// saved, or with --dry-run shown.
template <typename EditsFor>
int editSlot(const Command& command, Output& output, Files& files,
             EditsFor editsFor) {
  Target t;
  if (const int status =
          openTarget(files, command.slot,
                     command.dryRun ? Use::Preview : Use::Change, output, t);
      status >= 0)
    return status;
  std::vector<Edit> edits;
  std::string error;
  std::vector<uint8_t> bytes = t.bytes;
  if (!editsFor(t, edits, error) ||
      !applyEdits(t.report, edits, bytes, error)) {
    output.err << "quartermaster: " << error << "; " << t.report.file
               << " has not been changed\n";
    return kWrongCommand;
  }
  return change(files, t, bytes, command.dryRun, output);
}

}  // namespace

int setSlot(const Command& command, Output& output, Files& files) {
  return editSlot(command, output, files,
                  [&](const Target&, std::vector<Edit>& edits, std::string&) {
                    edits = command.edits;
                    return true;
                  });
}

int applySlot(const Command& command, Output& output, Files& files) {
  nlohmann::json document;
  if (std::string error; !readDocument(command.document, document, error)) {
    output.err << "quartermaster: " << error << "\n";
    return kWrongCommand;
  }
  return editSlot(
      command, output, files,
      [&](const Target& t, std::vector<Edit>& edits, std::string& error) {
        return documentEdits(document, t.report, t.bytes, edits, error);
      });
}

int restoreSlot(const Command& command, Output& output, Files& files) {
  Target t;
  if (const int status =
          openTarget(files, command.slot, Use::Change, output, t);
      status >= 0)
    return status;
  std::vector<uint8_t> kept;
  int status = 0;
  if (!backup(files, t, output, kept, status)) return status;
  const std::string name = t.report.file;
  if (kept == t.bytes) {
    output.out << "nothing changes: " << name << " holds the same bytes as "
               << backupName(name) << "; it has not been written\n";
    return kDone;
  }
  std::vector<Change> changes;
  long other = 0;
  if (kept.size() == t.bytes.size()) {
    changes = changesBetween(t.report, t.bytes, kept);
    other = otherBytes(t.report, t.bytes, kept);
  }
  const WriteResult result =
      replaceSave(files, std::move(t.save), t.bytes, kept);
  if (!saved(result, t.report, output)) return kCannotShow;
  list(output.out, changes);
  if (kept.size() != t.bytes.size())
    output.out << "the backup is a save of " << kept.size() << " bytes, where "
               << name << " held " << t.bytes.size() << "\n";
  else if (other > 0)
    output.out << otherBytesWords(other, true) << "\n";
  output.out << "restored " << name << " from " << backupName(name)
             << (result.backupKept ? " (which now holds the bytes it replaced)"
                                   : "")
             << "\n";
  return kDone;
}

int diffSlot(const Command& command, Output& output, Files& files) {
  Target t;
  if (const int status = openTarget(files, command.slot, Use::Look, output, t);
      status >= 0)
    return status;
  std::vector<uint8_t> kept;
  int status = 0;
  if (!backup(files, t, output, kept, status)) return status;
  const std::string name = t.report.file;
  const bool sameLength = kept.size() == t.bytes.size();
  const std::vector<Change> changes =
      sameLength ? changesBetween(t.report, kept, t.bytes)
                 : std::vector<Change>{};
  const long other = sameLength ? otherBytes(t.report, kept, t.bytes) : 0;

  if (command.format == Format::Json) {
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    nlohmann::ordered_json prestige = nlohmann::ordered_json::object();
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
    nlohmann::ordered_json diff = {
        {"slot", t.report.shown}, {"file", name}, {"backup", backupName(name)}};
    if (!sameLength) {
      diff["length"] = {{"save", t.bytes.size()}, {"backup", kept.size()}};
    } else {
      diff["units"] = units;
      diff["prestige"] = prestige;
      diff["other_bytes"] = other;
    }
    output.out << diff.dump(2) << "\n";
    return kDone;
  }
  if (!sameLength) {
    output.out << "the backup " << backupName(name) << " is a save of "
               << kept.size() << " bytes, where " << name << " holds "
               << t.bytes.size() << "\n";
    return kDone;
  }
  list(output.out, changes);
  if (other > 0) output.out << otherBytesWords(other, false) << "\n";
  if (changes.empty() && other == 0)
    output.out << name << " holds the same bytes as " << backupName(name)
               << "\n";
  return kDone;
}

}  // namespace qm::cli
