// Where the program is, and its arguments, on Windows. The zip puts the user
// guide beside quartermaster.exe; the arguments come from the wide command
// line, so that a folder named in any script reaches the program whole,
// whatever the console's code page.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "console/utf16_windows.h"

namespace qm::cli {

namespace {

// Standard input, output and error in binary mode from the start: the
// command line's text, JSON and CSV are the same bytes as on Linux, lines
// ending in a line feed alone (which the console, too, takes as a new line).
const bool gBinary = [] {
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  return true;
}();

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
  if (given == nullptr || count != argc) {
    if (given != nullptr) LocalFree(given);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    args.push_back(narrow(given[i], std::wcslen(given[i])));
  LocalFree(given);
  return args;
}

std::string guidePath(const std::string& /*argv0*/) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(),
                                       static_cast<DWORD>(self.size()));
    if (n == 0) return "korvane.txt";
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  const size_t slash = self.find_last_of(L"\\/");
  const std::wstring folder =
      slash == std::wstring::npos ? L"" : self.substr(0, slash + 1);
  return narrow(folder.data(), folder.size()) + "korvane.txt";
}

// Windows has no manual pages: the guide the zip puts beside the program.
std::string furtherHelp(const std::string& argv0) {
  return "The user guide: " + guidePath(argv0) + "\n";
}

}  // namespace qm::cli
