// Keeping the session's edits when the working copy fails. The editor keeps
// in memory what the working copy holds after the last value written into
// it (until then, the save as it was opened). A value whose write fails is
// refused and the working copy put back to that; a working copy that can no
// longer be read is made again from it. Either way editing goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "save/stream.h"

namespace qm {

class WorkingCopyKeeper {
 public:
  // What the working copy holds as far as the editor knows: the bytes kept
  // after the last value written into it, or `opened` (the save as it was
  // opened) until then.
  const std::vector<uint8_t>& known(const std::vector<uint8_t>& opened) const {
    return kept_.empty() ? opened : kept_;
  }
  // The bytes kept after the last value written; empty until then.
  const std::vector<uint8_t>& kept() const { return kept_; }

  // A value was written: the first `length` bytes of `copy` are kept.
  void keep(Stream& copy, uint16_t length);
  // A value whose write failed: `copy` is put back to what is known, or,
  // where it cannot be written at all, replaced by a new copy of that.
  // Returns false when neither served: the refused value may be partly in
  // the working copy.
  static bool refuse(Files& files, StreamPtr& copy,
                     const std::vector<uint8_t>& known);
  // A working copy that cannot be read: replaced by a new one holding what
  // is known. Throws the StreamError of a new copy that cannot be made.
  static void remake(Files& files, StreamPtr& copy,
                     const std::vector<uint8_t>& known);

 private:
  std::vector<uint8_t> kept_;
};

}  // namespace qm
