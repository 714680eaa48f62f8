// The input's first byte chooses a known layout (or, when it is 255, the
// rest of the input is the whole save, of whatever length). Otherwise the
// next byte says how many keys follow, those bytes become key presses, and
// the remaining bytes are laid over the save from the start of its unit
// region, so that the scan and the roster see arbitrary records.
#include "target.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "driver/editor.h"
#include "layout/layout.h"
#include "savebuilder.h"

namespace {

// One game folder for the whole process, removed at its end.
struct Folder {
  Folder() {
    std::string templ =
        (std::filesystem::temp_directory_path() / "qm-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path = templ;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

const std::string& folder() {
  static const Folder f;
  return f.path;
}

// Keys that do something somewhere in the program.
constexpr uint16_t kKeys[] = {
    qm::key::Up,       qm::key::Down,      qm::key::Left,     qm::key::Right,
    qm::key::PageUp,   qm::key::PageDown,  qm::key::Home,     qm::key::End,
    qm::key::Enter,    qm::key::Backspace, qm::key::P,        qm::key::Digit[0],
    qm::key::Digit[1], qm::key::Digit[5],  qm::key::Digit[9], qm::key::Escape,
    qm::key::Q,        qm::key::n,         qm::key::y,        qm::key::N,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::vector<uint8_t> save;
  std::vector<uint16_t> keys;
  if (data[0] == 255) {
    save.assign(data + 1, data + size);
  } else {
    const int layout = data[0] % 28;
    qm::build::SaveSpec recipe;
    recipe.layout = layout;
    recipe.units = qm::build::sampleUnits(3, layout);
    save = qm::build::buildSave(recipe);
    size_t at = 2;
    for (size_t k = 0; k < data[1] % 32 && at < size; ++k, ++at)
      keys.push_back(kKeys[data[at] % (sizeof kKeys / sizeof kKeys[0])]);
    const size_t start = qm::kKnownLayouts[layout].minUnitOffset;
    for (size_t i = 0; at < size && start + i < save.size(); ++i, ++at)
      save[start + i] = data[at];
  }
  // Never the save's own answer to "Save changes?": the folder is reused.
  const std::string name = folder() + "/game.sv0";
  qm::build::writeFile(name, save);

  qm::ScriptedBackend backend;
  backend.type("1");
  backend.keys(keys);
  qm::Console console(backend);
  qm::Files files(folder());
  qm::Editor editor(console, files);
  try {
    editor.run();
  } catch (const qm::ScriptEnded&) {
  }
  // Whatever happened, the screen holds only cells of the grid's colours.
  for (int y = 1; y <= qm::kRows; ++y)
    for (int x = 1; x <= qm::kColumns; ++x)
      if (console.cell(x, y).fg > 15 || console.cell(x, y).bg > 7) std::abort();
  return 0;
}
