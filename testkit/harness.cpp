/*
 * Turns the end of the key script into a plain status, and builds saves straight into the
 * session's folder.
 */
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "save/slotname.h"

namespace qm::test {

void Session::run() {
  try {
    status = editor.run();
  } catch (const ScriptEnded&) {
    // Set again so that exited() is false even after an earlier run.
    status = -1;
  }
}

std::string Session::slotName(int n) const { return slotFileName(n); }

void Session::putSlot(int n, const build::SaveSpec& recipe) const {
  folder.put(slotName(n), build::buildSave(recipe));
}

}  // namespace qm::test
