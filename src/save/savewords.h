// What a save-back's outcome says, in one table for both of the program's
// readers: the full-screen editor's message (its lines, each with its
// margin, the last naming where the editor goes back to) and the command
// line's error (one line). Each says what the save on disk holds, as read
// back from the disk.
#pragma once

#include <string>
#include <vector>

#include "save/saveback.h"

namespace qm::saveback {

// The pieces the screen's reports share, the editor's own stops' too.
struct ScreenPieces {
  std::string name;      // the save's name
  std::string pressKey;  // the last line of a failure that goes back
  std::string kept;      // the changes can still be saved
  std::string lost;      // the changes can no longer be saved
  std::string backup;    // where the previous version is kept, if it is
  std::string words;     // what the save on disk holds, after a space
};

// For `result`, of the save `name`; `goingBack` names where the editor goes
// back to after a failure ("the roster").
ScreenPieces screenPieces(const Result& result, const std::string& name,
                          const std::string& goingBack);

// The screen's report of `result`: none for an outcome that ends as a save
// always ended (Saved, Unchanged), nor for Going.
std::vector<std::string> screenLines(const Result& result,
                                     const std::string& name,
                                     const std::string& goingBack);

// The command line's words for `result`, after "quartermaster: SLOT: ":
// empty for Saved and Going.
std::string commandLineWords(const Result& result, const std::string& name);

}  // namespace qm::saveback
