// The versions of a save: the bytes each save-back replaced, kept beside the
// file the save's name leads to, each under a name of its own,
// "<save>.qm-backup.<number>" (game.sv3.qm-backup.1, .2, ...), the newest
// the highest number. A version is written once, as a copy of the save's
// bytes (never a second name of the save's file), into a new file of the
// save-back's pattern, and given its number with a rename that never
// replaces anything (renameat2's RENAME_NOREPLACE, or a second name made
// with link, which never replaces either); a number taken already is passed
// over for the next. Its number is one more than the highest a trusted
// version has, so nothing another user plants there moves it. After that a
// version is never renamed, written or replaced, and removed only by
// pruning: the oldest beyond those kept, but never the first one (the
// oldest there, the save as it was before any of its save-backs).
//
// An earlier Quartermaster kept the newest as "<save>.qm-backup" and renamed
// it to its number when a newer came; such a file is listed as version 0,
// read as any other, and never renamed nor dropped.
//
// Ordinary functions on a Files: they know nothing of the editor or the
// console. The save-back (save/saveback.h), the start's tidying and
// the command line call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/result.h"
#include "save/stream.h"

namespace qm::versions {

// How many versions of a save are kept, the first one besides, when
// QM_KEEP_VERSIONS does not say.
constexpr unsigned kDefaultKept = 10;
// The most QM_KEEP_VERSIONS may ask for.
constexpr unsigned kMostKept = 999;
// The environment variable that says how many are kept (1 to kMostKept).
constexpr const char* kKeptVariable = "QM_KEEP_VERSIONS";
// The highest number a version is given: the listing reads nine digits.
constexpr unsigned kHighestNumber = 999999999;
// Why QM_KEEP_VERSIONS cannot be read ("QM_KEEP_VERSIONS is \"abc\", not a
// number from 1 to 999"), or "" when it is unset or a number in range.
std::string keptProblem();
// How many are kept: QM_KEEP_VERSIONS, kDefaultKept when it is unset, and
// 0 (nothing is pruned) when it cannot be read.
unsigned keptCount();

// Where a save's versions are: the folder of the file its name leads to
// ("" for the game folder itself) and that file's name there.
struct Site {
  std::string folder;
  std::string save;
  // A name in that folder as the Files take it: as it is in the game
  // folder, absolute elsewhere.
  std::string in(const std::string& name) const;
  // The name of version `number`, and the earlier Quartermaster's newest.
  std::string numbered(unsigned number) const;
  std::string earlier() const;
};
// From the absolute name the save's name leads to (links followed).
Site siteOf(const Files& files, const std::string& target);

// One version as listed.
struct Version {
  // Its number; 0 for the earlier Quartermaster's newest, and for a name
  // of the pattern whose number is none this program gives.
  unsigned number = 0;
  std::string path;           // as the Files take it (Site::in)
  std::string name;           // in its folder
  FileSystem::Status status;  // looked at without following a link
  // A regular file with no other name, of the save's owner or of the user
  // this program runs as, under a number this program gives; anything else
  // by a version's name is listed, never read (why says why).
  bool trusted = false;
  std::string why;
};

// Every name of a version's pattern at `site`, trusted or not, newest
// first (the earlier Quartermaster's newest, then those whose number is
// none, last); `saveOwner` is the save's owner. In a folder this user may
// search but not list, the names are looked up one by one.
std::vector<Version> list(Files& files, const Site& site, unsigned saveOwner);

// The trusted version numbered `number` in `all`, or nullptr.
const Version* find(const std::vector<Version>& all, unsigned number);

// A version's bytes, read from a file opened without following a link and
// checked on the open file: the very file listed, regular, of one name, of
// the save's owner or of this user, of a known layout's length
// (`knownLength`), and of `saveLength` unless `named` (the user named the
// version: another length is then taken). Otherwise no bytes, and why.
struct ReadRequest {
  unsigned saveOwner = 0;
  long saveLength = 0;
  bool named = false;
  bool (*knownLength)(long) = nullptr;
};
Outcome<std::vector<uint8_t>> read(Files& files, const Version& v,
                                   const ReadRequest& request);

// What keeping a version came to.
struct Kept {
  // The newest version holds the save's bytes: made now, or already there.
  bool kept = false;
  bool made = false;  // a new version was made (and given its number)
  std::string name;   // the version that holds them (or, failing, the name
                      // it was to have), as the Files take it
};

// What keep needs: the save's site, its status and the bytes it holds.
struct Keep {
  Site site;
  const FileSystem::Status& status;
  const std::vector<uint8_t>& bytes;
};

// Keeps the save's bytes as its newest version: a copy in a new file,
// locked from its making until it has its number, given the save's owner,
// group and mode, synced and read back, then given the next number with a
// rename that replaces nothing, and the folder synced. Bytes the newest
// already holds are not kept twice. Throws StreamError when it cannot (its
// new file removed again; `kept` says whether the version was made before
// the failure); every version there before is still there, as it was.
void keep(Files& files, const Keep& k, Kept& kept);

// Drops the oldest trusted versions beyond the newest `count`, but never
// the first (the oldest trusted one), never one that holds `save` (the
// bytes the save now holds: a version just restored stays), and never one
// that could not be read to tell (a failure that may pass). `count` 0
// drops nothing. What cannot be dropped is left for the next time.
struct Prune {
  const Site& site;
  unsigned saveOwner = 0;
  unsigned count = 0;
  const std::vector<uint8_t>& save;
};
void prune(Files& files, const Prune& p);

// A version that is the save's own file under a second name (an earlier
// Quartermaster's save-back cut short, or a name another program linked):
// each such name at `site` is given a copy of the bytes instead, so that
// the save's next write changes no version. `save` is the save's status.
// Returns the names so mended; throws nothing (what cannot be mended now
// is left, untrusted, for the next start).
std::vector<std::string> breakAliases(Files& files, const Site& site,
                                      const FileSystem::Status& save);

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
