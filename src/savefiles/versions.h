// The versions of a save: the bytes each save-back replaced, kept beside the
// file the save's name leads to. The newest is "<save>.qm-backup" (so that
// `mv game.sv3.qm-backup game.sv3` undoes the last save); each older one is
// "<save>.qm-backup.<number>". A version keeps its number for as long as it
// is kept: the newest's is one more than the highest of the older ones, and
// when a newer one comes, the newest is renamed to its own numbered name,
// a name nothing has, before the new one takes the newest's name. No
// version is ever renamed over another, and no name a version has is ever
// reused while it is kept.
//
// Ordinary functions on a Files: they know nothing of the editor or the
// console. The save-back (Editor::KeepBackup) and the command line call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "savefiles/stream.h"

namespace qm::versions {

// How many versions of a save are kept when QM_KEEP_VERSIONS does not say.
constexpr unsigned kDefaultKept = 10;
// The most QM_KEEP_VERSIONS may ask for.
constexpr unsigned kMostKept = 999;
// The environment variable that says how many are kept (1 to kMostKept).
constexpr const char* kKeptVariable = "QM_KEEP_VERSIONS";
// How many are kept: QM_KEEP_VERSIONS when it is a number from 1 to
// kMostKept, kDefaultKept otherwise.
unsigned keptCount();

// Where a save's versions are: the folder of the file its name leads to
// ("" for the game folder itself) and that file's name there.
struct Site {
  std::string folder;
  std::string save;
  // A name in that folder as the Files take it: as it is in the game
  // folder, absolute elsewhere.
  std::string in(const std::string& name) const;
  // The names of the newest and of an older version.
  std::string newest() const;
  std::string older(unsigned number) const;
};
// From the absolute name the save's name leads to (links followed).
Site siteOf(const Files& files, const std::string& target);

// One version as listed.
struct Version {
  unsigned number = 0;
  std::string path;           // as the Files take it (Site::in)
  std::string name;           // in its folder
  FileSystem::Status status;  // looked at without following a link
  // A regular file of the save's owner or of the user this program runs
  // as; anything else by a version's name is never read (why says why).
  bool trusted = false;
  std::string why;
};

// The versions of the save at `site`, newest first; `saveOwner` is the
// save's owner. Names of a version's pattern that are not regular files of
// the save's owner or of this user are listed untrusted.
std::vector<Version> list(Files& files, const Site& site, unsigned saveOwner);

// The trusted version numbered `number` in `all`, or nullptr.
const Version* find(const std::vector<Version>& all, unsigned number);

// A version's bytes, read from a file opened without following a link and
// checked on the open file: the very file listed, regular, of the save's
// owner or of this user, of a known layout's length (`knownLength`), and
// of `saveLength` unless `named` (the user named the version: another
// length is then taken). False, with why in `why`, otherwise.
bool read(Files& files, const Version& v, unsigned saveOwner, long saveLength,
          bool named, bool (*knownLength)(long), std::vector<uint8_t>& bytes,
          std::string& why);

// What keeping a version came to.
struct Kept {
  // The newest version holds the save's bytes: made now, or already there
  // (the same bytes, or the save's own file after a save-back cut short).
  bool kept = false;
  bool made = false;      // a new version was made
  std::string olderName;  // the name the previous newest was given
};

// What keep needs: the save (open, locked), the absolute name it leads to,
// its status, the bytes it holds, and whether its own file may become the
// version (a second name; not when it is about to be written in place).
struct Keep {
  Site site;
  Stream& save;
  const std::string& target;
  const FileSystem::Status& status;
  const std::vector<uint8_t>& bytes;
  bool ownFile;
};

// Keeps the save's bytes as its newest version: its own file under a new
// name (link) where the file system allows and ownFile, otherwise a copy,
// locked while it is written, given the save's owner, group and mode,
// synced and read back; then the previous newest renamed to its own
// numbered name and the folder synced; then the new one renamed into the
// newest's name and the folder synced. Bytes the newest already holds are
// not kept twice. Throws StreamError when it cannot (its temporary file
// removed again); every version there before is still there.
Kept keep(Files& files, const Keep& k);

// Drops the oldest trusted versions beyond `count`, but one that holds
// `save` (the bytes the save now holds: a version just restored stays).
// What cannot be dropped is left for the next time.
void prune(Files& files, const Site& site, unsigned saveOwner, unsigned count,
           const std::vector<uint8_t>& save);

// Gives a new file the owner, group and mode `want`. A file system that
// holds no modes or owners (FAT, through the kernel or through FUSE, refuses
// with ENOSYS, EPERM or EOPNOTSUPP) is taken as it is: what it gives is all
// it can hold. Returns false when the owner was refused with EPERM by a file
// system that does keep owners (the file's owner is not `want`'s); throws
// on other failures.
bool giveOwnerAndMode(Stream& file, const FileSystem::Status& want);

// Why a save's name that is a symbolic link must not be followed: "" when
// it is no link, or a link of this user's or of root's; otherwise the
// reason ("game.sv0 is a symbolic link of user 65534's, ..."). Throws
// StreamError when the name cannot be looked at.
std::string linkRefusal(Files& files, const std::string& name);

}  // namespace qm::versions
