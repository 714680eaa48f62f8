/*
 * The edits form one list cut in two by done_: those before it can be undone, those from it on
 * made again.
 */
#include "morekeys/history.h"

namespace qm::more {

void EditHistory::record(const Edit& edit) {
  edits_.resize(done_);
  edits_.push_back(edit);
  done_ = edits_.size();
}

const Edit* EditHistory::toUndo() const {
  return done_ > 0 ? &edits_[done_ - 1] : nullptr;
}

const Edit* EditHistory::toRedo() const {
  return done_ < edits_.size() ? &edits_[done_] : nullptr;
}

// Moves the cut alone; the caller has written the bytes by then.
void EditHistory::undone() {
  if (done_ > 0) --done_;
}

void EditHistory::redone() {
  if (done_ < edits_.size()) ++done_;
}

}  // namespace qm::more
