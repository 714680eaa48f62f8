// What the editor's save-back tells the user: the report of every outcome,
// the question before writing in place and the one asked once this session
// can no longer save. Each is a function of what it reports, giving the
// message's lines (each with its margin) for screen/'s showMessage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/saveback.h"
#include "save/stream.h"

namespace qm {

// Where the editor's save-back stopped before the save core's saveBack was
// reached: states only the editor has.
enum class SaveStop : uint8_t {
  None,  // it was reached: its result says what came of it
  // The save-back was to open the save itself, and another Quartermaster,
  // or another program, holds it locked.
  Locked,
  NoBytes,  // the working copy cannot be read, nor was it kept in memory
  // An earlier write in place failed and left the save neither old nor
  // new: it is not written again.
  Damaged,
};

// One save-back of the editor's: the save (`save`, open and locked; when
// null, `name` is opened and locked first), what it must still hold, what
// it is to hold, whether it may be written in place (the user said y;
// otherwise the save core stops with InPlaceNeeded where rename cannot
// serve), and whether another program changed it already.
struct WriteRequest {
  Files& files;
  StreamPtr& save;
  const std::string& name;
  const std::vector<uint8_t>& original;
  const std::vector<uint8_t>& bytes;
  bool inPlace = false;
  bool changedElsewhere = false;
};
// What came of it: the save core's result, or where it stopped before,
// and who held the lock where it opened the save itself.
struct Written {
  saveback::Result result;
  SaveStop stopped = SaveStop::None;
  Stream::Locking lockedBy = Stream::Locking::Taken;
};
// The save-back; the file the save's name leads to and the newest
// version's name carry over from `last` (the last result) where this one
// does not reach them.
Written writeSave(const WriteRequest& w, saveback::Result last);

// What a report is of: the save core's last result (as the editor keeps it
// between save-backs), where the editor's save-back stopped, the save's
// name, where the editor goes back to after a failure ("the roster"), and
// who held the lock that stopped it.
struct SaveReport {
  const saveback::Result& result;
  SaveStop stop = SaveStop::None;
  std::string name;
  std::string goingBack;
  Stream::Locking lockedBy = Stream::Locking::Taken;
};

// The report: none for a save-back that ended as a save always ended.
std::vector<std::string> saveReportLines(const SaveReport& report);

// Asked before anything is written, where only writing in place can save
// (`result` is InPlaceNeeded, and says why), of the save `name`.
std::vector<std::string> inPlaceQuestion(const saveback::Result& result,
                                         const std::string& name);

// Asked on quitting with changes once saving them is refused for good: the
// save was left neither old nor new (`damaged`), or changed by another
// program.
std::vector<std::string> unsavableQuestion(bool damaged,
                                           const std::string& name,
                                           const std::string& goingBack);

class Editor;

// The save's name as the messages give it: the open save's, or slot
// FileEdited's (savescreen.cpp).
std::string saveName(const Editor& e);
// Where the editor goes back to after a failed save-back: "the roster" or
// "the prestige panel".
std::string goingBack(const Editor& e);

}  // namespace qm
