// The names the save-back gives files beside a save. None of them can ever
// be taken for a save slot's ("game.sv0" to "game.sv9", in any case).
#pragma once

#include <string>

namespace qm {

// The base of a save's versions' names: its name as it is in the folder,
// then ".qm-backup" (game.sv3 -> game.sv3.qm-backup, GAME.SV3 ->
// GAME.SV3.qm-backup); each version is that, a dot and its number
// (save/versions.h). An earlier Quartermaster kept its newest version
// under the base itself.
constexpr const char* kBackupSuffix = ".qm-backup";
std::string backupName(const std::string& save);

// The new file a save-back writes before renaming it over `base` (a save,
// or its backup): "." + base + ".qm-new." + six letters or digits, e.g.
// .game.sv3.qm-new.Xa81kd. A fresh random suffix with every call.
std::string newFileName(const std::string& base);

// A name of that pattern whose base is a save slot's name or its backup's:
// what a save-back cut short leaves behind.
bool isLeftNewFile(const std::string& name);
// The same for the file a slot's symbolic link leads to: a name of that
// pattern whose base is `save` (the file's name in its folder) or its
// backup's.
bool isLeftNewFileOf(const std::string& name, const std::string& save);

// The name of the save a name of that pattern is named after (the base,
// without a ".qm-backup"), or "" for a name of no such pattern.
std::string leftNewFileSave(const std::string& name);

// A rollback journal left by an older Quartermaster ("*.qm-journal"): never
// read, only named to the user, who may delete it.
bool isOldJournal(const std::string& name);

// "game.sv0" to "game.sv9", in any case.
bool isSlotName(const std::string& name);

}  // namespace qm
