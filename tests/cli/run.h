// Running the command line in-process (qm::cli::parse and run) and as the
// real binary, and what a folder holds, to show that nothing was written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "harness.h"

namespace qm::test {

struct Ran {
  int status = -1;  // exit status; 128 + signal; -1 when it did not end
  std::string out, err;
};

// The command line `quartermaster ARGS...` through parse and run, with
// standard output a terminal or not; `fault` goes to the stream layer, and
// the saves are read through `fs` (the system's when null).
Ran runCli(const std::vector<std::string>& args, bool terminal = false,
           const FaultHook& fault = {}, FileSystem* fs = nullptr);

struct How {
  // The ordinary user nobody (65534), not root. It runs a copy of the
  // binary in a folder of its own that anyone may enter, since the build
  // may lie in a folder only root can (a checkout in root's home, or in a
  // mktemp -d folder).
  bool asNobody = false;
  bool pty = false;       // standard output is a pseudo-terminal
  bool detached = false;  // a new session with no terminal, TERM unset
  std::string cwd;        // where it starts ("" the test's own folder)
  std::string out;        // standard output goes to this file ("" a pipe)
  std::string program;    // the program run ("" the one tested, binaryPath())
};
// The real binary with these arguments; standard input is /dev/null.
Ran runBinary(const std::vector<std::string>& args, const How& how = {});
std::string binaryPath();
// `command` run by sh in `folder`, quartermaster being the program tested;
// its output (standard error too) and exit status (POSIX systems only).
Ran shell(const std::string& folder, const std::string& command);
// Whether this process can start a program as the user nobody: it is root
// and may change its identity. The tests that need another user skip
// where it cannot.
bool canBecomeNobody();

// Every entry of a folder: its metadata (links not followed), its times
// to the nanosecond and, for a regular file, its bytes; and the folder's
// own metadata.
struct EntryState {
  mode_t mode = 0;
  off_t size = 0;
  int64_t mtime = 0, ctime = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const EntryState&) const = default;
};
struct FolderState {
  EntryState self;
  std::map<std::string, EntryState> entries;
  bool operator==(const FolderState&) const = default;
};
FolderState snapshot(const std::string& folder);

// The text split into lines at "\n" (a last line without one included).
std::vector<std::string> lines(const std::string& text);
std::vector<std::string> split(const std::string& line, char at);

// The UTF-8 text of code page 437 bytes, by the screen's table.
std::string glyphs(const std::string& bytes);

// The bytes of the project's file `name` (from the top of the checkout),
// for the tests that hold the documents to the program's tables.
std::string sourceFile(const std::string& name);
// Runs of blanks and line ends as one blank, as a reader sees wrapped text.
std::string collapsed(const std::string& text);

}  // namespace qm::test
