// The demo game folder: a handful of synthesised saves that show the slot
// menu, the roster, a faulty record, a play-by-e-mail refusal and a save
// named in capitals. Laid out by mkdemo and by the screenshot tool.
#pragma once

#include <string>

namespace qm::build {

// Creates `folder` when it is missing and writes the demo saves into it.
void writeDemoFolder(const std::string& folder);

}  // namespace qm::build
