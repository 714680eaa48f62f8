// What a start does with what earlier runs left in the game folder
// (tidy.cpp says what it removes and what it leaves alone).
#pragma once

#include <string>
#include <vector>

#include "save/stream.h"

namespace qm {

// New files left by save-backs cut short removed where they are ours; the
// notes for the slot menu, one a row (each with its margin), name anything
// else left and a QM_KEEP_VERSIONS that cannot be read. None when the
// folder cannot be listed: the menu says why.
std::vector<std::string> tidyFolder(Files& files);

}  // namespace qm
