// What the editor's save-back tells the user (savereport.h): the save
// core's outcomes in savewords.h's table, the editor's own stops here.
#include <string>
#include <vector>

#include "save/savewords.h"
#include "savefiles/savereport.h"

namespace qm {

// The text depends on the report alone: nothing is read from disk or changed here, so the caller
// must have the result and the stop settled first.
std::vector<std::string> saveReportLines(const SaveReport& report) {
  const saveback::ScreenPieces w =
      saveback::screenPieces(report.result, report.name, report.goingBack);
  // The stop is tested before the outcome because a save-back that stopped early never ran the
  // save core, so the result's outcome does not describe this attempt.
  switch (report.stop) {
    case SaveStop::None:
      return saveback::screenLines(report.result, report.name,
                                   report.goingBack);
    case SaveStop::Locked:
      // Every holder but Program is worded as another Quartermaster, which fits because writeSave
      // stops with Locked for those two only.
      return {report.lockedBy == Stream::Locking::Program
                  ? " Nothing was saved: another program holds a lock on " +
                        w.name + "."
                  : " Nothing was saved: " + w.name +
                        " is open in another Quartermaster.",
              w.pressKey};
    case SaveStop::NoBytes:
      // SaveBack fills in the problem and what the disk holds just before this report; the problem
      // comes without its full stop.
      return {" Nothing was saved: the working copy cannot be read: " +
                  report.result.problem + ".",
              w.words, w.kept, w.pressKey};
    case SaveStop::Damaged:
      // The result is still that of an earlier save-back, since SaveBack stops here before
      // writing. The backup piece is joined without a space, so it must bring its own.
      return {" Nothing was saved: the last save left " + w.name +
                  " neither as it was nor with your edits." + w.backup,
              w.lost, " Quit without saving.", w.pressKey};
  }
  return {};
}

// SaveBack writes in place only on y or Y; with another answer the InPlaceNeeded result stands and
// is reported.
std::vector<std::string> inPlaceQuestion(const saveback::Result& result,
                                         const std::string& name) {
  // Only Folder means that no backup can be made; every other reason gets the owner and group
  // wording, which promises a copy.
  if (result.inPlaceWhy == InPlaceWhy::Folder)
    return {" " + name +
                " can be written, but its folder does not let a new file be "
                "made there (" +
                result.problem +
                "): it cannot be replaced safely, and no backup can be kept.",
            " Written in place, a crash or power cut while it is written "
            "could leave it torn.",
            " Save in place, without a backup? (y/n)"};
  return {" A new file cannot be given the owner and group of " + name + " (" +
              result.problem + "): it cannot be replaced safely.",
          " Written in place (a copy of it is kept first, as its newest "
          "version), a crash or power cut while it is written could leave it "
          "torn.",
          " Save in place? (y/n)"};
}

// A "Save changes?" whose y could only be refused again would not say what
// y does now.
std::vector<std::string> unsavableQuestion(bool damaged,
                                           const std::string& name,
                                           const std::string& goingBack) {
  // False is taken to mean changed by another program, so call this only when one of the two
  // holds; damage wins if both do.
  const std::string why =
      damaged ? " The last save left " + name +
                    " neither as it was nor with your edits, so this session "
                    "cannot save your changes."
              : " " + name +
                    " has been changed by another program since it was "
                    "opened: saving would undo those changes, so this session "
                    "cannot save yours.";
  // With goingBack "the roster" the line ends "n goes back to the roster)".
  return {why, " Quit without saving them? (y quits, n goes back to " +
                   goingBack + ")"};
}

}  // namespace qm
