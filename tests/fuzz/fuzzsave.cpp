/*
 * Builds saves from two input bytes, encodes values into them independently of the program, and
 * runs the command line in-process on a real folder to judge the result. A caller makes a save
 * with fuzzSave, turns a copy into the model with storeValue and storePrestige, and hands both to
 * runChange; where no model can be given, runUnmodelled limits which bytes may differ. Both runs
 * share one game folder, so each empties it and puts the save in before parsing. Verdicts are
 * strings, and an empty one means the check passed.
 */
#include "fuzzsave.h"

#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "harness.h"
#include "save/facts.h"
#include "save/fields.h"
#include "savebuilder.h"

namespace qm::fuzz {

namespace {

// Made on the first call and kept until the process ends, so files left by one run are still there
// when the next begins, and two runs must not overlap.
const test::GameFolder& folder() {
  static const test::GameFolder f;
  return f;
}

std::string firstDifference(const std::vector<uint8_t>& got,
                            const std::vector<uint8_t>& want) {
  // Lengths come first because the loop below indexes both vectors by the size of `got`.
  if (got.size() != want.size())
    return "its length is " + std::to_string(got.size()) + ", not " +
           std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) +
             ", not " + std::to_string(want[i]);
  return "";
}

// The folder after the run: the save holding `saved`, the backup holding
// `backup` where one is wanted, nothing else.
std::string folderHolds(const std::vector<uint8_t>& saved,
                        const std::vector<uint8_t>* backup) {
  const std::vector<std::string> entries = folder().entries();
  std::vector<std::string> wanted = {"game.sv0"};
  if (backup != nullptr) wanted.emplace_back("game.sv0.qm-backup.1");
  // The vectors are compared in order, so this relies on entries() listing the save before its
  // backup. An extra file fails here as surely as a missing one.
  if (entries != wanted) {
    std::string list;
    for (const std::string& e : entries) list += " " + e;
    return "the game folder holds" + list;
  }
  if (const std::string d = firstDifference(folder().get("game.sv0"), saved);
      !d.empty())
    return "the save: " + d;
  if (backup != nullptr)
    if (const std::string d =
            firstDifference(folder().get("game.sv0.qm-backup.1"), *backup);
        !d.empty())
      return "the backup: " + d;
  return "";
}

}  // namespace

std::vector<build::UnitSpec> fuzzUnits(uint8_t layout, uint8_t units) {
  std::vector<build::UnitSpec> all =
      build::sampleUnits(1 + units % 13, layout % 28);
  // With `units` 20 there are 1 + 20 % 13 = 8 units, and 20 / 13 = 1 is odd, so indexes 1, 4 and 7
  // get strength 0. Index 0 is never touched.
  if ((units / 13) % 2 == 1)
    for (size_t i = 1; i < all.size(); i += 3) all[i].strength = 0;
  return all;
}

std::vector<uint8_t> fuzzSave(uint8_t layout, uint8_t units) {
  build::SaveSpec recipe;
  recipe.layout = layout % 28;
  recipe.units = fuzzUnits(layout, units);
  return build::buildSave(recipe);
}

void storeValue(std::vector<uint8_t>& save, uint16_t record,
                const std::string& field, unsigned v) {
  // The result is dereferenced at once, so `field` must be a key that findField knows.
  const RecordField& f = *findField(field);
  const size_t at = size_t{record} + static_cast<size_t>(f.offset);
  if (f.storage == Storage::Hundreds) {
    // 420 is stored as 20, then 4; loadValue gives back 20 + 100 * 4.
    save[at] = static_cast<uint8_t>(v % 100);
    save[at + 1] = static_cast<uint8_t>(v / 100);
  } else {
    save[at] = static_cast<uint8_t>(v);
  }
}

unsigned loadValue(const std::vector<uint8_t>& save, uint16_t record,
                   const std::string& field) {
  const RecordField& f = *findField(field);
  const size_t at = size_t{record} + static_cast<size_t>(f.offset);
  if (f.storage == Storage::Hundreds) return save[at] + 100u * save[at + 1];
  return save[at];
}

unsigned loadPrestige(const std::vector<uint8_t>& save,
                      const KnownLayout& layout, bool allied) {
  // The axis word comes first and the allied word two bytes after it.
  const size_t at = layout.prestigeOffset + (allied ? 2u : 0u);
  return save[at] + 256u * save[at + 1];
}

void storePrestige(std::vector<uint8_t>& save, const KnownLayout& layout,
                   bool allied, unsigned v) {
  const size_t at = layout.prestigeOffset + (allied ? 2u : 0u);
  save[at] = static_cast<uint8_t>(v & 0xFF);
  save[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::string runChange(std::vector<std::string> args,
                      const std::vector<uint8_t>& save,
                      const std::optional<std::vector<uint8_t>>& model,
                      bool dryRun, bool plainRefusal) {
  std::error_code ignored;
  // A backup left by an earlier run would otherwise fail folderHolds. Removal errors are ignored
  // here, but a file that stays behind still shows up in that check.
  for (const std::string& e : folder().entries())
    std::filesystem::remove_all(folder().file(e), ignored);
  folder().put("game.sv0", save);
  args.push_back(folder().path);
  const cli::Command command = cli::parse(args);
  std::ostringstream out, err;
  cli::Output output{out, err, false, {}};
  const int status = cli::run(command, output);
  const std::string said = " (said: " + err.str().substr(0, 300) + ")";
  if (!model) {
    if (status != cli::kWrongCommand)
      return "a command the rules refuse ended with status " +
             std::to_string(status) + said;
    // The last character of the message is left out of the test, so a closing newline does not
    // count as a raw byte.
    if (plainRefusal)
      for (const char c : err.str().substr(0, err.str().size() - 1))
        if (c < 0x20 || c > 0x7E) return "the refusal quotes a byte raw" + said;
    if (const std::string f = folderHolds(save, nullptr); !f.empty())
      return "after a refusal " + f;
    return "";
  }
  if (status != cli::kDone)
    return "a command the rules accept ended with status " +
           std::to_string(status) + said;
  // A model equal to the save means the command set values already there, so no backup may appear.
  if (dryRun || *model == save) {
    if (const std::string f = folderHolds(save, nullptr); !f.empty())
      return (dryRun ? "after --dry-run " : "with nothing to change ") + f;
    return "";
  }
  if (const std::string f = folderHolds(*model, &save); !f.empty())
    return "after the change " + f;
  return "";
}

std::string runUnmodelled(std::vector<std::string> args,
                          const std::vector<uint8_t>& save) {
  std::error_code ignored;
  for (const std::string& e : folder().entries())
    std::filesystem::remove_all(folder().file(e), ignored);
  folder().put("game.sv0", save);
  args.push_back(folder().path);
  std::ostringstream out, err;
  cli::Output output{out, err, false, {}};
  const int status = cli::run(cli::parse(args), output);
  if (status == cli::kWrongCommand) {
    if (const std::string f = folderHolds(save, nullptr); !f.empty())
      return "after a refusal " + f;
    return "";
  }
  if (status != cli::kDone)
    return "the command ended with status " + std::to_string(status);
  const std::vector<uint8_t> after = folder().get("game.sv0");
  // Must precede the byte loop, which indexes `after` up to the old size.
  if (after.size() != save.size()) return "the save's length changed";
  // Read from the save as it was before the run, so the command's own output cannot widen the set
  // of bytes allowed to change.
  const SaveFacts facts = readSave(save);
  std::vector<bool> value(save.size(), false);
  for (const uint16_t record : facts.scan.units)
    for (const RecordField& f : kRecordFields)
      for (int k = 0; k < f.width(); ++k)
        value[size_t{record} + static_cast<size_t>(f.offset + k)] = true;
  // Two prestige words of two bytes each, one per side.
  for (size_t k = 0; k < 4; ++k) value[facts.layout->prestigeOffset + k] = true;
  for (size_t i = 0; i < save.size(); ++i)
    if (after[i] != save[i] && !value[i])
      return "byte " + std::to_string(i) + ", no value's, changed";
  // `after` is compared with itself here, so what this really tests is the list of files and the
  // backup's bytes.
  if (const std::string f = folderHolds(after, after == save ? nullptr : &save);
      !f.empty())
    return "after the change " + f;
  return "";
}

}  // namespace qm::fuzz
