// The save slots' files: slot n (1 to 10; the menu shows the tenth as 0)
// is the file game.sv<n-1> in the game's folder.
#pragma once

#include <string>

namespace qm {

constexpr int kSlots = 10;

// The name slot n's file has in the game's own spelling.
inline std::string slotFileName(int n) {
  return "game.sv" + std::to_string((n - 1) % kSlots);
}

}  // namespace qm
