// Keeping the working copy whole when a write into it fails: the copy is
// taken before each value is entered and put back if writing the value
// fails, so that a refused value never leaves half of itself behind.
#include <vector>

#include "driver/editor.h"

namespace qm {

void Editor::KeepWorkingCopy() {
  WorkingCopyKept.assign(FileLength, 0);
  try {
    tempfile->seek(0);
    if (FileLength > 0) tempfile->get(WorkingCopyKept.data(), FileLength);
  } catch (const StreamError&) {
    // Unreadable now: a later write will fail, and then there is nothing
    // better to put back than what the working copy holds.
    WorkingCopyKept.clear();
  }
}

void Editor::RefuseWorkingCopyWrite() {
  auto fill = [&](Stream& copy) {
    copy.seek(0);
    copy.put(WorkingCopyKept.data(), WorkingCopyKept.size());
    copy.flush();
  };
  WorkingCopyWhole = 0;
  if (WorkingCopyKept.size() == FileLength && FileLength > 0) {
    try {
      fill(*tempfile);
      WorkingCopyWhole = 1;
    } catch (const StreamError&) {
      // This working copy cannot be written at all: a new one in its place.
      try {
        StreamPtr fresh = files.temporary();
        fill(*fresh);
        tempfile = std::move(fresh);
        WorkingCopyWhole = 1;
      } catch (const StreamError&) {
      }
    }
  }
  WorkingCopyNotice();
}

}  // namespace qm
