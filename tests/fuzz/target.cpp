// An input is a save and a key script. Its first byte chooses a known layout
// or, when it is 255, says that the save is given whole. Key bytes follow
// (kKeys), up to the byte kEndOfKeys or kMostKeys keys, so that a byte put
// in or taken out among them adds or drops one key and nothing else. For a
// known layout, the builder makes a save with three units and the remaining
// bytes are laid over it from the start of its unit region, so that the scan
// and the roster see arbitrary records; for a whole save, the remaining bytes
// are the save, of whatever length.
//
// The check after the run: the key script itself says what the save must
// hold. From the first key the roster reads (the first wait with the
// roster's key legend on the screen), a model of the roster, the entry
// field, the prestige panel and the two questions follows the keys: which
// unit and value column the cursor is on, the digits typed, the values
// accepted (each written into the unit under the cursor, or the side the
// prestige marker is on), and whether the program ends saving, ends
// without saving, or is still running when the keys run out. The program
// must end as the model does, and leave the save byte for byte as the
// model expects: the original with every accepted value written, after a
// confirmed save, otherwise the original. A confirmed save that changed
// the save keeps the original as the backup beside it, and nothing else is
// left in the game folder.
#include "target.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/editor.h"
#include "harness.h"
#include "save/facts.h"
#include "save/fields.h"
#include "savebuilder.h"
#include "scripted.h"

namespace qm::fuzz {

namespace {

// One game folder for the whole process, removed at its end.
using Folder = test::GameFolder;

const std::string& folder() {
  static const Folder f;
  return f.path;
}

bool isYes(uint16_t k) { return k == key::y || k == key::Y; }

// The roster's key legend is on the screen, as it is from the roster's
// first key on.
bool rosterShown(const Console& con) {
  for (int row = 1; row <= 25; ++row)
    if (con.text(row, 1, 80).find("enter: change value") != std::string::npos)
      return true;
  return false;
}

// The save question is on the screen: the next key read answers it.
bool saveQuestionShown(const Console& con) {
  return con.text(17, 26, 50) == "   Save changes? (y/n)   ";
}

// Where a byte stands, in words: "byte 1234 (unit 3's fuel)".
std::string placeOf(size_t offset, const std::vector<uint16_t>& units,
                    const KnownLayout* layout) {
  std::string where = "byte " + std::to_string(offset);
  if (layout != nullptr && offset >= layout->prestigeOffset &&
      offset < layout->prestigeOffset + 4u)
    return where + " (the prestige)";
  for (size_t n = 0; n < units.size(); ++n) {
    if (offset < units[n] || offset >= units[n] + size_t{kRecordSize}) continue;
    const RecordField* f =
        fieldCovering(static_cast<int>(offset - size_t{units[n]}));
    return where + " (unit " + std::to_string(n + 1) + "'s " +
           (f != nullptr ? f->key : "record, outside its values") + ")";
  }
  return where;
}

// The state of the model of the program's keys (see the top of the file).
class Model {
 public:
  Model(const std::vector<uint8_t>& save, const std::vector<uint16_t>& units,
        const KnownLayout& layout)
      : units_(units), layout_(layout), n_(static_cast<int>(units.size())) {
    expected.saved = save;
  }

  Expected expected;

  // One key, read where the model is.
  void key(uint16_t k) {
    switch (mode_) {
      case Mode::Roster:
        roster(k);
        break;
      case Mode::Entry:
        entry(k);
        break;
      case Mode::Prestige:
        prestigePanel(k);
        break;
      case Mode::Quit:
        quitQuestion(k);
        break;
      case Mode::Save:
        saveQuestion(k);
        break;
      case Mode::Ended:
        break;
    }
  }

 private:
  enum class Mode { Roster, Entry, Prestige, Quit, Save, Ended };
  static constexpr int kPerPage = 10;  // roster rows

  void roster(uint16_t k) {
    const int last = n_ - 1;
    if (k == key::Up) {
      if (row_ > 0)
        --row_;
      else if (top_ > 1)
        --top_;
    } else if (k == key::Down) {
      if (top_ + row_ == n_) return;
      if (row_ < kPerPage - 1)
        ++row_;
      else
        ++top_;
    } else if (k == key::PageDown) {
      if (n_ > kPerPage) top_ = std::min(top_ + kPerPage, n_ - kPerPage + 1);
    } else if (k == key::PageUp) {
      top_ = std::max(top_ - kPerPage, 1);
    } else if (k == key::Home) {
      top_ = 1;
      row_ = 0;
    } else if (k == key::End) {
      top_ = n_ < kPerPage ? 1 : n_ - kPerPage + 1;
      row_ = std::min(last, kPerPage - 1);
    } else if (k == key::Right) {
      column_ = (column_ + 1) % kRecordFieldCount;
    } else if (k == key::Left) {
      column_ = (column_ + kRecordFieldCount - 1) % kRecordFieldCount;
    } else if (k == key::Enter) {
      const RecordField& f = kRecordFields[column_];
      open(Mode::Roster, f.minimum.of(layout_), f.maximum.of(layout_),
           f.digits);
      field_ = &f;
    } else if (k == key::p || k == key::P) {
      mode_ = Mode::Prestige;
    } else if (k == key::q || k == key::Q) {
      from_ = Mode::Roster;
      mode_ = Mode::Quit;
    }
  }

  void open(Mode back, unsigned least, unsigned most, int digits) {
    entryBack_ = back;
    least_ = least;
    most_ = most;
    digits_ = std::min(digits, 5);
    typed_.clear();
    mode_ = Mode::Entry;
  }

  void entry(uint16_t k) {
    const int digit = key::digitOf(k);
    if (digit >= 0 && static_cast<int>(typed_.size()) < digits_)
      typed_ += static_cast<char>('0' + digit);
    if (k == key::Backspace && !typed_.empty()) typed_.pop_back();
    if (k != key::Enter) return;
    if (typed_.empty()) {
      mode_ = entryBack_;
      return;
    }
    const unsigned value = static_cast<unsigned>(std::stoul(typed_));
    if (value < least_ || value > most_) return;  // the digits stay
    write(value);
    changes_ = true;
    mode_ = entryBack_;
  }

  // The accepted value, as the save stores it: a unit's value in its
  // record (experience as its remainder by 100, then its hundreds), a
  // side's prestige as a word, low byte first.
  void write(unsigned value) {
    std::vector<uint8_t>& b = expected.saved;
    if (entryBack_ == Mode::Prestige) {
      const size_t at = layout_.prestigeOffset + (allied_ ? 2u : 0u);
      b[at] = static_cast<uint8_t>(value & 0xFF);
      b[at + 1] = static_cast<uint8_t>(value >> 8);
      return;
    }
    const size_t at = size_t{units_[static_cast<size_t>(top_ + row_ - 1)]} +
                      static_cast<size_t>(field_->offset);
    if (field_->storage == Storage::Hundreds) {
      b[at] = static_cast<uint8_t>(value % 100);
      b[at + 1] = static_cast<uint8_t>(value / 100);
    } else {
      b[at] = static_cast<uint8_t>(value);
    }
  }

  void prestigePanel(uint16_t k) {
    if (k == key::p || k == key::P) {
      mode_ = Mode::Roster;
    } else if (k == key::Enter) {
      open(Mode::Prestige, 0, 65535, 5);
    } else if (k == key::Up || k == key::Down) {
      allied_ = !allied_;
    } else if (k == key::q || k == key::Q) {
      from_ = Mode::Prestige;
      mode_ = Mode::Quit;
    }
  }

  void quitQuestion(uint16_t k) {
    if (k == key::n || k == key::N) {
      mode_ = from_;
    } else if (k == key::y || k == key::Y) {
      if (changes_) {
        mode_ = Mode::Save;
      } else {
        end(false);
      }
    }
  }

  // (A save whose bytes the edits leave as they were is not written, and
  // the program ends all the same, with nothing waiting for a key.)
  void saveQuestion(uint16_t k) {
    if (k == key::n || k == key::N) end(false);
    if (k == key::y || k == key::Y) end(true);
  }

  void end(bool saving) {
    mode_ = Mode::Ended;
    expected.ended = true;
    expected.saving = saving;
  }

  const std::vector<uint16_t>& units_;
  const KnownLayout& layout_;
  const int n_;
  Mode mode_ = Mode::Roster;
  Mode from_ = Mode::Roster;       // where the quit question was asked
  Mode entryBack_ = Mode::Roster;  // where the entry field was opened
  int top_ = 1, row_ = 0;          // the roster's first unit; the cursor row
  size_t column_ = 0;              // the cursor's value column
  bool allied_ = true;             // the prestige marker's side
  bool changes_ = false;           // a value was accepted
  const RecordField* field_ = nullptr;
  unsigned least_ = 0, most_ = 0;
  int digits_ = 0;
  std::string typed_;
};

}  // namespace

Expected expectedRun(const std::vector<uint8_t>& save,
                     const std::vector<uint16_t>& keys) {
  const SaveFacts facts = readSave(save);
  const KnownLayout* layout = findLayout(static_cast<long>(save.size()));
  if (layout == nullptr || facts.scan.units.empty()) {
    Expected none;
    none.saved = save;
    return none;
  }
  Model model(save, facts.scan.units, *layout);
  for (const uint16_t k : keys) model.key(k);
  // Edits not saved stay in the working copy; the save is as it was.
  if (!model.expected.saving) model.expected.saved = save;
  return model.expected;
}

std::string checkSave(const std::vector<uint8_t>& before,
                      const std::vector<uint8_t>& expected,
                      const std::vector<uint8_t>& after) {
  if (after.size() != expected.size())
    return "the save's length is " + std::to_string(after.size()) + ", not " +
           std::to_string(expected.size());
  const std::vector<uint16_t> units = readSave(before).scan.units;
  const KnownLayout* layout = findLayout(static_cast<long>(before.size()));
  for (size_t o = 0; o < after.size(); ++o)
    if (after[o] != expected[o])
      return placeOf(o, units, layout) + " is " + std::to_string(after[o]) +
             ", not " + std::to_string(expected[o]) + " (it was " +
             std::to_string(before[o]) + ")";
  return "";
}

std::string runOne(const uint8_t* data, size_t size, bool* changed,
                   bool* confirmedOut) {
  if (changed) *changed = false;
  if (confirmedOut) *confirmedOut = false;
  if (size < 2) return "";
  std::vector<uint8_t> save;
  std::vector<uint16_t> keys;
  size_t next = 1;
  while (next < size && data[next] != kEndOfKeys && keys.size() < kMostKeys)
    keys.push_back(kKeys[data[next++] % kKeyCount]);
  if (next < size && data[next] == kEndOfKeys) ++next;
  if (data[0] == 255) {
    save.assign(data + next, data + size);
  } else {
    const int layout = data[0] % 28;
    build::SaveSpec recipe;
    recipe.layout = layout;
    recipe.units = build::sampleUnits(3, layout);
    save = build::buildSave(recipe);
    const size_t start = kKnownLayouts[layout].minUnitOffset;
    for (size_t i = 0; next < size && start + i < save.size(); ++i)
      save[start + i] = data[next++];
  }
  const std::string name = folder() + "/game.sv0";
  build::writeFile(name, save);

  ScriptedBackend backend;
  backend.type("1");
  backend.keys(keys);
  const int before = static_cast<int>(backend.queue.size() - keys.size());
  // The dialogs' answers in order: a y read while the save question waits.
  // And the first key the roster reads: the model starts there.
  bool confirmed = false;
  int rosterFrom = -1;
  backend.onWait = [&](const Console& con) {
    if (!backend.queue.empty() && saveQuestionShown(con) &&
        isYes(backend.queue.front()))
      confirmed = true;
    if (rosterFrom < 0 && rosterShown(con)) rosterFrom = backend.taken - before;
  };
  Console console(backend);
  Files files(folder());
  Editor editor(console, files);
  bool ended = true;
  try {
    editor.run();
  } catch (const ScriptEnded&) {
    ended = false;
  }

  std::string problem;
  std::error_code ignored;
  const std::string backup = "game.sv0.qm-backup.1";
  const bool saved = ended && confirmed;
  if (confirmedOut) *confirmedOut = saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    const std::string left = entry.path().filename().string();
    if (left == "game.sv0") continue;
    if (left == backup && saved) {
      if (build::readFile(folder() + "/" + backup) != save)
        problem = "the backup is not the save as it was";
      continue;
    }
    problem = "the run left " + left + " in the game folder";
  }
  // (A save of the bytes it already holds writes nothing, and keeps none.)
  if (saved && problem.empty() && build::readFile(name) != save &&
      !std::filesystem::exists(folder() + "/" + backup))
    problem = "a confirmed save kept no backup";
  for (const auto& entry : std::filesystem::directory_iterator(folder()))
    if (entry.path().filename() != "game.sv0")
      std::filesystem::remove_all(entry.path(), ignored);
  if (!problem.empty()) return problem;

  // The units the save's own bytes hold (the save core's reading); the
  // editor, once it has scanned, holds the same table.
  const std::vector<uint16_t> units = readSave(save).scan.units;
  if (editor.NumberOfUnits > 0) {
    const int count = std::min<int>(editor.NumberOfUnits, 999);
    const std::vector<uint16_t> scanned(editor.Unit + 1,
                                        editor.Unit + 1 + count);
    if (scanned != units)
      return "the editor's unit table is not the one the save's bytes give";
  }
  const std::vector<uint8_t> after = build::readFile(name);
  if (changed) *changed = after != save;
  // Before the roster (the slot menu, a save refused) nothing is written,
  // however the program ends.
  Expected expected;
  expected.saved = save;
  expected.ended = ended;
  if (rosterFrom >= 0)
    expected = expectedRun(
        save, std::vector<uint16_t>(keys.begin() + rosterFrom, keys.end()));
  if (expected.ended != ended)
    return expected.ended ? "the keys end the program, but it waits for more"
                          : "the program ended where the keys do not end it";
  if (expected.saving != saved)
    return expected.saving ? "the keys confirm a save the program did not ask"
                           : "the program saved where the keys do not";
  return checkSave(save, expected.saved, after);
}

}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = qm::fuzz::runOne(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
