// Keeping the session's edits when the working copy fails (workingcopy.h).
#include "savefiles/workingcopy.h"

#include <vector>

namespace qm {

namespace {

void fill(Stream& copy, const std::vector<uint8_t>& bytes) {
  copy.seek(0);
  if (!bytes.empty()) copy.put(bytes.data(), bytes.size());
  copy.flush();
}

}  // namespace

void WorkingCopyKeeper::keep(Stream& copy, uint16_t length) {
  std::vector<uint8_t> bytes(length);
  copy.seek(0);
  if (length > 0) copy.get(bytes.data(), length);
  kept_ = std::move(bytes);
}

bool WorkingCopyKeeper::refuse(Files& files, StreamPtr& copy,
                               const std::vector<uint8_t>& known) {
  try {
    fill(*copy, known);
    return true;
  } catch (const StreamError&) {
    // This working copy cannot be written at all: a new one in its place.
    try {
      StreamPtr fresh = files.temporary();
      fill(*fresh, known);
      copy = std::move(fresh);
      return true;
    } catch (const StreamError&) {
      return false;
    }
  }
}

void WorkingCopyKeeper::remake(Files& files, StreamPtr& copy,
                               const std::vector<uint8_t>& known) {
  StreamPtr fresh = files.temporary();
  fill(*fresh, known);
  copy = std::move(fresh);
}

}  // namespace qm
