// Keeping the session's edits when the working copy fails. The editor keeps
// in memory what the working copy holds after the last value written into
// it (until then, the save as it was opened). A value whose write fails is
// refused and the working copy put back to that; a working copy that can no
// longer be read is made again from it. Either way editing goes on.
#include <vector>

#include "driver/editor.h"

namespace qm {

namespace {

void fill(Stream& copy, const std::vector<uint8_t>& bytes) {
  copy.seek(0);
  if (!bytes.empty()) copy.put(bytes.data(), bytes.size());
  copy.flush();
}

}  // namespace

void Editor::KeepWorkingCopy() {
  std::vector<uint8_t> bytes(FileLength);
  tempfile->seek(0);
  if (FileLength > 0) tempfile->get(bytes.data(), FileLength);
  WorkingCopyKept = std::move(bytes);
}

void Editor::RefuseWorkingCopyWrite() {
  const std::vector<uint8_t>& known =
      WorkingCopyKept.empty() ? OriginalSave : WorkingCopyKept;
  WorkingCopyWhole = 0;
  try {
    fill(*tempfile, known);
    WorkingCopyWhole = 1;
  } catch (const StreamError&) {
    // This working copy cannot be written at all: a new one in its place.
    try {
      StreamPtr fresh = files.temporary();
      fill(*fresh, known);
      tempfile = std::move(fresh);
      WorkingCopyWhole = 1;
    } catch (const StreamError&) {
    }
  }
  WorkingCopyNotice();
}

void Editor::RemakeWorkingCopy() {
  const std::vector<uint8_t>& known =
      WorkingCopyKept.empty() ? OriginalSave : WorkingCopyKept;
  StreamPtr fresh = files.temporary();
  fill(*fresh, known);
  tempfile = std::move(fresh);
  WorkingCopyWhole = 1;
  WorkingCopyNotice();
}

}  // namespace qm
