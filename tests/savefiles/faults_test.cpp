// Every file operation of listing the slots, opening the chosen save, making
// its working copy and writing it back, made to fail (and every write made to
// come up short) in turn. Whatever fails, the save afterwards is exactly as
// it was or exactly the edited version, and the screen says which.
//
// An operation is picked by what it is (the operation, the file, what the
// program is doing) and by the bytes it covers, never by how many came
// before it: a write made in one block or byte by byte is picked alike.
#include "faults.h"

#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/signals.h"
#include "runs.h"
#include "system.h"

namespace qm::test {
namespace {

TEST(Faults, EveryFailingFileOperationLeavesTheSaveWholeAndSaysSo) {
  using K = Fault::Kind;
  struct Case {
    const char* what;
    std::vector<Injected> faults;
    Outcome outcome;
    std::vector<std::string> said;            // on some screen of the run
    std::vector<std::string> left = {kSave};  // the folder afterwards
  };
  const std::string notAvailable = "-not available-";
  // With no other save, the file and the reason are said in place of
  // "No Panzer General saved game files were found!".
  const std::string unread = "game.sv0 cannot be read: Input/output error.";
  const std::string unchanged = "The saved game has not been changed.";
  const std::string eio = "Input/output error";
  const std::string asItWas = "game.sv0 is as it was, read back from the disk.";
  const std::string holdsEdits =
      "game.sv0 holds your edits, read back from the disk.";
  const std::string checkFails =
      "Nothing was saved: game.sv0 cannot be read to check it: ";
  const std::string copyUnread =
      "Nothing was saved: the working copy cannot be read: ";
  const std::string noNew =
      "Nothing was saved: the new version of game.sv0 cannot be written: ";
  const std::string noBackup =
      "Nothing was saved: the backup game.sv0.qm-backup.1 cannot be made: ";
  const std::string noVersion =
      "Nothing was saved: no backup of game.sv0 can be made: ";
  const std::string again = "save again, or quit without saving.";
  const std::vector<std::string> withBackup = {kSave, kBackup};
  const std::vector<Case> cases = {
      // Listing: the menu's look at each slot. The slot is not available,
      // and with no other save, the menu has nothing to offer.
      {"listing: open",
       {{FileOp::Open, kSave, Phase::Listing}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: seek to the end",
       {{FileOp::Seek, kSave, Phase::Listing, kEnd}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: length",
       {{FileOp::Tell, kSave, Phase::Listing}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: seek to the labels",
       {{FileOp::Seek, kSave, Phase::Listing, 1}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: label 1",
       {{FileOp::Read, kSave, Phase::Listing, 1}},
       Outcome::AsItWas,
       {notAvailable, unread}},
      {"listing: label 2 comes up short",
       {{FileOp::Read, kSave, Phase::Listing, 15, K::Short}},
       Outcome::AsItWas,
       {notAvailable, "game.sv0 cannot be read: unexpected end of file."}},

      // Opening the chosen save and making its working copy.
      {"opening: open for update",
       {{FileOp::Open, kSave, Phase::Opening}},
       Outcome::AsItWas,
       {"game.sv0 cannot be opened for editing:", eio + ".", unchanged}},
      {"opening: the lock",
       {{FileOp::Lock, kSave, Phase::Opening}},
       Outcome::AsItWas,
       {"game.sv0 cannot be locked for editing:", eio + ".", unchanged}},
      {"opening: seek to the end",
       {{FileOp::Seek, kSave, Phase::Opening, kEnd}},
       Outcome::AsItWas,
       {"Reading the save failed (seek of game.sv0):", unchanged}},
      {"opening: length",
       {{FileOp::Tell, kSave, Phase::Opening}},
       Outcome::AsItWas,
       {"Reading the save failed (tell of game.sv0):", unchanged}},
      {"opening: making the working copy",
       {{FileOp::Temporary, kCopy, Phase::Opening}},
       Outcome::AsItWas,
       {"The working copy of game.sv0 cannot be made:", eio + ".", unchanged}},
      {"copying: seek the save to its start",
       {{FileOp::Seek, kSave, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (seek of game.sv0):", unchanged}},
      {"copying: seek the working copy to its start",
       {{FileOp::Seek, kCopy, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Reading the working copy failed (seek of the working copy):",
        unchanged}},
      {"copying: reading the first byte",
       {{FileOp::Read, kSave, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):", eio + ".", unchanged}},
      {"copying: reading half-way",
       {{FileOp::Read, kSave, Phase::Opening, 5000}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):", eio + ".", unchanged}},
      {"copying: the end met before the last byte",
       {{FileOp::Read, kSave, Phase::Opening, kLast, K::Short}},
       Outcome::AsItWas,
       {"Reading the save failed (read of game.sv0):",
        "unexpected end of file.", unchanged}},
      {"copying: writing the first byte",
       {{FileOp::Write, kCopy, Phase::Opening, 0}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        eio + ".", unchanged}},
      {"copying: a full disk half-way",
       {{FileOp::Write, kCopy, Phase::Opening, 5000, K::Short}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        "No space left on device.", unchanged}},
      {"copying: writing the last byte",
       {{FileOp::Write, kCopy, Phase::Opening, kLast}},
       Outcome::AsItWas,
       {"Writing the working copy failed (write of the working copy):",
        unchanged}},
      {"copying: flushing the working copy",
       {{FileOp::Flush, kCopy, Phase::Opening}},
       Outcome::AsItWas,
       {"Writing the working copy failed (flush of the working copy):",
        unchanged}},
      {"copying: seek to the copy's label",
       {{FileOp::Seek, kCopy, Phase::Opening, 1}},
       Outcome::AsItWas,
       {"Reading the working copy failed (seek of the working copy):",
        unchanged}},
      {"copying: reading the copy's label",
       {{FileOp::Read, kCopy, Phase::Opening, 1}},
       Outcome::AsItWas,
       {"Reading the working copy failed (read of the working copy):",
        unchanged}},

      // Saving: reading the working copy.
      {"saving: seek the working copy",
       {{FileOp::Seek, kCopy, Phase::Reading, 0}},
       Outcome::AsItWas,
       {copyUnread + eio + " (seek).", asItWas, again}},
      {"saving: reading the working copy's first byte",
       {{FileOp::Read, kCopy, Phase::Reading, 0}},
       Outcome::AsItWas,
       {copyUnread + eio + " (read).", asItWas, again}},
      {"saving: the working copy ends before its last byte",
       {{FileOp::Read, kCopy, Phase::Reading, kLast, K::Short}},
       Outcome::AsItWas,
       {copyUnread + "unexpected end of file (read).", asItWas}},
      // Saving: the check that the save is still as it was opened.
      {"check: where the save's name leads",
       {{FileOp::Status, kSave, Phase::Check}},
       Outcome::AsItWas,
       {checkFails + eio + " (status).", asItWas, again}},
      {"check: seek to the end",
       {{FileOp::Seek, kSave, Phase::Check, kEnd}},
       Outcome::AsItWas,
       {checkFails + eio + " (seek).", asItWas, again}},
      {"check: length",
       {{FileOp::Tell, kSave, Phase::Check}},
       Outcome::AsItWas,
       {checkFails + eio + " (tell).", asItWas}},
      {"check: seek to the start",
       {{FileOp::Seek, kSave, Phase::Check, 0}},
       Outcome::AsItWas,
       {checkFails + eio + " (seek).", asItWas}},
      {"check: reading the first byte",
       {{FileOp::Read, kSave, Phase::Check, 0}},
       Outcome::AsItWas,
       {checkFails + eio + " (read).", asItWas}},
      {"check: the end met before the last byte",
       {{FileOp::Read, kSave, Phase::Check, kLast, K::Short}},
       Outcome::AsItWas,
       {checkFails + "unexpected end of file (read).", asItWas}},
      // Saving: the new file beside the save. Made, locked and given the
      // save's mode before anything else; when that fails, it goes again.
      {"new file: making it",
       {{FileOp::Create, kNew, Phase::Prepare}},
       Outcome::AsItWas,
       {noNew + eio + " (create).", asItWas, again}},
      {"new file: its lock",
       {{FileOp::Lock, kNew, Phase::Prepare}},
       Outcome::AsItWas,
       {noNew + eio + " (lock).", asItWas, again}},
      {"new file: its mode",
       {{FileOp::Mode, kNew, Phase::Prepare}},
       Outcome::AsItWas,
       {noNew + eio + " (change of mode).", asItWas, again}},
      // A file system without modes (FAT through FUSE refuses a change of
      // mode with ENOSYS, the kernel's FAT with EPERM): the new file keeps
      // what it can hold, and the save goes on.
      {"new file: no modes (FAT through FUSE)",
       {{FileOp::Mode, kNew, Phase::Prepare, kAnyByte, K::Fail, ENOSYS}},
       Outcome::Edited,
       {},
       withBackup},
      {"new file: no modes (the kernel's FAT)",
       {{FileOp::Mode, kNew, Phase::Prepare, kAnyByte, K::Fail, EPERM}},
       Outcome::Edited,
       {},
       withBackup},
      {"backup: no modes for the copy",
       {{FileOp::Mode, kBackupNew, Phase::Backup, kAnyByte, K::Fail, ENOSYS}},
       Outcome::Edited,
       {},
       withBackup},
      // Saving: the backup, a copy, before the save is touched. When it
      // cannot be made, nothing is written.
      {"backup: listing the versions",
       {{FileOp::List, kAnyFile, Phase::Backup}},
       Outcome::AsItWas,
       {noVersion + eio + " (list).", asItWas, again}},
      {"backup: making the copy",
       {{FileOp::Create, kBackupNew, Phase::Backup}},
       Outcome::AsItWas,
       {noBackup + eio + " (create).", asItWas, again}},
      {"backup: the copy's write fails",
       {{FileOp::Write, kBackupNew, Phase::Backup, 0}},
       Outcome::AsItWas,
       {noBackup + eio + " (write).", asItWas, again}},
      {"backup: the copy's sync fails",
       {{FileOp::Sync, kBackupNew, Phase::Backup}},
       Outcome::AsItWas,
       {noBackup + eio + " (sync).", asItWas, again}},
      {"backup: given its number",
       {{FileOp::Rename, kBackupNew, Phase::Backup}},
       Outcome::AsItWas,
       {noBackup + eio + " (rename).", asItWas, again}},
      // Once it has its number, a failure says it is kept.
      {"backup: the folder's sync",
       {{FileOp::SyncFolder, kAnyFile, Phase::Backup}},
       Outcome::AsItWas,
       {"Nothing was saved: its previous version was kept as " +
            std::string(kBackup) + ", but then: " + eio +
            " (sync of the folder).",
        asItWas, again},
       withBackup},
      {"backup: the folder cannot be synced at all",
       {{FileOp::SyncFolder, kAnyFile, Phase::Backup, kAnyByte, K::Fail,
         EINVAL}},
       Outcome::Edited,
       {},
       withBackup},
      // Saving: the new version written into the new file, synced and read
      // back, before the backup is kept. When that fails, the new file goes;
      // the save is untouched and no backup is made.
      {"write: seek to the start",
       {{FileOp::Seek, kNew, Phase::Write, 0}},
       Outcome::AsItWas,
       {noNew + eio + " (seek).", asItWas, again}},
      {"write: the first byte",
       {{FileOp::Write, kNew, Phase::Write, 0}},
       Outcome::AsItWas,
       {noNew + eio + " (write).", asItWas, again}},
      {"write: a full disk at once",
       {{FileOp::Write, kNew, Phase::Write, 0, K::Short}},
       Outcome::AsItWas,
       {noNew + "No space left on device (write).", asItWas}},
      {"write: half-way",
       {{FileOp::Write, kNew, Phase::Write, 12000}},
       Outcome::AsItWas,
       {noNew + eio + " (write).", asItWas}},
      {"write: a full disk half-way",
       {{FileOp::Write, kNew, Phase::Write, 12000, K::Short}},
       Outcome::AsItWas,
       {noNew + "No space left on device (write).", asItWas}},
      {"write: the last byte",
       {{FileOp::Write, kNew, Phase::Write, kLast}},
       Outcome::AsItWas,
       {noNew + eio + " (write).", asItWas}},
      {"sync",
       {{FileOp::Sync, kNew, Phase::Sync}},
       Outcome::AsItWas,
       {noNew + eio + " (sync).", asItWas}},
      {"read-back: seek to the end",
       {{FileOp::Seek, kNew, Phase::ReadBack, kEnd}},
       Outcome::AsItWas,
       {noNew + eio + " (seek).", asItWas}},
      {"read-back: read",
       {{FileOp::Read, kNew, Phase::ReadBack, 0}},
       Outcome::AsItWas,
       {noNew + eio + " (read).", asItWas}},
      {"read-back: the end met before the last byte",
       {{FileOp::Read, kNew, Phase::ReadBack, kLast, K::Short}},
       Outcome::AsItWas,
       {noNew + "unexpected end of file (read).", asItWas}},
      // Saving: the rename over the save, after one last look at it.
      {"replace: the last look at the save",
       {{FileOp::Read, kSave, Phase::Replace, 0}},
       Outcome::AsItWas,
       {noNew + eio + " (read).", asItWas, again},
       withBackup},
      {"replace: the rename",
       {{FileOp::Rename, kNew, Phase::Replace}},
       Outcome::AsItWas,
       {noNew + eio + " (rename).", asItWas, "Its one version is kept.", again},
       withBackup},
      // Saving: the folder's sync after the rename. The save holds the
      // edits; a failed sync is said, one refused is not.
      {"the folder's sync after the rename",
       {{FileOp::SyncFolder, kAnyFile, Phase::FolderSync}},
       Outcome::Edited,
       {"game.sv0 has been saved, but the sync of its folder failed: " + eio +
            " (sync of the folder).",
        holdsEdits, "A power cut now could still bring back the previous one.",
        "Press any key to end."},
       withBackup},
      {"the folder cannot be synced at all",
       {{FileOp::SyncFolder, kAnyFile, Phase::FolderSync, kAnyByte, K::Fail,
         EINVAL}},
       Outcome::Edited,
       {},
       withBackup},
      // A folder this user may write and search but not read (mode 1733)
      // cannot be opened to be synced: as a file system without folder
      // syncs, after the version and after the save alike.
      {"the folder cannot be opened to sync it, after the version",
       {{FileOp::SyncFolder, kAnyFile, Phase::Backup, kAnyByte, K::Fail,
         EACCES}},
       Outcome::Edited,
       {},
       withBackup},
      {"the folder cannot be opened to sync it, after the save",
       {{FileOp::SyncFolder, kAnyFile, Phase::FolderSync, kAnyByte, K::Fail,
         EACCES}},
       Outcome::Edited,
       {},
       withBackup},
      // ... as other systems say it: not supported there (ENOTSUP, its
      // own number on macOS and the BSDs), or no sync of a folder opened
      // for reading only (EBADF).
      {"the folder cannot be synced: not supported",
       {{FileOp::SyncFolder, kAnyFile, Phase::FolderSync, kAnyByte, K::Fail,
         ENOTSUP}},
       Outcome::Edited,
       {},
       withBackup},
      {"the folder cannot be synced: opened for reading only",
       {{FileOp::SyncFolder, kAnyFile, Phase::FolderSync, kAnyByte, K::Fail,
         EBADF}},
       Outcome::Edited,
       {},
       withBackup},
      // What the report says comes from reading the save back; when that
      // fails too, it says so.
      {"report: the save cannot be read back",
       {{FileOp::Write, kNew, Phase::Write, 0},
        {FileOp::Read, kSave, Phase::Report, 0}},
       Outcome::AsItWas,
       {noNew + eio + " (write).",
        "game.sv0 cannot be read back: " + eio + " (read).", again}},
      // Closing after the save was written. The save is the edited one;
      // nothing more is said.
      {"closing the working copy",
       {{FileOp::Close, kCopy, Phase::Closing}},
       Outcome::Edited,
       {},
       withBackup},
      {"closing the save",
       {{FileOp::Close, kSave, Phase::Closing}},
       Outcome::Edited,
       {},
       withBackup},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Windows' files have no permission bits to change: a new file has
    // the save's mode already, and no change of mode is asked for.
    if (!systemHasFileModes() && c.faults.back().op == FileOp::Mode) continue;
    SaveBackRun run;
    Injector injector{c.faults, static_cast<long>(run.before.size()), {}};
    run.s.files.fault = [&](const Operation& o) { return injector(o); };
    // After a failed save-back: a key, the roster again, and quitting
    // without saving.
    run.s.backend.keys({kAnyKey, key::Q, key::y, key::n});
    run.s.run();

    EXPECT_EQ(run.s.status, 1);
    EXPECT_TRUE(injector.fired[c.faults.size() - 1]) << "never picked";
    EXPECT_EQ(run.s.folder.get(kSave),
              c.outcome == Outcome::Edited ? run.edited : run.before);
    EXPECT_EQ(run.s.folder.entries(), c.left);
    // A backup, whenever there is one, holds the save as it was.
    if (c.left.size() > 1) {
      EXPECT_EQ(run.s.folder.get(kBackup), run.before);
    }
    for (const std::string& text : c.said)
      EXPECT_TRUE(run.shown(text)) << "not shown: " << text;
    if (c.outcome == Outcome::Edited) {
      EXPECT_FALSE(run.shown("Nothing was saved"));
      EXPECT_FALSE(run.shown("Saving failed"));
      for (int y = 1; y <= kRows; ++y) EXPECT_TRUE(blank(run.s, y));
    }
    // The bell with every failure; never a word of success, nor of damage,
    // when the save is as it was.
    if (c.said.empty()) {
      EXPECT_EQ(run.s.backend.bells, 0);
    } else {
      EXPECT_GE(run.s.backend.bells, 1);
    }
    if (c.outcome == Outcome::AsItWas) {
      if (c.faults[0].phase != Phase::Listing &&
          c.faults[0].phase != Phase::Opening) {
        EXPECT_TRUE(run.shown("Press any key to go back to the roster."));
      }
      EXPECT_FALSE(run.shown("has been saved"));
      EXPECT_FALSE(run.shown("may be damaged"));
    }
  }
}

// A save-back that does not replace the save leaves the previous backup
// exactly as it was: the new version is written before the backup is kept,
// and the save is looked at again just before.
TEST(Faults, AFailedSaveBackLeavesThePreviousBackupAsItWas) {
  using K = Fault::Kind;
  const std::vector<uint8_t> previous = {'o', 'l', 'd', 0, 0xff};
  struct Case {
    const char* what;
    Injected fault;
    bool changeSave = false;  // the game saves the slot as the fault is met
  };
  const std::vector<Case> cases = {
      {"the new version's first byte", {FileOp::Write, kNew, Phase::Write, 0}},
      {"a full disk half-way",
       {FileOp::Write, kNew, Phase::Write, 12000, K::Short}},
      {"the new version's sync", {FileOp::Sync, kNew, Phase::Sync}},
      {"the read-back", {FileOp::Read, kNew, Phase::ReadBack, 0}},
      {"the save changed while the new version was written",
       {FileOp::Write, kNew, Phase::Write, 0, K::None},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveBackRun run;
    run.s.folder.put(kBackup, previous);
    std::vector<uint8_t> theirs = run.before;
    theirs[200] ^= 0x5a;
    Injector injector{{c.fault}, static_cast<long>(run.before.size()), [&] {
                        if (c.changeSave) run.s.folder.put(kSave, theirs);
                      }};
    run.s.files.fault = [&](const Operation& o) { return injector(o); };
    run.s.backend.keys({kAnyKey, key::Q, key::y, key::n});
    run.s.run();

    EXPECT_TRUE(injector.fired[0]) << "never picked";
    EXPECT_TRUE(run.shown("Nothing was saved"));
    EXPECT_EQ(run.s.folder.get(kSave), c.changeSave ? theirs : run.before);
    EXPECT_EQ(run.s.folder.get(kBackup), previous);
    EXPECT_EQ(run.s.folder.entries(),
              (std::vector<std::string>{kSave, kBackup}));
  }
}

}  // namespace
}  // namespace qm::test
