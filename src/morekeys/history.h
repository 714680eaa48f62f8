// The edits of a session, for taking them back and making them again: each
// value written into the working copy, as its bytes before and after and
// where the roster's cursor stood. Knows no Editor and no console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm::more {

// Where the roster's cursor stands: the unit on the page's top row, the
// unit under the cursor, the cursor's column and row.
struct Place {
  uint16_t top = 1;
  uint16_t unit = 1;
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const Place&) const = default;
};

// One value written: `length` bytes (1 or 2) from file offset `offset`.
struct Edit {
  uint16_t offset = 0;
  int16_t length = 1;
  std::array<uint8_t, 2> before{};
  std::array<uint8_t, 2> after{};
  // The value column written (kValueColumns' index), or -1 for prestige.
  int field = -1;
  Place place;  // where the cursor stood (a unit's value: on it)
};

class EditHistory {
 public:
  // A new edit: the edits taken back and not made again are gone.
  void record(const Edit& edit);
  // The edit Undo would take back, or the one Redo would make again;
  // nullptr when there is none.
  const Edit* toUndo() const;
  const Edit* toRedo() const;
  // That edit was taken back, or made again.
  void undone();
  void redone();
  size_t undoable() const { return done_; }
  size_t redoable() const { return edits_.size() - done_; }

 private:
  std::vector<Edit> edits_;
  size_t done_ = 0;  // edits_[0 .. done_) are in the working copy
};

}  // namespace qm::more
