// quartermaster_watch_editor.exe FOLDER: the full-screen editor on the
// folder, driven by the scripted back end (testkit/scripted.h) in place of
// a console, with the watcher of watch_windows.cpp linked in: slot 1
// opened, the first unit's fuel set to 77, Q, and y to both questions (quit,
// save), as the Linux kill test types them in a pseudo-terminal
// (e2e/savekill_test.cpp). Its status is the editor's (1), or 3 when the
// editor asked for a key the script lacks. For the kill tests only.
#include "console/console.h"
#include "console/keys.h"
#include "driver/editor.h"
#include "save/stream.h"
#include "scripted.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  qm::ScriptedBackend backend;
  backend.keys({qm::key::Digit[1], qm::key::Right, qm::key::Right,
                qm::key::Enter, qm::key::Digit[7], qm::key::Digit[7],
                qm::key::Enter, qm::key::Q, qm::key::y, qm::key::y});
  qm::Console console(backend);
  qm::Files files(argv[1]);
  qm::Editor editor(console, files);
  try {
    return editor.run();
  } catch (const qm::ScriptEnded&) {
    return 3;
  }
}
