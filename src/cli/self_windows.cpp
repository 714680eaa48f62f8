// Where the program is, and its arguments, on Windows. The zip puts the user
// guide beside quartermaster.exe; the arguments come from the wide command
// line, so that a folder named in any script reaches the program whole,
// whatever the console's code page.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "text/utf16_windows.h"

namespace qm::cli {

namespace {

// Standard input, output and error in binary mode from the start: the
// command line's text, JSON and CSV are the same bytes as on Linux, lines
// ending in a line feed alone (which the console, too, takes as a new line).
const bool gBinary = [] {
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  return true;
}();

// The length of the text that ends with a whole character: all of it, or
// without a last character whose bytes have not all come.
size_t wholeCharacters(const char* bytes, size_t n) {
  size_t start = n;
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    start = n - back;
    break;
  }
  if (start == n) return n;
  const auto lead = static_cast<unsigned char>(bytes[start]);
  const size_t length = lead >= 0xF0   ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
  return n - start < length ? start : n;
}

}  // namespace

// A console takes UTF-16: the text as the console shows it on any code page.
// Files and pipes get the UTF-8 bytes as they are.
long writeText(int fd, const char* bytes, size_t n, bool last) {
  // (Standard output and error are the handles the process was given.)
  HANDLE h = fd == 1   ? GetStdHandle(STD_OUTPUT_HANDLE)
             : fd == 2 ? GetStdHandle(STD_ERROR_HANDLE)
                       : INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || !GetConsoleMode(h, &mode))
    return _write(fd, bytes,
                  static_cast<unsigned>(std::min<size_t>(n, 1 << 20)));
  const size_t whole = last ? n : wholeCharacters(bytes, n);
  const std::wstring text = wide(std::string(bytes, whole));
  for (size_t done = 0; done < text.size();) {
    DWORD written = 0;
    const auto want =
        static_cast<DWORD>(std::min<size_t>(text.size() - done, 16384));
    if (!WriteConsoleW(h, text.data() + done, want, &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return -1;
    }
    done += written;
  }
  return static_cast<long>(whole);
}

// By Windows' rules a backslash before a quote makes the quote part of the
// argument, and the argument goes on past the blank after it: the folder
// "C:\Games\Panzer General\" arrives as C:\Games\Panzer General" with
// the next argument after it.
std::string argumentHint(const std::string& arg) {
  if (arg.find('"') == std::string::npos) return {};
  return " (a quote inside an argument: a folder written as \"C:\\Games\\"
         "PANZER\\\" ends in \\\", which Windows reads as a quote in the "
         "name; leave out the last backslash: \"C:\\Games\\PANZER\")";
}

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

// Windows has no manual pages: the guide the zip puts beside the program,
// or where the program was copied on its own (as README-windows.txt says
// it may be), the zip's guide.
std::string furtherHelp(const std::string& argv0) {
  const std::string guide = guidePath(argv0);
  const DWORD a = GetFileAttributesW(wide(guide).c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return "The user guide: " + guide + "\n";
  return "The user guide: korvane.txt, in the zip quartermaster.exe came in "
         "(it is not beside quartermaster.exe)\n";
}

}  // namespace qm::cli
