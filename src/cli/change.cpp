// The modes that change a save (--set, --apply, --restore) and the one that
// compares it with its backup (--diff). A save is changed only under its
// lock, from the bytes read under that lock, through replaceSave.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/document.h"
#include "cli/edits.h"
#include "cli/modes.h"
#include "cli/values.h"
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

std::vector<uint8_t> readAll(Stream& s) {
  std::vector<uint8_t> bytes(static_cast<size_t>(s.length()));
  s.seek(0);
  if (!bytes.empty()) s.get(bytes.data(), bytes.size());
  return bytes;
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

// Reads slot `slot` for a mode, with the refusals of the full-screen editor
// for a mode that changes it (a play-by-e-mail save, a save without an
// accepted unit, the lock). Returns -1 when the save can be worked on,
// otherwise the exit status, the reason said.
int openTarget(Files& files, int slot, Use use, Output& output, Target& t) {
  const bool changing = use == Use::Change;
  auto refuse = [&](const std::string& why) {
    output.err << "quartermaster: " << slotName(t.report) << " " << why << "\n";
    return kCannotShow;
  };
  t.report = readSlot(files, slot, false);
  switch (t.report.state) {
    case SlotState::Empty:
      return refuse("is empty");
    case SlotState::NotAvailable:
      return refuse("is not available: " + t.report.reason);
    case SlotState::UnknownLayout:
      return refuse("has a layout the editor does not know (" +
                    std::to_string(t.report.length) + " bytes)");
    case SlotState::Known:
      break;
  }
  const std::string name = t.report.file;
  try {
    t.save = files.open(name, changing ? "r+b" : "rb");
  } catch (const StreamError& e) {
    return refuse(changing ? "cannot be opened for changing: " + e.reason()
                           : "is not available: " + failure(e));
  }
  try {
    if (changing && !t.save->lock())
      return refuse(
          "is open in an editor (another Quartermaster holds its lock); it "
          "has not been changed");
    t.bytes = readAll(*t.save);
    t.report = readSlot(files, slot, true, &t.save);
    // What was scanned must be what is changed: the scan read the file
    // held open (its name still leads to it), whose bytes are the same
    // before and after the scan.
    if (readAll(*t.save) != t.bytes || t.report.file != name ||
        !t.save->stillNamed())
      return refuse(
          "changed on disk while it was being read (is the game saving?); "
          "it has not been changed");
  } catch (const StreamError& e) {
    return refuse("is not available: " + failure(e));
  }
  if (t.report.state != SlotState::Known)
    return refuse(
        "changed on disk while it was being read; it has not "
        "been changed");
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
    if (const long length = b->length(); length > kLongestSave) {
      output.err << "quartermaster: the backup " << name << " holds " << length
                 << " bytes, more than any save: it is no backup of "
                 << t.report.file << "\n";
      status = kCannotShow;
      return false;
    }
    bytes = readAll(*b);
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
  {
    std::ifstream file;
    std::istream* in = &std::cin;
    const bool stdinDoc = command.document == "-";
    if (!stdinDoc) {
      file.open(command.document, std::ios::binary);
      if (!file) {
        output.err << "quartermaster: '" << command.document
                   << "' cannot be read: " << std::strerror(errno) << "\n";
        return kWrongCommand;
      }
      in = &file;
    }
    const std::string from =
        stdinDoc ? "standard input" : "'" + command.document + "'";
    // Read whole first: the parser reads the file's buffer itself, where a
    // failing read (a folder, an I/O error) is thrown past the stream.
    std::string text;
    std::array<char, 4096> chunk{};
    errno = 0;
    while (in->read(chunk.data(), chunk.size()) || in->gcount() > 0)
      text.append(chunk.data(), static_cast<size_t>(in->gcount()));
    if (in->bad() || (stdinDoc && std::ferror(stdin) != 0)) {
      output.err << "quartermaster: " << from
                 << " cannot be read: " << std::strerror(errno) << "\n";
      return kWrongCommand;
    }
    try {
      document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      output.err << "quartermaster: " << from
                 << " is not a JSON document: " << e.what() << "\n";
      return kWrongCommand;
    }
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
    output.out << other << " other bytes change\n";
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
  if (other > 0) output.out << other << " other bytes differ\n";
  if (changes.empty() && other == 0)
    output.out << name << " holds the same bytes as " << backupName(name)
               << "\n";
  return kDone;
}

}  // namespace qm::cli
