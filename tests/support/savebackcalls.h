// The calls a save-back of game.sv0 makes in its folder, in order: the one
// list of them. The interposed library (tests/e2e/interposer/watch.cpp)
// logs the real program's calls in these words, and the crash tests'
// simulated file system (tests/savefiles/crash_test.cpp) records its own
// in the same words; the kill tests and the crash sweep compare what they
// saw with this. A new file's random suffix is written as "*".
#pragma once

#include <string>
#include <vector>

namespace qm::test {

// What the file system lets the save-back do, and what is there before.
struct SaveBackWay {
  // A file can be given a second name (not on FAT).
  bool links = true;
  // A rename that never replaces anything (renameat2's RENAME_NOREPLACE):
  // the new version takes its number so; without it, by a second name and
  // the first removed, and where there are no second names either (FAT
  // through FUSE), by a rename once the name was looked at.
#ifdef QM_HAVE_RENAME_EXCHANGE
  bool noReplace = true;
#else
  bool noReplace = false;
#endif
  // Two names can be swapped in one step; where they cannot (a build
  // without the call, FAT), the new file is renamed over the save.
#ifdef QM_HAVE_RENAME_EXCHANGE
  bool exchanges = true;
#else
  bool exchanges = false;
#endif
  // The number the new version takes, and those tried before it and found
  // taken (the interposer logs such a refused call as it logs any; the
  // simulated file system logs only what it did).
  unsigned number = 1;
  std::vector<unsigned> taken = {};
  // The number of the oldest version dropped once the save is saved; 0:
  // none is.
  unsigned dropped = 0;
};

// The new file made and given the save's mode; the new version written and
// synced; the save's bytes copied into a new file of the version's, given
// the save's mode, written and synced, then given the version's number by
// a rename that replaces nothing, and the folder synced; the new file
// swapped with the save in one step and the old file's last name deleted
// (or the new file renamed over the save); the folder synced; the oldest
// version beyond those kept deleted.
inline std::vector<std::string> saveBackCalls(const SaveBackWay& way = {}) {
  const std::string save = "game.sv0", versions = "game.sv0.qm-backup.";
  const std::string made = ".game.sv0.qm-new.*";
  const std::string version = ".game.sv0.qm-backup.qm-new.*";
  const std::string numbered = versions + std::to_string(way.number);
  std::vector<std::string> calls = {"create " + made, "fchmod " + made,
                                    "pwrite " + made, "fsync " + made};
  calls.insert(calls.end(), {"create " + version, "fchmod " + version,
                             "pwrite " + version, "fsync " + version});
  for (const unsigned n : way.taken)
    if (way.noReplace || way.links)
      calls.push_back((way.noReplace ? "rename " : "link ") + version + " " +
                      versions + std::to_string(n));
  if (way.noReplace || !way.links) {
    calls.push_back("rename " + version + " " + numbered);
  } else {
    calls.push_back("link " + version + " " + numbered);
    calls.push_back("unlink " + version);
  }
  calls.push_back("fsync .");
  if (way.exchanges) {
    calls.push_back("exchange " + made + " " + save);
    calls.push_back("unlink " + made);
  } else {
    calls.push_back("rename " + made + " " + save);
  }
  calls.push_back("fsync .");
  if (way.dropped != 0)
    calls.push_back("unlink " + versions + std::to_string(way.dropped));
  return calls;
}

}  // namespace qm::test
