// An input is a save and a key script. Its first byte chooses a known layout
// or, when it is 255, says that the save is given whole. Key bytes follow
// (kKeys), up to the byte kEndOfKeys or kMostKeys keys, so that a byte put
// in or taken out among them adds or drops one key and nothing else. For a
// known layout, the builder makes a save with three units and the remaining
// bytes are laid over it from the start of its unit region, so that the scan
// and the roster see arbitrary records; for a whole save, the remaining bytes
// are the save, of whatever length.
//
// The check after the run: the save on disk is byte for byte what it was,
// unless the program ended after the save question "Save changes? (y/n)"
// was answered y (the answer being the key the program read while that
// question was on the screen); then it has the same length and differs from
// the original only in the fields the editors write (the value fields of
// kRecordFields of a unit the scan accepted, each within its bounds, and the
// two prestige words), and the backup beside it holds the original (unless
// the save holds the very bytes it held: then nothing was written, and no
// backup made). Nothing else is left in the game folder.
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

// The save question is on the screen: the next key read answers it.
bool saveQuestionShown(const Console& con) {
  return con.text(17, 26, 50) == "   Save changes? (y/n)   ";
}

std::string at(const char* what, size_t offset, unsigned before,
               unsigned after) {
  return std::string(what) + " at offset " + std::to_string(offset) +
         " changed from " + std::to_string(before) + " to " +
         std::to_string(after);
}

}  // namespace

std::string checkSave(const std::vector<uint8_t>& before,
                      const std::vector<uint8_t>& after, bool saved,
                      const std::vector<uint16_t>& units) {
  if (after == before) return "";
  if (!saved) return "the save changed without a confirmed save";
  if (after.size() != before.size())
    return "the save's length changed from " + std::to_string(before.size()) +
           " to " + std::to_string(after.size());
  const KnownLayout* layout = findLayout(static_cast<long>(before.size()));
  if (!layout) return "a save of no known length was written";

  // Which unit record each offset of the unit region belongs to, from the
  // scan's table; every entry must be a record boundary of the region.
  std::vector<int> recordAt(before.size(), -1);
  for (const int u : units) {
    if (u < layout->minUnitOffset || u > layout->maxUnitOffset ||
        (u - layout->minUnitOffset) % kRecordSize != 0 ||
        u + kRecordSize > static_cast<int>(before.size()))
      return "the unit table holds " + std::to_string(u) +
             ", not a record of the unit region";
    for (int k = 0; k < kRecordSize; ++k) recordAt[u + k] = u;
  }

  for (size_t o = 0; o < before.size(); ++o) {
    if (before[o] == after[o]) continue;
    if (o >= layout->prestigeOffset && o < layout->prestigeOffset + 4u)
      continue;  // any 16-bit value is a valid prestige
    if (recordAt[o] < 0)
      return at("a byte outside every accepted unit", o, before[o], after[o]);
    const int u = recordAt[o];
    const RecordField* f = fieldCovering(static_cast<int>(o) - u);
    if (f == nullptr)
      return at(("byte " + std::to_string(static_cast<int>(o) - u) +
                 " of a unit record")
                    .c_str(),
                o, before[o], after[o]);
    if (!holdsValidValue(*f, after.data() + u, *layout))
      return at((std::string(f->key) + " out of its bounds").c_str(), o,
                before[o], after[o]);
  }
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
  // The dialogs' answers in order: a y read while the save question waits.
  bool confirmed = false;
  backend.onWait = [&](const Console& con) {
    if (!backend.queue.empty() && saveQuestionShown(con) &&
        isYes(backend.queue.front()))
      confirmed = true;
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
  return checkSave(save, after, saved, units);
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
