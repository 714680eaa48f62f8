// Program entry. Without arguments, the editor on the terminal in the current
// folder; with a folder, the same editor on that folder (with --more-keys or
// QM_MORE_KEYS, with the keys morekeys/ adds); the command-line
// modes (every option that names one, cli/options.h) need no terminal.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli.h"
#include "console/terminal.h"
#include "driver/editor.h"
#include "morekeys/morekeys.h"

int main(int argc, char** argv) {
  const qm::cli::Command command =
      qm::cli::parse(qm::cli::programArguments(argc, argv));
  // Standard error as text (cli::writeText: UTF-16 to a Windows console).
  qm::cli::DescriptorBuffer errors(STDERR_FILENO);
  std::ostream err(&errors);
  err.setf(std::ios::unitbuf);
  if (command.mode != qm::cli::Mode::Editor) {
    // Standard output through write(2), so that a failure has its reason.
    qm::cli::DescriptorBuffer buffer(STDOUT_FILENO);
    std::ostream out(&buffer);
    // (Any value but 0 is a terminal: Windows' C library says 64.)
    qm::cli::Output output{out, err, isatty(STDOUT_FILENO) != 0, {}};
    const int status = qm::cli::run(command, output);  // (flushed)
    qm::holdOwnWindow();
    return status;
  }
  if (command.folderGiven) {
    if (const qm::Outcome<void> usable = qm::cli::usableFolder(command.folder);
        !usable) {
      err << "quartermaster: folder '" << command.folder
          << "': " << usable.error << "\n";
      qm::holdOwnWindow();
      return 2;
    }
  }
  qm::Files files(command.folder);
  const bool moreKeys =
      qm::cli::moreKeysWanted(command, std::getenv("QM_MORE_KEYS"));
  qm::MoreKeys more;
  return qm::runOnTerminal(
      [&](qm::Console& console) {
        qm::Editor editor(console, files);
        if (moreKeys) editor.More = &more;
        // Nothing is lost while no value has been changed.
        console.nothingToLose = [&editor] { return editor.changes == 0; };
        const int status = editor.run();
        console.nothingToLose = nullptr;
        return status;
      },
      moreKeys);
}
