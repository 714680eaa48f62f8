// The modes that read or change saves; each returns its exit status.
#pragma once

#include <string>

#include "cli/cli.h"

namespace qm::cli {

int listSlots(const Command& command, Output& output, Files& files);
int showSlot(const Command& command, Output& output, Files& files);
int setSlot(const Command& command, Output& output, Files& files);
int applySlot(const Command& command, Output& output, Files& files);
int restoreSlot(const Command& command, Output& output, Files& files);
int diffSlot(const Command& command, Output& output, Files& files);
int historySlot(const Command& command, Output& output, Files& files);

// Columns a UTF-8 text takes (every glyph of the screen's table takes one).
size_t columns(const std::string& text);

}  // namespace qm::cli
