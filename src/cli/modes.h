// The two modes that read saves; each returns its exit status.
#pragma once

#include <string>

#include "cli/cli.h"

namespace qm::cli {

int listSlots(const Command& command, Output& output, Files& files);
int showSlot(const Command& command, Output& output, Files& files);

// Columns a UTF-8 text takes (every glyph of the screen's table takes one).
size_t columns(const std::string& text);

}  // namespace qm::cli
